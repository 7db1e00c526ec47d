// FITS light curves through cfitsio.
#include "series/fits_import.h"

#include <fitsio.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <optional>

#include "platform/ascii_name.h"
#include "series/flux_magnitude.h"
#include "series/obs_series.h"
#include "series/time_system.h"

namespace qel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr size_t kBlock = 2880;  // FITS files come in blocks of this many bytes

bool EndsWithFlux(std::string_view name) {
    return name.size() >= 4 && SameAsciiName(name.substr(name.size() - 4), "FLUX");
}

std::string StatusText(int status) {
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    return text;
}

// The open file; closed, and the library's message stack cleared, however the reading ends.
class FitsHandle {
  public:
    FitsHandle() = default;
    ~FitsHandle() {
        if (file_) {
            int status = 0;
            fits_close_file(file_, &status);
        }
        fits_clear_errmsg();
    }
    FitsHandle(const FitsHandle&) = delete;
    FitsHandle& operator=(const FitsHandle&) = delete;
    fitsfile** Address() { return &file_; }
    fitsfile* Get() const { return file_; }

  private:
    fitsfile* file_ = nullptr;
};

struct Column {
    std::string name;
    int number = 0;
    bool numeric = false;  // one number in each row
};

// The columns of the current table.
std::vector<Column> Columns(fitsfile* f) {
    std::vector<Column> columns;
    int status = 0;
    int n = 0;
    if (fits_get_num_cols(f, &n, &status) != 0)
        return columns;
    for (int c = 1; c <= n; ++c) {
        char ttype[FLEN_VALUE] = {};
        char tunit[FLEN_VALUE] = {};
        char dtype[FLEN_VALUE] = {};
        char tdisp[FLEN_VALUE] = {};
        LONGLONG repeat = 0, tnull = 0;
        double tscal = 1.0, tzero = 0.0;
        int typecode = 0;
        LONGLONG width = 0;
        status = 0;
        if (fits_get_bcolparmsll(f, c, ttype, tunit, dtype, &repeat, &tscal, &tzero, &tnull, tdisp,
                                 &status) != 0 ||
            fits_get_coltypell(f, c, &typecode, &repeat, &width, &status) != 0)
            continue;
        Column column;
        column.name = ttype;
        column.number = c;
        // Strings, logicals, bits and complex numbers are no times or fluxes; a vector column
        // (or one of variable length, a negative code) holds more than one number a row.
        column.numeric = repeat == 1 && typecode > 0 && typecode != TSTRING &&
                         typecode != TLOGICAL && typecode != TBIT && typecode != TCOMPLEX &&
                         typecode != TDBLCOMPLEX;
        columns.push_back(std::move(column));
    }
    return columns;
}

const Column* Find(const std::vector<Column>& columns, std::string_view name) {
    for (const Column& c : columns)
        if (SameAsciiName(c.name, name))
            return &c;
    return nullptr;
}

std::optional<double> DoubleKey(fitsfile* f, const char* name) {
    int status = 0;
    double value = 0.0;
    if (fits_read_key(f, TDOUBLE, name, &value, nullptr, &status) != 0)
        return std::nullopt;
    return value;
}

std::optional<std::string> TextKey(fitsfile* f, const char* name) {
    int status = 0;
    char value[FLEN_VALUE] = {};
    if (fits_read_key(f, TSTRING, name, value, nullptr, &status) != 0)
        return std::nullopt;
    // A header line stays one printable line whatever the keyword holds.
    std::string text(value);
    for (char& c : text)
        if (!std::isprint(static_cast<unsigned char>(c)))
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Keywords are looked up in the table's header, then in the primary header, where the
// archives put what describes the whole file.
struct Headers {
    fitsfile* file;
    int tableHdu;

    template <typename T, typename Read>
    std::optional<T> Look(const char* name, Read read) const {
        int type = 0, status = 0;
        fits_movabs_hdu(file, tableHdu, &type, &status);
        if (std::optional<T> v = read(file, name))
            return v;
        status = 0;
        fits_movabs_hdu(file, 1, &type, &status);
        std::optional<T> v = status == 0 ? read(file, name) : std::nullopt;
        status = 0;
        fits_movabs_hdu(file, tableHdu, &type, &status);
        return v;
    }
    std::optional<double> Double(const char* name) const { return Look<double>(name, DoubleKey); }
    std::optional<std::string> Text(const char* name) const {
        return Look<std::string>(name, TextKey);
    }
};

// A numeric column as doubles, undefined values as NaN.
bool ReadColumn(fitsfile* f, int column, long long rows, std::vector<double>& values,
                std::string& detail) {
    values.assign(static_cast<size_t>(rows), 0.0);
    if (rows == 0)
        return true;
    double null = kNaN;
    int anyNull = 0, status = 0;
    if (fits_read_col(f, TDOUBLE, column, 1, 1, rows, &null, values.data(), &anyNull, &status) !=
        0) {
        detail = StatusText(status);
        return false;
    }
    return true;
}

// The magnitude of a flux read as a double; nullopt with the reason for a row left out.
enum class Reason { None, NotNumeric, NotPositive };
Reason Magnitude(double flux, float& magnitude) {
    if (!std::isfinite(flux))
        return Reason::NotNumeric;
    if (!(flux > 0.0))
        return Reason::NotPositive;
    if (flux > static_cast<double>(FLT_MAX))
        return Reason::NotNumeric;  // no single-precision flux, so no magnitude
    magnitude = FluxMagnitude(static_cast<float>(flux));
    if (std::isnan(magnitude))
        return Reason::NotPositive;  // too small for single precision: a flux of 0
    return std::isfinite(magnitude) ? Reason::None : Reason::NotNumeric;
}

// The 80-byte card at a place of the header; the last one of a file cut inside it is padded
// as the library's copy of the file is, so it is checked as the library will read it.
std::string CardAt(std::string_view bytes, size_t at) {
    std::string card(bytes.substr(at, 80));
    card.resize(80, '\0');
    return card;
}

// Whether a header card names a column's text property (TTYPEn, TFORMn, TUNITn, TDISPn,
// TDIMn). The name ends at the first blank or "=", as the library reads it: a card such as
// "TTYPE2= ..." is that keyword to it, though its "=" is not in the ninth column.
bool ColumnTextKeyword(std::string_view card) {
    const std::string_view name = card.substr(0, card.find_first_of(" ="));
    for (std::string_view stem : {"TTYPE", "TFORM", "TUNIT", "TDISP", "TDIM"}) {
        if (name.size() <= stem.size() || name.substr(0, stem.size()) != stem)
            continue;
        for (char c : name.substr(stem.size()))
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        return true;
    }
    return false;
}

// The library copies the text of a column's keywords into buffers that hold a quoted string
// and no more, so a card whose value is not one closed quoted string could overrun them; such
// a file is refused before the library parses it. Headers start on 2880-byte blocks, so every
// card is found at a multiple of 80 bytes. The value is taken after the card's first "=",
// wherever it stands, so no spelling of the card can reach the library unchecked.
bool ColumnKeywordsAreStrings(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size(); at += 80) {
        const std::string card = CardAt(bytes, at);
        if (!ColumnTextKeyword(card))
            continue;
        const size_t equals = card.find('=');
        if (equals == std::string_view::npos)
            continue;  // no value: the library reads such a card as a comment
        size_t i = equals + 1;
        while (i < 80 && card[i] == ' ')
            ++i;
        if (i == 80 || card[i] != '\'')
            return false;
        // A doubled quote stands for one; the string ends at a single one.
        for (++i;; ++i) {
            if (i >= 80)
                return false;
            if (card[i] != '\'')
                continue;
            if (i + 1 < 80 && card[i + 1] == '\'')
                ++i;
            else
                break;
        }
    }
    return true;
}

// The library makes room for every column a table's TFIELDS announces before it reads any of
// them, so a damaged count of tens of millions asks for gigabytes; a table holds at most 999
// columns, and a header that says more is refused before the library sees it.
bool ColumnCountsAreSound(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size(); at += 80) {
        const std::string card = CardAt(bytes, at);
        if (card.substr(0, card.find_first_of(" =")) != "TFIELDS")
            continue;
        const size_t equals = card.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view value = std::string_view(card).substr(equals + 1);
        const std::string text(value.substr(0, value.find('/')));
        char* end = nullptr;
        const double count = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && !(count >= 0.0 && count <= 999.0))
            return false;
    }
    return true;
}

FitsLightCurve Failed(FitsLightCurve r, FitsFailure failure, std::string detail = {}) {
    r.failure = failure;
    r.detail = std::move(detail);
    r.import.rows.clear();
    return r;
}

FitsLightCurve Import(std::string_view bytes, const std::string& column) {
    FitsLightCurve r;
    if (!LooksLikeFits(bytes))
        return Failed(std::move(r), FitsFailure::Unreadable, "not a FITS file");
    if (!ColumnKeywordsAreStrings(bytes))
        return Failed(std::move(r), FitsFailure::Unreadable,
                      "a column keyword does not hold a quoted text");
    if (!ColumnCountsAreSound(bytes))
        return Failed(std::move(r), FitsFailure::Unreadable,
                      "a table announces more than 999 columns");
    FitsHandle handle;
    int status = 0;
    // The library reads a file from memory in whole blocks of 2880 bytes, also past the end of
    // a file cut inside its last block: it reads a copy padded to whole blocks, and the rows
    // are checked against the true size below, so the padding never passes for data.
    std::vector<char> copy(bytes.begin(), bytes.end());
    copy.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, '\0');
    void* buffer = copy.data();
    size_t size = copy.size();
    if (fits_open_memfile(handle.Address(), "light curve", READONLY, &buffer, &size, 0, nullptr,
                          &status) != 0)
        return Failed(std::move(r), FitsFailure::Unreadable, StatusText(status));
    fitsfile* f = handle.Get();

    // The first binary table with a TIME column.
    int hdus = 0;
    if (fits_get_num_hdus(f, &hdus, &status) != 0)
        return Failed(std::move(r), FitsFailure::Unreadable, StatusText(status));
    int tableHdu = 0;
    bool anyTable = false;
    std::vector<Column> columns;
    for (int h = 2; h <= hdus && tableHdu == 0; ++h) {
        int type = 0;
        if (fits_movabs_hdu(f, h, &type, &status) != 0)
            return Failed(std::move(r), FitsFailure::Unreadable, StatusText(status));
        if (type != BINARY_TBL)
            continue;
        anyTable = true;
        columns = Columns(f);
        const Column* time = Find(columns, "TIME");
        if (time && time->numeric)
            tableHdu = h;
    }
    if (tableHdu == 0) {
        // Bytes past the last part the library could read are a part cut short or damaged,
        // which may well have been the table.
        int type = 0;
        LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
        if (fits_movabs_hdu(f, hdus, &type, &status) != 0 ||
            fits_get_hduaddrll(f, &headStart, &dataStart, &dataEnd, &status) != 0)
            return Failed(std::move(r), FitsFailure::Unreadable, StatusText(status));
        if (dataEnd < static_cast<LONGLONG>(bytes.size()))
            return Failed(
                std::move(r), FitsFailure::Unreadable,
                "the file is cut short or damaged after its part " + std::to_string(hdus));
        return Failed(std::move(r), anyTable ? FitsFailure::NoTime : FitsFailure::NoTable);
    }

    // A header may promise more rows than the file holds: nothing is allocated for rows that
    // are not there.
    LONGLONG rows = 0, rowBytes = 0, headStart = 0, dataStart = 0, dataEnd = 0;
    if (fits_get_num_rowsll(f, &rows, &status) != 0 ||
        fits_read_key(f, TLONGLONG, "NAXIS1", &rowBytes, nullptr, &status) != 0 ||
        fits_get_hduaddrll(f, &headStart, &dataStart, &dataEnd, &status) != 0)
        return Failed(std::move(r), FitsFailure::Unreadable, StatusText(status));
    if (rows < 0 || rowBytes < 1 || dataStart < 0 ||
        rows > (static_cast<LONGLONG>(bytes.size()) - dataStart) / rowBytes)
        return Failed(std::move(r), FitsFailure::Unreadable, "the table is cut short");
    if (rows > ObsSeries::kMaxCapacity)
        return Failed(std::move(r), FitsFailure::TooManyRows);

    const Headers headers{f, tableHdu};
    double integral = 0.0, fraction = 0.0;
    const std::optional<double> refI = headers.Double("BJDREFI");
    const std::optional<double> refF = headers.Double("BJDREFF");
    if (refI && refF) {
        integral = *refI;
        fraction = *refF;
    } else if (const std::optional<double> ref = headers.Double("BJDREF")) {
        integral = *ref;
    } else {
        return Failed(std::move(r), FitsFailure::NoReference);
    }
    if (const std::optional<std::string> unit = headers.Text("TIMEUNIT"))
        if (!SameAsciiName(*unit, "d"))
            return Failed(std::move(r), FitsFailure::TimeUnit, *unit);

    for (const char* key : {"OBJECT", "TICID"})
        if (const std::optional<std::string> value = headers.Text(key))
            r.header.push_back(std::string("# ") + key + ": " + *value);
    // The reference keys make the times barycentric; a header that names another scale or
    // place keeps the document's system unknown rather than claiming one.
    const std::optional<std::string> scale = headers.Text("TIMESYS");
    const std::optional<std::string> place = headers.Text("TIMEREF");
    if ((!scale || SameAsciiName(*scale, "TDB")) &&
        (!place || SameAsciiName(*place, "SOLARSYSTEM")))
        r.header.push_back(TimeSystemLine(TimeSystem::BjdTdb));

    std::vector<double> time, quality, flux;
    if (!ReadColumn(f, Find(columns, "TIME")->number, rows, time, r.detail))
        return Failed(std::move(r), FitsFailure::Unreadable, r.detail);
    // A flag of any kind, or an undefined one, leaves the row out.
    const Column* q = Find(columns, "QUALITY");
    if (q && q->numeric && !ReadColumn(f, q->number, rows, quality, r.detail))
        return Failed(std::move(r), FitsFailure::Unreadable, r.detail);
    const auto flagged = [&](size_t i) { return !quality.empty() && quality[i] != 0.0; };
    // The small parts are added first, so the only rounding is that of the whole day.
    for (double& t : time)
        t = (t + fraction) + integral;

    const Column* chosen = Find(columns, column);
    ImportCounts& counts = r.import.counts;
    for (const Column& c : columns) {
        const bool isChosen = &c == chosen;
        if (!c.numeric || (!isChosen && !EndsWithFlux(c.name)))
            continue;
        if (!ReadColumn(f, c.number, rows, flux, r.detail))
            return Failed(std::move(r), FitsFailure::Unreadable, r.detail);
        int usable = 0;
        for (size_t i = 0; i < flux.size(); ++i) {
            float magnitude = 0.0f;
            Reason reason = Reason::None;
            if (flagged(i)) {
                if (isChosen)
                    ++counts.badQuality;
                continue;
            }
            if (!std::isfinite(time[i]))
                reason = Reason::NotNumeric;
            else
                reason = Magnitude(flux[i], magnitude);
            if (reason == Reason::None) {
                ++usable;
                if (isChosen)
                    r.import.rows.push_back({time[i], static_cast<double>(magnitude)});
            } else if (isChosen) {
                ++(reason == Reason::NotNumeric ? counts.notNumeric : counts.notPositive);
            }
        }
        if (EndsWithFlux(c.name))
            r.fluxColumns.push_back({c.name, usable});
        if (isChosen) {
            r.column = c.name;
            counts.read = static_cast<int>(rows);
            counts.used = usable;
        }
    }
    if (!chosen || !chosen->numeric)
        return Failed(std::move(r), FitsFailure::NoSuchColumn, column);
    if (r.import.rows.empty()) {
        r.import.failure = ImportFailure::NoData;
        return Failed(std::move(r), FitsFailure::NoData);
    }
    return r;
}

}  // namespace

bool LooksLikeFits(std::string_view bytes) {
    return bytes.substr(0, 9) == "SIMPLE  =";
}

FitsLightCurve ImportFits(std::string_view bytes, const std::string& column) {
    try {
        return Import(bytes, column);
    } catch (const std::bad_alloc&) {
        FitsLightCurve r;
        r.failure = FitsFailure::NoMemory;
        return r;
    }
}

FitsLightCurve ImportFitsFile(const std::string& path, const std::string& column) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        FitsLightCurve r;
        r.failure = FitsFailure::Unreadable;
        r.detail = std::strerror(errno);
        return r;
    }
    return ImportFits(bytes, column);
}

}  // namespace qel
