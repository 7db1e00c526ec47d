// A long list of times of minimum of an Algol with X Tri's period: 122 minima over 7800 cycles,
// the early ones visual (errors of a few thousandths of a day), the later ones CCD (a few
// ten-thousandths), some of them secondaries at half cycles, each scattered by its own error
// about a known linear ephemeris with a seeded generator.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cformat.h"

namespace qel::test {

struct ListedMinimum {
    double cycle = 0.0;  // whole for primaries, half for secondaries
    double time = 0.0;
    double error = 0.0;
};

struct LongMinimaList {
    double epoch = 2442502.7362;
    double period = 0.971535;
    std::vector<ListedMinimum> minima;
    // The minima file: "time error" lines, every digit of each.
    std::string File(const std::string& header = "") const {
        std::string text = header;
        for (const ListedMinimum& m : minima)
            text += Format("%.10f %.6f\n", m.time, m.error);
        return text;
    }
};

inline LongMinimaList XTriLikeMinima() {
    LongMinimaList list;
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    const auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    };
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 122; ++i) {
        const bool ccd = i >= 50;
        double cycle = std::floor(i * (7800.0 / 121.0));
        if (i % 9 == 4)
            cycle += 0.5;
        const double error = ccd ? 0.0001 + 0.0003 * uniform() : 0.002 + 0.003 * uniform();
        const double gauss = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * pi * uniform());
        list.minima.push_back({cycle, list.epoch + cycle * list.period + error * gauss,
                               std::round(error * 1e6) / 1e6});
    }
    return list;
}

}  // namespace qel::test
