// The FITS light-curve importer on any bytes, the flux column chosen by the first byte: every
// row read is counted once, as used or left out for one reason; observations are finite, the
// column list agrees with the rows kept, and header lines stay single printable lines.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "series/fits_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    constexpr const char* kColumns[] = {"PDCSAP_FLUX", "SAP_FLUX", "sap_bkg", "TIME", "QUALITY"};
    const std::string column = kColumns[data[0] % 5];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const qel::FitsLightCurve r = qel::ImportFits(input, column);
    const qel::ImportCounts& c = r.import.counts;
    qel::fuzz::Check((r.failure == qel::FitsFailure::None) == !r.import.rows.empty(),
                     "a failure with observations, or none without");
    if (r.failure == qel::FitsFailure::None || r.failure == qel::FitsFailure::NoData) {
        qel::fuzz::Check(c.used == static_cast<int>(r.import.rows.size()),
                         "used is not the rows kept");
        qel::fuzz::Check(c.read == c.used + c.badQuality + c.notNumeric + c.notPositive,
                         "a row was not counted once");
        bool listed = false, agrees = false;
        for (const qel::FitsFluxColumn& f : r.fluxColumns)
            if (f.name == r.column) {
                listed = true;
                agrees = agrees || f.usable == c.used;
            }
        qel::fuzz::Check(!listed || agrees, "the column list disagrees with the rows");
    }
    for (const qel::ImportedRow& row : r.import.rows)
        qel::fuzz::Check(std::isfinite(row.time) && std::isfinite(row.value),
                         "an observation is not a finite number");
    for (const std::string& line : r.header)
        for (char ch : line)
            qel::fuzz::Check(ch >= ' ' && ch <= '~', "a header line holds a control character");
    return 0;
}
