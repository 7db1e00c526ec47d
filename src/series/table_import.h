// Light curves in other people's text formats: AAVSO's download format and any delimited table
// (commas, tabs, semicolons or blanks). Each import tells how many rows it read, used and left
// out, and why.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qel {

enum class ImportFailure {
    None,
    NoData,        // no row gave an observation
    SeveralBands,  // an AAVSO file with several bands and none chosen (bands lists them)
    NoSuchBand,    // the chosen band is not in the file
    NoSuchColumn,  // a column asked for is past the last column of every row
    NotAavso,      // the first line does not name the JD, Magnitude and Band columns
};

struct ImportCounts {
    int read = 0;         // rows after the header
    int used = 0;         // rows that gave an observation
    int fainterThan = 0;  // "<" estimates
    int notNumeric = 0;   // a time or value that is not a finite number, or a missing field
    int otherBand = 0;    // rows of a band not chosen
    int notPositive = 0;  // fluxes of 0 or below, which have no magnitude
    int badQuality = 0;   // FITS light curves: rows whose QUALITY flags are not 0
    int headerLines = 0;  // lines before the data, comments included
};

struct ImportedRow {
    double time = 0.0;
    double value = 0.0;  // magnitude, or flux when the table was read as fluxes
};

struct ImportResult {
    ImportFailure failure = ImportFailure::None;
    std::vector<ImportedRow> rows;
    ImportCounts counts;
    std::vector<std::pair<std::string, int>> bands;  // AAVSO: each band and its rows, as found
    // AAVSO: how many rows of each band, in the order of bands, would give an observation.
    std::vector<int> usableInBand;
};

// True when the first non-blank line is an AAVSO header: comma- or tab-separated names that
// include "JD", "Magnitude" and "Band".
bool LooksLikeAavso(std::string_view text);

// An AAVSO download: the JD and magnitude of the rows of band (empty: the only band there is).
ImportResult ImportAavso(std::string_view text, const std::string& band);

struct TableOptions {
    char delimiter = 0;    // ',', '\t', ';' or ' ' (runs of blanks); 0: from the first data line
    int headerLines = -1;  // lines to skip; -1: the leading lines whose columns are not numbers
    int timeColumn = 1;    // counted from 1
    int valueColumn = 2;
    bool flux = false;  // the value column holds fluxes (only counted as not positive here)
};

// A delimited table's time and value columns. Lines starting with "#" are comments.
ImportResult ImportTable(std::string_view text, const TableOptions& options);

// The delimiter ImportTable would choose for a line.
char GuessDelimiter(std::string_view line);

// "read 12, used 10, left out 2 (1 fainter-than estimate, 1 not a number)".
std::string ImportSummary(const ImportCounts& counts);

}  // namespace qel
