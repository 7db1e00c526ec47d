// The delimited-table importer on any bytes, its options from the first bytes: every row read
// is counted once, as used or left out for one reason (also with a band and a flag column);
// observations are finite numbers and fluxes positive.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "series/table_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    constexpr char kDelimiters[] = {0, ',', '\t', ';', ' '};
    qel::TableOptions options;
    options.delimiter = kDelimiters[data[0] % 5];
    options.headerLines = (data[0] / 5) % 4 - 1;
    options.flux = (data[0] & 0x80) != 0;
    options.timeColumn = 1 + data[1] % 6;
    options.valueColumn = 1 + data[2] % 6;
    // The higher values of the column bytes choose a band and a flag column (0: none).
    options.bandColumn = (data[1] / 6) % 7;
    options.flagColumn = (data[2] / 6) % 7;
    const std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);
    const qel::ImportResult r = qel::ImportTable(input, options);
    const qel::ImportCounts& c = r.counts;
    const bool refusedForBands = r.failure == qel::ImportFailure::SeveralBands ||
                                 r.failure == qel::ImportFailure::NoSuchBand;
    qel::fuzz::Check(c.used == static_cast<int>(r.rows.size()), "used is not the rows kept");
    qel::fuzz::Check(refusedForBands || c.read == c.used + c.fainterThan + c.notNumeric +
                                                      c.notPositive + c.badQuality +
                                                      c.noMeasurement + c.otherBand,
                     "a row was not counted once");
    qel::fuzz::Check((r.failure == qel::ImportFailure::None) == !r.rows.empty(),
                     "a failure with observations, or none without");
    if (options.bandColumn > 0 && !refusedForBands) {
        int inBands = 0;
        for (const auto& band : r.bands)
            inBands += band.second;
        qel::fuzz::Check(inBands == c.read, "the bands do not add up to the rows read");
    }
    for (const qel::ImportedRow& row : r.rows) {
        qel::fuzz::Check(std::isfinite(row.time) && std::isfinite(row.value),
                         "an observation is not a finite number");
        qel::fuzz::Check(!options.flux || row.value > 0.0, "a flux kept that is not positive");
    }
    return 0;
}
