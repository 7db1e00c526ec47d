// FITS light curves through cfitsio.
#include "series/fits_import.h"

#include <fitsio.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/ascii_name.h"
#include "platform/atomic_file.h"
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

// ---- The keywords the library trusts ----
//
// The library reads the sizes of a part, its tiles and its compression from the header and
// divides by them or multiplies them before it checks them, and a few of its messages copy a
// keyword's value into a buffer too short for it. Each header is checked here first, card by
// card as the library reads them, and a file that would reach those places is refused.

// A header card as the library reads it: the keyword up to the first blank or "=", and the
// value after "= " in columns 9-10 (or else after the first "="), without its comment and
// blanks; a quoted text keeps its quotes, a complex value its parentheses.
struct HeaderCard {
    std::string name;
    std::string value;
};

HeaderCard ReadCard(std::string card) {
    card.resize(std::min(card.find('\0'), card.size()));
    HeaderCard c;
    c.name = card.substr(0, card.find_first_of(" ="));
    if (card.size() < 9 || c.name == "COMMENT" || c.name == "HISTORY" || c.name.empty())
        return c;
    size_t i = card.size() >= 10 && card.compare(8, 2, "= ") == 0 ? 10 : card.find('=');
    if (i == std::string::npos)
        return c;
    if (i != 10)
        ++i;
    while (i < card.size() && card[i] == ' ')
        ++i;
    if (i == card.size() || card[i] == '/')
        return c;
    size_t end = i + 1;
    if (card[i] == '\'') {
        while (end < card.size() &&
               !(card[end] == '\'' && (end + 1 == card.size() || card[end + 1] != '\'')))
            end += card[end] == '\'' ? 2 : 1;
        end = std::min(end + 1, card.size());
    } else if (card[i] == '(') {
        end = std::min(card.find(')', i), card.size() - 1) + 1;
    } else {
        end = std::min(card.find('/', i), card.size());
        while (end > i && card[end - 1] == ' ')
            --end;
    }
    c.value = card.substr(i, end - i);
    return c;
}

// The keyword is stem followed by a number (NAXIS1, ZTILE2...).
bool NumberedKeyword(std::string_view name, std::string_view stem) {
    if (name.size() <= stem.size() || name.substr(0, stem.size()) != stem)
        return false;
    for (char c : name.substr(stem.size()))
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The keywords of a part's layout, which the library reads as whole numbers and trusts.
bool LayoutKeyword(std::string_view name) {
    for (std::string_view exact : {"BITPIX", "NAXIS", "PCOUNT", "GCOUNT", "TFIELDS", "THEAP",
                                   "ZBITPIX", "ZNAXIS", "ZPCOUNT", "ZGCOUNT", "ZTHEAP"})
        if (name == exact)
            return true;
    for (std::string_view stem : {"NAXIS", "ZNAXIS", "ZTILE", "TBCOL"})
        if (NumberedKeyword(name, stem))
            return true;
    return false;
}

// Other keywords the library may read as whole numbers.
bool IntegerKeyword(std::string_view name) {
    for (std::string_view exact : {"ZDITHER0", "EXTVER", "EXTLEVEL", "BLANK", "ZBLANK"})
        if (name == exact)
            return true;
    return NumberedKeyword(name, "ZVAL") || NumberedKeyword(name, "TNULL");
}

// A whole number as a layout keyword must hold it: digits with an optional sign, no more than
// a 64-bit integer holds.
std::optional<long long> WholeNumber(const std::string& value) {
    size_t i = value.size() > 0 && (value[0] == '+' || value[0] == '-') ? 1 : 0;
    if (i == value.size())
        return std::nullopt;
    for (size_t k = i; k < value.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(value[k])))
            return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    if (errno == ERANGE)
        return std::nullopt;
    return number;
}

// The longest value the library's messages about a whole number that it cannot read hold
// whole; a longer one would overrun them.
constexpr size_t kLongestNumberText = 27;

// More bytes than any part of a file can hold; sizes past it would overflow the library's
// sums of them.
constexpr long long kMostDataBytes = 1LL << 60;

std::optional<std::string> PartFault(const std::vector<HeaderCard>& cards, int part) {
    const std::string where = " in part " + std::to_string(part);
    // A table's layout keywords come first and in this order; the library reads them by their
    // place, and one missing or out of its place leaves its sizes unset (gigabytes asked for).
    if (!cards.empty() && cards[0].name == "XTENSION" &&
        (cards[0].value.starts_with("'BINTABLE") || cards[0].value.starts_with("'TABLE"))) {
        const char* const order[] = {"BITPIX", "NAXIS",  "NAXIS1", "NAXIS2",
                                     "PCOUNT", "GCOUNT", "TFIELDS"};
        for (size_t i = 0; i < std::size(order); ++i)
            if (i + 1 >= cards.size() || cards[i + 1].name != order[i])
                return std::string("the keyword ") + order[i] + " is missing or out of its place" +
                       where;
    }
    const auto find = [&](std::string_view name) -> const HeaderCard* {
        for (const HeaderCard& c : cards)
            if (c.name == name)
                return &c;
        return nullptr;
    };
    for (const HeaderCard& c : cards) {
        if (LayoutKeyword(c.name)) {
            const std::optional<long long> n = WholeNumber(c.value);
            if (!n)
                return "the keyword " + c.name + " does not hold a whole number" + where;
            const bool positive = NumberedKeyword(c.name, "ZTILE");
            if (*n < (positive ? 1 : 0) && c.name != "BITPIX" && c.name != "ZBITPIX")
                return "the keyword " + c.name + " is not " +
                       (positive ? "positive" : "0 or more") + where;
        } else if (!c.value.empty() &&
                   ((IntegerKeyword(c.name) && c.value[0] != '\'') || c.value[0] == '(')) {
            if (c.value.size() > kLongestNumberText)
                return "the keyword " + c.name + " holds a value too long for a number" + where;
        }
    }
    // The data a part announces, and the tiles of a compressed image, in numbers that do not
    // overflow.
    const auto number = [&](std::string_view name) -> std::optional<long long> {
        const HeaderCard* c = find(name);
        return c ? WholeNumber(c->value) : std::nullopt;
    };
    const auto product = [&](std::string_view stem, long long axes, long long first,
                             long long other) {
        long long total = 1;
        for (long long a = 1; a <= axes && a <= 999; ++a) {
            const long long n =
                number(std::string(stem) + std::to_string(a)).value_or(a == 1 ? first : other);
            if (n > 0 && __builtin_mul_overflow(total, n, &total))
                return kMostDataBytes + 1;
            if (n == 0)
                return 0LL;
        }
        return total;
    };
    const long long axes = number("NAXIS").value_or(0);
    long long bytes = axes > 0 ? product("NAXIS", axes, 0, 0) : 0;
    if (bytes > kMostDataBytes ||
        __builtin_add_overflow(bytes, number("PCOUNT").value_or(0), &bytes) ||
        __builtin_mul_overflow(bytes, std::max(1LL, number("GCOUNT").value_or(1)), &bytes) ||
        __builtin_mul_overflow(bytes, 8LL, &bytes) || bytes > kMostDataBytes)
        return "part " + std::to_string(part) + " announces more data than any file holds";
    const long long zaxes = number("ZNAXIS").value_or(0);
    if (zaxes > 0) {
        const long long zaxis1 = number("ZNAXIS1").value_or(1);
        if (product("ZNAXIS", zaxes, 1, 1) > kMostDataBytes ||
            product("ZTILE", zaxes, zaxis1, 1) > std::numeric_limits<int>::max())
            return "the compressed image" + where + " announces tiles larger than any file holds";
    }
    // The library divides by the RICE block size, and reads a text or a fraction as a whole
    // number.
    const auto text = [](std::string value) {
        if (value.size() >= 2 && value.front() == '\'')
            value = value.substr(1, value.size() - 2);
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        return value;
    };
    bool rice = false;
    for (const HeaderCard& c : cards)
        rice = rice || (c.name == "ZCMPTYPE" && (SameAsciiName(text(c.value), "RICE_1") ||
                                                 SameAsciiName(text(c.value), "RICE_ONE")));
    for (const HeaderCard& c : cards) {
        if (!rice || c.name != "ZVAL1")
            continue;
        const std::string number = text(c.value);
        char* end = nullptr;
        const double size = std::strtod(number.c_str(), &end);
        if (end != number.c_str() && !(size >= 1.0))
            return "the RICE block size (ZVAL1)" + where + " is not positive";
    }
    return std::nullopt;
}

// The first fault of any header of the file, or nothing. A header starts at a block with an
// XTENSION card (or the file's first, SIMPLE) and ends at its END card; every block that the
// library could take for a header is looked at.
std::optional<std::string> HeaderFault(std::string_view bytes) {
    std::vector<HeaderCard> cards;
    bool inHeader = false;
    int part = 0;
    for (size_t at = 0; at < bytes.size(); at += 80) {
        HeaderCard card = ReadCard(CardAt(bytes, at));
        if (at % kBlock == 0 && (card.name == "XTENSION" || (at == 0 && card.name == "SIMPLE"))) {
            if (inHeader)
                if (std::optional<std::string> fault = PartFault(cards, part))
                    return fault;
            cards.clear();
            inHeader = true;
            ++part;
        }
        if (!inHeader)
            continue;
        if (card.name == "END") {
            inHeader = false;
            if (std::optional<std::string> fault = PartFault(cards, part))
                return fault;
            continue;
        }
        cards.push_back(std::move(card));
    }
    return inHeader ? PartFault(cards, part) : std::nullopt;
}

// ---- Compressed files ----

bool Gzipped(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// A compressed light curve is read whole into memory, as an uncompressed one is; past this
// size it is taken for damaged rather than filling the memory.
constexpr size_t kMostInflatedBytes = size_t{1} << 31;

struct Inflated {
    std::string bytes;
    std::string error;  // empty: the stream was whole, or the first limit bytes were had
};

// The bytes of a gzip stream (of every member, as gzip writes a concatenation), the first
// limit of them at most: with fewer asked for than the stream holds, a stream cut short is no
// error.
Inflated Gunzip(std::string_view in, size_t limit) {
    Inflated out;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        out.error = "zlib cannot start";
        return out;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), std::numeric_limits<uInt>::max()));
    size_t left = in.size() - z.avail_in;
    char chunk[64 * 1024];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = static_cast<uInt>(std::min(sizeof chunk, limit - out.bytes.size() + 1));
        const int status = inflate(&z, Z_NO_FLUSH);
        out.bytes.append(chunk, static_cast<size_t>(reinterpret_cast<char*>(z.next_out) - chunk));
        if (out.bytes.size() > limit) {
            const bool asked = limit < kMostInflatedBytes;
            out.bytes.resize(limit);
            if (!asked)
                out.error = "the compressed file holds more than 2 GiB";
            break;
        }
        if (z.avail_in == 0 && left > 0) {
            const size_t more = std::min<size_t>(left, std::numeric_limits<uInt>::max());
            z.avail_in = static_cast<uInt>(more);
            left -= more;
        }
        if (status == Z_STREAM_END) {
            // Blank padding after the last member is not another one.
            if (z.avail_in == 0 || static_cast<unsigned char>(*z.next_in) != 0x1f)
                break;
            inflateReset(&z);
            continue;
        }
        if (status != Z_OK) {
            if (status != Z_BUF_ERROR || z.avail_in == 0)
                out.error = std::string("the compressed file is damaged or cut short") +
                            (z.msg ? std::string(": ") + z.msg : std::string());
            break;
        }
    }
    inflateEnd(&z);
    return out;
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
    if (std::optional<std::string> fault = HeaderFault(bytes))
        return Failed(std::move(r), FitsFailure::Unreadable, std::move(*fault));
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
    // A flag of any kind, or an undefined one, leaves the row out. TESS calls the column
    // QUALITY, Kepler and K2 SAP_QUALITY.
    const Column* q = Find(columns, "QUALITY");
    if (!q || !q->numeric)
        q = Find(columns, "SAP_QUALITY");
    if (q && q->numeric && !ReadColumn(f, q->number, rows, quality, r.detail))
        return Failed(std::move(r), FitsFailure::Unreadable, r.detail);
    const auto flagged = [&](size_t i) { return !quality.empty() && quality[i] != 0.0; };
    // The small parts are added first, so the only rounding is that of the whole day.
    for (double& t : time)
        t = (t + fraction) + integral;

    const Column* chosen = Find(columns, column);
    ImportCounts& counts = r.import.counts;
    // The chosen flux's error column (PDCSAP_FLUX_ERR, SAP_FLUX_ERR...), when the table has it,
    // as the magnitude's error: 2.5 / ln 10 times the relative error of the flux.
    std::vector<double> fluxError;
    if (chosen != nullptr && chosen->numeric) {
        const Column* e = Find(columns, chosen->name + "_ERR");
        if (e != nullptr && e->numeric && !ReadColumn(f, e->number, rows, fluxError, r.detail))
            return Failed(std::move(r), FitsFailure::Unreadable, r.detail);
    }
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
                if (isChosen) {
                    double error = 0.0;
                    if (!fluxError.empty() && fluxError[i] > 0.0 && std::isfinite(fluxError[i]))
                        error = 2.5 / std::numbers::ln10 * fluxError[i] / flux[i];
                    r.import.rows.push_back({time[i], static_cast<double>(magnitude), error});
                }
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
    if (Gzipped(bytes))
        return Gunzip(bytes, 9).bytes.substr(0, 9) == "SIMPLE  =";
    return bytes.substr(0, 9) == "SIMPLE  =";
}

FitsLightCurve ImportFits(std::string_view bytes, const std::string& column) {
    try {
        if (Gzipped(bytes)) {
            const Inflated inflated = Gunzip(bytes, kMostInflatedBytes);
            if (!inflated.error.empty()) {
                FitsLightCurve r;
                r.failure = FitsFailure::Unreadable;
                r.detail = inflated.error;
                return r;
            }
            return Import(inflated.bytes, column);
        }
        return Import(bytes, column);
    } catch (const std::bad_alloc&) {
        FitsLightCurve r;
        r.failure = FitsFailure::NoMemory;
        return r;
    }
}

FitsLightCurve ImportFitsFile(const std::string& path, const std::string& column) {
    std::string bytes;
    errno = 0;
    if (!ReadWholeFile(path, bytes)) {
        FitsLightCurve r;
        r.failure = FitsFailure::Unreadable;
        r.detail = errno != 0 ? std::strerror(errno) : "not a file";
        return r;
    }
    return ImportFits(bytes, column);
}

}  // namespace qel
