// The plain values a light-curve document keeps beside its observations, and the series a
// computation hands to the next new document: copied freely, without Qt.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "series/obs_series.h"
#include "series/time_system.h"
#include "settings/settings.h"

namespace qel {

// The series a computation hands to the next new light-curve document.
struct PendingResult {
    std::vector<GraphPoint> points;  // only x and y are used
    int count = 0;                   // valid points; 0 = nothing pending
    std::string title;               // caption of the result's graph; may be empty
    // The system of the result's times, written as its "# TIME:" line when known.
    TimeSystem times = TimeSystem::Unknown;

    bool Empty() const { return count <= 0 || points.empty(); }
    // Releases the previous points first.
    void Fill(std::vector<GraphPoint> result, TimeSystem system = TimeSystem::Unknown) {
        points = std::move(result);
        count = static_cast<int>(points.size());
        times = system;
    }
    void ReleasePoints() {
        points.clear();
        points.shrink_to_fit();
        count = 0;
    }
};

// A linear ephemeris: the origin (epoch) and period that fold the curve, and the step by which
// the phase window changes the period.
struct Ephemeris {
    double origin = 0.0;
    float period = 0.0f;
    float increment = 0.001f;
};

// The five values of a period search.
struct PeriodSearchParams {
    float start = 0.1f;
    float end = 10.0f;
    int points = 300;
    int method = 0;
    std::string parameters = "5,2";
};

// The period search every new document starts from: the one last confirmed in any document.
inline PeriodSearchParams PeriodSearchFromSettings(const Settings& s) {
    return {s.perIni, s.perFin, s.perPuntos, s.perAlg, s.perPar};
}

inline void StorePeriodSearch(Settings& s, const PeriodSearchParams& p) {
    s.perIni = p.start;
    s.perFin = p.end;
    s.perPuntos = p.points;
    s.perAlg = p.method;
    s.perPar = p.parameters;
}

}  // namespace qel
