// The period search: the table of period statistics, the grid of trial periods, and the search
// that evaluates a statistic over the grid on worker threads while the calling thread reports
// progress in order and may cancel.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/period_statistic.h"
#include "series/obs_series.h"
#include "settings/search_values.h"

namespace qel {

struct PeriodAlgorithm {
    PeriodStatistic statistic;
    const char* name;            // the text of the algorithm list
    const char* parameterLabel;  // the caption of the parameter field; nullptr when none
    PeriodKernelFactory makeKernel;
    // nullptr, or the refusal of a parameter the statistic cannot search with in reasonable
    // time and memory (None when it can).
    SearchFailure (*checkParameter)(std::string_view parameter);
};

// The algorithms in the order of the search dialog's list; "PerAlg" indexes it.
std::span<const PeriodAlgorithm> PeriodAlgorithms();

inline constexpr const char* kSearchCaption = "Busqueda de Periodo";

// The algorithm's name, followed by " (parameter)" when it takes a parameter; empty for an
// index outside the table.
std::string AlgorithmTitle(int algorithm, std::string_view parameter);

// Trial period i is start + i * step in double precision, from the single-precision settings:
// the grid starts at the first trial period and stops one step short of the end. A grid in
// frequency (inFrequency) has trial period i = 1 / (start - i * step), start being the highest
// frequency: uniform in frequency, the periods ascending.
struct TrialGrid {
    double start = 0.0;
    double step = 0.0;
    int count = 0;
    bool inFrequency = false;
    double Period(int i) const {
        return inFrequency ? 1.0 / (start - static_cast<double>(i) * step)
                           : start + static_cast<double>(i) * step;
    }
};
TrialGrid MakeTrialGrid(float start, float end, int count);

// The time the observations cover (latest less earliest time; 0 for fewer than two distinct
// times, or times that are not finite). A periodogram's peak is 1 / span wide in frequency.
double TimeSpan(std::span<const ObsPoint> observations);

// The grid set from the data: frequencies between those of the two period limits, spaced
// 1 / (oversampling * span), from the highest down so that the periods ascend; both limits
// included when the spacing divides their distance. Count 0 when span or oversampling is not
// above 0, or the limits are not above 0; count -1 when the count passes kMaxAutoTrials.
inline constexpr long long kMaxAutoTrials = 200000000;
TrialGrid MakeAutoGrid(float start, float end, double span, double oversampling);

// How a search tells its progress and learns of a cancellation. Every call comes from the thread
// that called SearchPeriods.
class SearchProgress {
  public:
    virtual ~SearchProgress() = default;
    virtual void Begin(const std::string& caption, const std::string& text, int steps) = 0;
    // Trial index is done (indices come in order from 0); true asks the search to stop.
    virtual bool Step(int index) = 0;
    virtual void End() = 0;
    // Polled between steps and while the search waits for trials under way: true stops it
    // after the last trial reported, as if that Step had answered true. For a stop asked for
    // from another thread, so that a long trial need not end first.
    virtual bool StopRequested() { return false; }
};

// A progress that shows nothing and never stops the search.
class NoSearchProgress : public SearchProgress {
  public:
    void Begin(const std::string&, const std::string&, int) override {}
    bool Step(int) override { return false; }
    void End() override {}
};

// The trial periods the request searches over these observations.
TrialGrid RequestGrid(std::span<const ObsPoint> observations, const SearchValues& request);

// Whether a grid resolves the peaks of a series: the widest step in frequency between
// neighbouring trials against half a peak's width (1 / (2 * span)). pointsNeeded: the trial
// periods a grid of the same kind and limits would need to resolve them; autoPoints: those of the
// grid set from the data at the default oversampling.
struct GridResolution {
    bool coarse = false;
    double span = 0.0;
    double widestStep = 0.0;  // cycles per day
    long long pointsNeeded = 0;
    long long autoPoints = 0;
};
GridResolution CheckGridResolution(std::span<const ObsPoint> observations,
                                   const SearchValues& request);

// Why a search cannot start, or None when it can: an unknown algorithm, fewer than one trial
// period, an empty series, a trial period of 0 or less, times or magnitudes that are not finite
// numbers, times too large for the trial periods, or a parameter the statistic refuses.
SearchFailure SearchRefusal(std::span<const ObsPoint> observations, const SearchValues& request);

struct SearchOutcome {
    std::string title;               // the algorithm title
    std::vector<GraphPoint> points;  // one per trial period; empty when the search did not run
    SearchFailure failure = SearchFailure::None;  // why the search did not run
    int cancelledAt = -1;  // the last computed trial after a cancellation, else -1
};

struct SearchOptions {
    int threads = 0;  // worker threads; 0: one per core; 1: everything on the calling thread
};

// Evaluates the request's statistic at every trial period. After a cancellation at trial c the
// later points keep their trial period and take the statistic of trial c. The numbers do not
// depend on the number of threads.
SearchOutcome SearchPeriods(std::span<const ObsPoint> observations, const SearchValues& request,
                            SearchProgress& progress, const SearchOptions& options = {});

// The same over trial periods given one by one (any order, any spacing), for callers that build
// their own grid: each statistic is the number the grid search gives for that trial period. The
// refusals are those of SearchRefusal, with NoTrialPeriods for an empty list and
// PeriodNotPositive for any trial period of 0 or less or not a finite number.
// Methods 6 and 7 over trial periods whose reciprocals are uniform in frequency go through the
// non-uniform FFT within the tolerance (as SearchValues::tolerance) of the exact sums.
SearchOutcome SearchPeriodsAt(std::span<const ObsPoint> observations, int algorithm,
                              const std::string& parameter, std::span<const double> periods,
                              SearchProgress& progress, const SearchOptions& options = {},
                              double tolerance = 1e-9);

}  // namespace qel
