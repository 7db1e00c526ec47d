// Opening a light curve, whatever its format, the one way every front end does it: the windows'
// File > Open, recent files, drops and hand-offs, every qel-batch command and the Python module.
// The file's kind decides the reader; the user's import choices say what to read of it; what
// is read, used and left out, and why, comes back as counts, and every failure as a value. The
// words for them live with the other messages, so nothing here talks to the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "series/file_kind.h"
#include "series/fits_import.h"
#include "series/obs_series.h"
#include "series/table_import.h"
#include "series/textfile.h"
#include "series/time_system.h"

namespace qel {

// What the user chose about how to read a file; what is not given is found in the file or
// asked of the chooser. Each applies to the kinds named.
struct OpenOptions {
    // AAVSO downloads and tables with a band column: the band read; empty: the only one.
    std::string band;
    // Tables: the columns, counted from 1 (0: not chosen). A table is read only once its time
    // and value columns are chosen; the value column holds magnitudes, or fluxes with flux.
    int timeColumn = 0;
    int valueColumn = 0;
    bool flux = false;
    int bandColumn = 0;    // the band (filter) of each row; 0: none
    int flagColumn = 0;    // a row whose flag is not 0 is left out; 0: none
    int errorColumn = 0;   // the value's error (of the flux for fluxes); 0: none
    char delimiter = 0;    // ',', '\t', ';', ' ' (runs of blanks); 0: from the first data line
    int headerLines = -1;  // lines before the data; -1: the leading lines without numbers
    // FITS light curves: the flux column (any case); empty: PDCSAP_FLUX when the table has
    // it, else its only flux column.
    std::string fluxColumn;
    // The program's own format: data lines with decimal commas are read with them as points.
    bool decimalCommas = false;

    // A table's columns were given.
    bool TableColumns() const { return timeColumn > 0 || valueColumn > 0; }
    bool operator==(const OpenOptions&) const = default;
};

enum class OpenFailure {
    None,
    Cancelled,        // the chooser was cancelled: nothing was opened, nothing is wrong
    Unreadable,       // the file cannot be opened or read
    NoMemory,         // the observations cannot be held in memory
    TooMany,          // more observations than a series can hold
    NoData,           // no row gave an observation (counts say why)
    NeedsColumns,     // a table whose time and value columns were not chosen
    BadColumns,       // columns given but not a time and exactly one value column, from 1
    NoSuchColumn,     // no row of the table reaches the columns chosen
    SeveralBands,     // several bands and none chosen (bands lists them)
    NoSuchBand,       // the band chosen is not in the file (bands lists those there are)
    NotAavso,         // a band given for a file of the own format that is no AAVSO download
    NoBandColumn,     // a band given for a table read without a band column
    NeedsFluxColumn,  // a FITS table with several flux columns, none of them PDCSAP_FLUX
    Fits,             // the FITS reader refused the file (fits says why)
    NotFits,          // a FITS flux column given for a file that is no FITS file
    FitsOptions,      // a band or table columns given for a FITS file
};

// A band of the file and how many of its rows would give an observation.
struct BandCount {
    std::string name;
    int usable = 0;
    bool operator==(const BandCount&) const = default;
};

struct OpenedCurve {
    OpenFailure failure = OpenFailure::None;
    FileKind kind = FileKind::Observations;
    // The observations (curve 0) and the file's header lines: for an import the lines that
    // name the star and the time system, for the own format its "#" lines.
    ObsSeries series;
    double origin = 1.0e10;  // the smallest time read, the ephemeris origin (1.0e10: none)
    TimeSystem times = TimeSystem::Unknown;
    // The choices the file was read with, what was found in it included (the band, the flux
    // column, the delimiter), for remembering them.
    OpenOptions applied;
    // Imports: rows read, used and left out by reason.
    ImportCounts counts;
    // The own format: the data lines that did not give two numbers.
    ReadReport report;
    // The own format: the read stopped before the end of the file (NoMemory or TooMany says
    // why) and kept what it had; failure stays None.
    OpenFailure stopped = OpenFailure::None;
    // SeveralBands, NoSuchBand: the file's bands with their usable rows, in file order.
    std::vector<BandCount> bands;
    // FITS: the flux columns with their usable rows, the reader's failure and its detail.
    std::vector<FitsFluxColumn> fluxColumns;
    FitsFailure fitsFailure = FitsFailure::None;
    std::string detail;

    bool Ok() const { return failure == OpenFailure::None; }
    // Rows were left out for a reason the user did not choose (not a number, a "<" estimate, a
    // quality flag...), worth more than a line in the status bar.
    bool RowsLeftOut() const;
};

// Asks the user what the options leave open; a nullopt answer cancels the open. Without a
// chooser (a script), what is left open is a failure that names it.
class ImportChooser {
  public:
    virtual ~ImportChooser() = default;
    // Several bands, none chosen: the band to read.
    virtual std::optional<std::string> ChooseBand(const std::string& path,
                                                  const std::vector<BandCount>& bands) = 0;
    // A table without its columns: how to read it, from its first bytes head.
    virtual std::optional<OpenOptions> ChooseTable(const std::string& path, std::string_view head,
                                                   const OpenOptions& given) = 0;
    // A FITS light curve with several flux columns: the column to read.
    virtual std::optional<std::string> ChooseFluxColumn(
        const std::string& path, const std::vector<FitsFluxColumn>& columns) = 0;
};

// Opens the file at path as its kind (DetectFileKindOf) says.
OpenedCurve OpenCurve(const std::string& path, const OpenOptions& options = {},
                      ImportChooser* chooser = nullptr);
// The same for a file whose kind is known.
OpenedCurve OpenCurve(const std::string& path, FileKind kind, const OpenOptions& options,
                      ImportChooser* chooser = nullptr);

}  // namespace qel
