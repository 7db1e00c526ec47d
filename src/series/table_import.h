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
    int badQuality = 0;  // rows whose quality flags (FITS QUALITY, a table's flag column) are not 0
    int noMeasurement = 0;  // a survey's marker for "no measurement" in the magnitude column
    int headerLines = 0;    // lines before the data, comments included
};

struct ImportedRow {
    double time = 0.0;
    double value = 0.0;  // magnitude, or flux when the table was read as fluxes
    double error = 0.0;  // the value's error (of the flux for fluxes); 0: none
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

// An AAVSO download: the JD and magnitude of the rows of band (empty: the only band there is),
// and the Uncertainty column's error where it holds a number above 0.
ImportResult ImportAavso(std::string_view text, const std::string& band);

struct TableOptions {
    char delimiter = 0;  // ',', '\t', ';' or ' ' (runs of blanks); 0: from the first data line
    // Lines to skip; -1: the leading lines with no number in the time or the value column.
    int headerLines = -1;
    int timeColumn = 1;  // counted from 1
    int valueColumn = 2;
    bool flux = false;   // the value column holds fluxes (only counted as not positive here)
    int bandColumn = 0;  // the band (filter) of each row, counted from 1; 0: none
    int flagColumn = 0;  // rows whose flag is not 0 (or not a number) are left out; 0: none
    std::string band;    // with a band column: the band read; empty: the only one there is
    // The value's error, counted from 1; a row whose error is not a number above 0 has none.
    int errorColumn = 0;
};

// A delimited table's time and value columns. Lines starting with "#" are comments. A value
// starting with "<" or ">" is a limit, counted as a fainter-than estimate; a magnitude that is
// a survey's marker for no measurement (IsNoMeasurement) is left out and counted. With a band
// column the rows are told apart by band as an AAVSO download's are (SeveralBands,
// NoSuchBand, bands and usableInBand).
ImportResult ImportTable(std::string_view text, const TableOptions& options);

// The magnitudes surveys write where they have none: ASAS's 29.999 and 99.999, ASAS-SN's
// 99.990.
bool IsNoMeasurement(double magnitude);

// The delimiter ImportTable would choose for a line.
char GuessDelimiter(std::string_view line);

}  // namespace qel
