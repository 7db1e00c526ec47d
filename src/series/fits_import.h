// Light curves in FITS binary tables, as the TESS and Kepler/K2 archives deliver them: the
// times as barycentric Julian days, a flux column as magnitudes, and the rows left out counted
// by reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "series/table_import.h"

namespace qel {

inline constexpr const char* kDefaultFluxColumn = "PDCSAP_FLUX";

enum class FitsFailure {
    None,
    Unreadable,    // not a FITS file the library can read, or cut short (detail says why)
    NoTable,       // no binary table at all
    NoTime,        // binary tables, but none with a TIME column
    NoReference,   // no BJDREFI and BJDREFF, nor BJDREF: the times have no origin
    TimeUnit,      // TIMEUNIT names a unit other than days
    NoSuchColumn,  // the flux column asked for is not a numeric column of the table
    TooManyRows,   // more rows than a series can hold
    NoMemory,      // the columns do not fit in memory
    NoData,        // no row gave an observation
};

// A flux column of the table and how many rows it would give.
struct FitsFluxColumn {
    std::string name;
    int usable = 0;
};

struct FitsLightCurve {
    FitsFailure failure = FitsFailure::None;
    std::string detail;  // Unreadable: the library's own words
    // The rows as Julian days and magnitudes, and what was read, used and left out.
    ImportResult import;
    // "# OBJECT: ...", "# TICID: ..." when the header has them, and the time-system line when
    // the header does not say the times are other than barycentric TDB.
    std::vector<std::string> header;
    // The columns whose names end in FLUX, in table order, for choosing among them.
    std::vector<FitsFluxColumn> fluxColumns;
    std::string column;  // the flux column read, as the table spells it
};

// True when bytes start as every FITS file does ("SIMPLE  =").
bool LooksLikeFits(std::string_view bytes);

// The first binary table with a TIME column: the Julian day of each row is TIME plus the
// reference day (BJDREFI + BJDREFF, or BJDREF), the magnitude that of the flux in column
// (matched without regard to case), through FluxMagnitude. A row is left out when its quality
// flags (TESS's QUALITY, Kepler's and K2's SAP_QUALITY) are not 0, its time or flux is not a
// finite number, or its flux is not positive.
FitsLightCurve ImportFits(std::string_view bytes, const std::string& column = kDefaultFluxColumn);
// The same for a file, read whole.
FitsLightCurve ImportFitsFile(const std::string& path,
                              const std::string& column = kDefaultFluxColumn);

}  // namespace qel
