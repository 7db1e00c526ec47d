// Small FITS light curves written by the tests themselves, with cfitsio.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace qel::test {

struct FitsKey {
    std::string name;
    std::variant<double, long long, std::string> value;
};

struct FitsColumnSpec {
    std::string name;
    std::string form;  // "D", "E", "J", "8E" ...
    std::vector<double> values;
};

struct FitsSpec {
    std::vector<FitsKey> primaryKeys;
    bool table = true;  // false: a primary image only
    std::vector<FitsKey> tableKeys;
    std::vector<FitsColumnSpec> columns;
    long long rows = -1;  // -1: as many as the first column has values
};

// Writes spec to path (replacing it); true on success.
bool WriteFits(const std::string& path, const FitsSpec& spec);

// bytes compressed as gzip does it.
std::string Gzip(const std::string& bytes);

// A light curve laid out as TESS delivers it: TIME, SAP_FLUX, SAP_FLUX_ERR, PDCSAP_FLUX and
// QUALITY, BJDREFI 2457000 and BJDREFF 0, OBJECT in the primary header, TICID in both.
// Its six rows, one for each fate: kept; flagged by QUALITY; no time; no PDCSAP flux (but a
// SAP one); a PDCSAP flux below 0 (a SAP one above); kept.
FitsSpec TessLightCurve();

}  // namespace qel::test
