// The AAVSO importer on any bytes: every row read is counted once, as used or left out for one
// reason; the bands' rows add up to the rows read; every observation is a finite number.
#include <cmath>
#include <string>

#include "analysis/messages/messages.h"
#include "fuzz/fuzz_support.h"
#include "series/table_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const qel::ImportResult any = qel::ImportAavso(input, "");
    int inBands = 0;
    for (const auto& band : any.bands)
        inBands += band.second;
    qel::fuzz::Check(any.failure == qel::ImportFailure::NotAavso || inBands == any.counts.read,
                     "the bands do not add up to the rows read");
    // Each band in turn, as the person choosing it would get it; of a download with many bands,
    // sixteen spread over the list, since every choice reads the whole input again.
    const size_t step = any.bands.size() / 16 + 1;
    for (size_t i = 0; i < any.bands.size(); i += step) {
        const auto& band = any.bands[i];
        // Rows without a band cannot be chosen among others: an empty choice means "the only one".
        if (band.first.empty() && any.bands.size() > 1)
            continue;
        const qel::ImportResult r = qel::ImportAavso(input, band.first);
        const qel::ImportCounts& c = r.counts;
        qel::fuzz::Check(c.used == static_cast<int>(r.rows.size()), "used is not the rows kept");
        qel::fuzz::Check(c.read == c.used + c.fainterThan + c.notNumeric + c.otherBand +
                                       c.noMeasurement + c.badQuality + c.notPositive,
                         "a row was not counted once");
        qel::fuzz::Check(c.read - c.otherBand == band.second, "the band's count is not its rows");
        for (const qel::ImportedRow& row : r.rows)
            qel::fuzz::Check(std::isfinite(row.time) && std::isfinite(row.value),
                             "an observation is not a finite number");
        qel::fuzz::Check(!qel::ImportSummaryMessage("f", c).empty(), "no summary");
    }
    return 0;
}
