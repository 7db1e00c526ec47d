// Writes a light curve laid out as TESS delivers it (TIME as BJD_TDB - 2457000, PDCSAP_FLUX and
// its error, SAP_FLUX, QUALITY) of a detached eclipsing binary: 2-minute cadence over 13.5
// days with the mid-sector gap of the data downlink, seeded noise, some cadences flagged and
// some without a flux. The user guide's Python session reads it as a reader would read a
// downloaded file. Usage: write_eclipsing_fits OUT.fits
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "support/fits_writer.h"

namespace {

// The binary: period and epoch of the primary minimum (days), eclipse depths (shares of the
// light) and half-widths (days).
constexpr double kPeriod = 1.2683899;
constexpr double kEpoch = 2458739.9291169;
constexpr double kPrimaryDepth = 0.45;
constexpr double kSecondaryDepth = 0.18;
constexpr double kHalfWidth = 0.025;

double Flux(double bjd) {
    const double pi = 3.14159265358979323846;
    const double phase = std::remainder(bjd - kEpoch, kPeriod);  // days from the nearest primary
    const double secondary = std::remainder(bjd - kEpoch - kPeriod / 2, kPeriod);
    // Smooth eclipses of the given depths: the overlap of the discs as a raised cosine.
    const auto dip = [&](double offset, double depth) {
        if (std::fabs(offset) >= kHalfWidth)
            return 0.0;
        return depth * 0.5 * (1.0 + std::cos(pi * offset / kHalfWidth));
    };
    return 1.0 - dip(phase, kPrimaryDepth) - dip(secondary, kSecondaryDepth);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_eclipsing_fits OUT.fits\n");
        return 2;
    }
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double cadence = 2.0 / 1440.0;
    constexpr double start = 2458733.0;
    constexpr double gapFrom = 2458739.6;
    constexpr double gapTo = 2458740.4;
    std::mt19937_64 random(20190911);
    std::normal_distribution<double> noise(0.0, 0.0015);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);

    qel::test::FitsSpec spec = qel::test::TessLightCurve();
    for (auto& column : spec.columns)
        column.values.clear();
    for (int i = 0; i < 9720; ++i) {
        const double bjd = start + i * cadence;
        if (bjd > gapFrom && bjd < gapTo)
            continue;
        const double flux = 9500.0 * (Flux(bjd) + noise(random));
        const double fate = uniform(random);
        spec.columns[0].values.push_back(bjd - 2457000.0);             // TIME
        spec.columns[1].values.push_back(flux * 1.02);                 // SAP_FLUX
        spec.columns[2].values.push_back(9500.0 * 0.0015);             // SAP_FLUX_ERR
        spec.columns[3].values.push_back(fate < 0.003 ? nan : flux);   // PDCSAP_FLUX
        spec.columns[4].values.push_back(fate > 0.99 ? 1024.0 : 0.0);  // QUALITY
    }
    if (!qel::test::WriteFits(argv[1], spec)) {
        std::fprintf(stderr, "write_eclipsing_fits: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
