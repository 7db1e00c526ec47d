#include "series/table_import.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/ascii_name.h"

namespace qel {
namespace {

// The lines of a text, without their line ends (LF, CR LF or CR).
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool Blank(std::string_view line) {
    return Trim(line).empty();
}

// The fields of a line. With a delimiter other than blanks a field may be quoted ("a, b"), its
// doubled quotes standing for one; fields come trimmed and unquoted.
std::vector<std::string> Split(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    if (delimiter == ' ') {
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
                ++i;
            const size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                ++i;
            if (i > start)
                fields.emplace_back(line.substr(start, i - start));
        }
        return fields;
    }
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && Trim(field).empty()) {
            field.clear();
            quoted = true;
        } else if (c == delimiter) {
            fields.emplace_back(Trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    fields.emplace_back(Trim(field));
    return fields;
}

// A whole field as a finite number, in the C locale's form.
bool Number(std::string_view text, double& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

int FindColumn(const std::vector<std::string>& names, std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (SameAsciiName(names[i], name))
            return static_cast<int>(i);
    return -1;
}

struct AavsoHeader {
    size_t line = 0;  // index of the header line
    char delimiter = ',';
    int jd = -1, magnitude = -1, band = -1;
    int uncertainty = -1;  // none when the download has no such column
};

bool ReadAavsoHeader(const std::vector<std::string_view>& lines, AavsoHeader& h) {
    size_t i = 0;
    while (i < lines.size() && Blank(lines[i]))
        ++i;
    if (i == lines.size())
        return false;
    h.line = i;
    h.delimiter = lines[i].find('\t') != std::string_view::npos ? '\t' : ',';
    const std::vector<std::string> names = Split(lines[i], h.delimiter);
    h.jd = FindColumn(names, "JD");
    h.magnitude = FindColumn(names, "Magnitude");
    h.band = FindColumn(names, "Band");
    h.uncertainty = FindColumn(names, "Uncertainty");
    return h.jd >= 0 && h.magnitude >= 0 && h.band >= 0;
}

// Each band's rows and usable rows, in r.bands and r.usableInBand in the order first found.
// A band's place is found by its name: a download or a survey's table may hold thousands of
// bands, and a search of the list for every row would make the import quadratic.
class BandTally {
  public:
    explicit BandTally(ImportResult& r) : r_(r) {}

    void Count(const std::string& band, bool usable) {
        const auto [found, added] = place_.try_emplace(band, r_.bands.size());
        if (added) {
            r_.bands.emplace_back(band, 0);
            r_.usableInBand.push_back(0);
        }
        ++r_.bands[found->second].second;
        if (usable)
            ++r_.usableInBand[found->second];
    }

    bool Has(const std::string& band) const { return place_.contains(band); }

  private:
    ImportResult& r_;
    std::unordered_map<std::string, size_t> place_;
};

}  // namespace

bool LooksLikeAavso(std::string_view text) {
    AavsoHeader h;
    return ReadAavsoHeader(Lines(text), h);
}

ImportResult ImportAavso(std::string_view text, const std::string& band) {
    ImportResult r;
    const std::vector<std::string_view> lines = Lines(text);
    AavsoHeader h;
    if (!ReadAavsoHeader(lines, h)) {
        r.failure = ImportFailure::NotAavso;
        return r;
    }
    r.counts.headerLines = static_cast<int>(h.line) + 1;
    struct Row {
        std::string band;
        double time = 0.0;
        double magnitude = 0.0;
        double error = 0.0;
        enum { Ok, Fainter, NotNumeric } kind = Ok;
    };
    std::vector<Row> rows;
    BandTally tally(r);
    for (size_t i = h.line + 1; i < lines.size(); ++i) {
        if (Blank(lines[i]))
            continue;
        const std::vector<std::string> f = Split(lines[i], h.delimiter);
        Row row;
        ++r.counts.read;
        const int last = std::max({h.jd, h.magnitude, h.band});
        if (static_cast<int>(f.size()) <= last) {
            row.kind = Row::NotNumeric;
        } else {
            row.band = f[static_cast<size_t>(h.band)];
            const std::string& m = f[static_cast<size_t>(h.magnitude)];
            if (!m.empty() && m.front() == '<')
                row.kind = Row::Fainter;
            else if (!Number(f[static_cast<size_t>(h.jd)], row.time) || !Number(m, row.magnitude))
                row.kind = Row::NotNumeric;
            if (h.uncertainty >= 0 && static_cast<size_t>(h.uncertainty) < f.size() &&
                !(Number(f[static_cast<size_t>(h.uncertainty)], row.error) && row.error > 0.0))
                row.error = 0.0;
        }
        tally.Count(row.band, row.kind == Row::Ok);
        rows.push_back(std::move(row));
    }
    std::string chosen = band;
    if (chosen.empty()) {
        if (r.bands.size() > 1) {
            r.failure = ImportFailure::SeveralBands;
            return r;
        }
        if (!r.bands.empty())
            chosen = r.bands.front().first;
    } else if (!tally.Has(chosen)) {
        r.failure = ImportFailure::NoSuchBand;
        return r;
    }
    for (const Row& row : rows) {
        if (row.band != chosen)
            ++r.counts.otherBand;
        else if (row.kind == Row::Fainter)
            ++r.counts.fainterThan;
        else if (row.kind == Row::NotNumeric)
            ++r.counts.notNumeric;
        else
            r.rows.push_back({row.time, row.magnitude, row.error});
    }
    r.counts.used = static_cast<int>(r.rows.size());
    if (r.rows.empty())
        r.failure = ImportFailure::NoData;
    return r;
}

char GuessDelimiter(std::string_view line) {
    for (char c : {'\t', ',', ';'})
        if (line.find(c) != std::string_view::npos)
            return c;
    return ' ';
}

bool IsNoMeasurement(double magnitude) {
    return magnitude == 29.999 || magnitude == 99.999 || magnitude == 99.990;
}

ImportResult ImportTable(std::string_view text, const TableOptions& options) {
    ImportResult r;
    const std::vector<std::string_view> lines = Lines(text);
    const size_t timeIndex = static_cast<size_t>(std::max(options.timeColumn, 1) - 1);
    const size_t valueIndex = static_cast<size_t>(std::max(options.valueColumn, 1) - 1);
    const bool banded = options.bandColumn > 0;
    const bool flagged = options.flagColumn > 0;
    const size_t bandIndex = banded ? static_cast<size_t>(options.bandColumn - 1) : 0;
    const size_t flagIndex = flagged ? static_cast<size_t>(options.flagColumn - 1) : 0;
    auto comment = [](std::string_view line) {
        const std::string_view t = Trim(line);
        return t.empty() || t.front() == '#';
    };
    char delimiter = options.delimiter;
    size_t i = 0;
    if (options.headerLines >= 0) {
        i = std::min(lines.size(), static_cast<size_t>(options.headerLines));
        r.counts.headerLines = static_cast<int>(i);
    }
    struct Row {
        std::string band;
        double time = 0.0;
        double value = 0.0;
        double error = 0.0;
        enum { Ok, Flagged, Fainter, NotNumeric, NoMeasurement, NotPositive } kind = Ok;
    };
    std::vector<Row> rows;
    BandTally tally(r);
    bool anyWide = false;  // some row reaches both columns
    bool inHeader = options.headerLines < 0;
    for (; i < lines.size(); ++i) {
        if (comment(lines[i])) {
            if (inHeader && !Blank(lines[i]))
                ++r.counts.headerLines;
            continue;
        }
        const char d = delimiter ? delimiter : GuessDelimiter(lines[i]);
        const std::vector<std::string> f = Split(lines[i], d);
        Row row;
        const bool hasTime = f.size() > timeIndex && Number(f[timeIndex], row.time);
        const bool hasValue = f.size() > valueIndex && Number(f[valueIndex], row.value);
        const bool wide = f.size() > std::max(timeIndex, valueIndex);
        anyWide = anyWide || wide;
        // Column names and titles have no number where the data have one: the first line with
        // a number in either column starts the data, and a data row whose value is missing or
        // not a number is a row left out, not one more header line.
        if (inHeader && !hasTime && !hasValue) {
            ++r.counts.headerLines;
            continue;
        }
        if (inHeader && !delimiter)
            delimiter = d;  // the first data line decides for the rest
        inHeader = false;
        ++r.counts.read;
        if (banded)
            row.band = bandIndex < f.size() ? f[bandIndex] : std::string();
        if (const size_t e = static_cast<size_t>(options.errorColumn);
            e > 0 && e <= f.size() && !(Number(f[e - 1], row.error) && row.error > 0.0))
            row.error = 0.0;
        double flag = 0.0;
        if (flagged && !(flagIndex < f.size() && Number(f[flagIndex], flag) && flag == 0.0))
            row.kind = Row::Flagged;
        else if (f.size() > valueIndex && !f[valueIndex].empty() &&
                 (f[valueIndex].front() == '<' || f[valueIndex].front() == '>'))
            row.kind = Row::Fainter;
        else if (!hasTime || !hasValue)
            row.kind = Row::NotNumeric;
        else if (!options.flux && IsNoMeasurement(row.value))
            row.kind = Row::NoMeasurement;
        else if (options.flux && !(row.value > 0.0))
            row.kind = Row::NotPositive;
        if (banded)
            tally.Count(row.band, row.kind == Row::Ok);
        rows.push_back(std::move(row));
    }
    std::string chosen = options.band;
    if (banded) {
        if (chosen.empty() && r.bands.size() > 1) {
            r.failure = ImportFailure::SeveralBands;
            return r;
        }
        if (chosen.empty() && !r.bands.empty())
            chosen = r.bands.front().first;
        if (!chosen.empty() && !tally.Has(chosen)) {
            r.failure = ImportFailure::NoSuchBand;
            return r;
        }
    }
    for (const Row& row : rows) {
        if (banded && row.band != chosen) {
            ++r.counts.otherBand;
            continue;
        }
        switch (row.kind) {
            case Row::Ok:
                r.rows.push_back({row.time, row.value, row.error});
                break;
            case Row::Flagged:
                ++r.counts.badQuality;
                break;
            case Row::Fainter:
                ++r.counts.fainterThan;
                break;
            case Row::NotNumeric:
                ++r.counts.notNumeric;
                break;
            case Row::NoMeasurement:
                ++r.counts.noMeasurement;
                break;
            case Row::NotPositive:
                ++r.counts.notPositive;
                break;
        }
    }
    r.counts.used = static_cast<int>(r.rows.size());
    if (r.rows.empty())
        r.failure = !anyWide && r.counts.headerLines + r.counts.read > 0
                        ? ImportFailure::NoSuchColumn
                        : ImportFailure::NoData;
    return r;
}

}  // namespace qel
