// Tests of the period search: table, grid, progress and cancellation, threads, refusals and the
// known periods of real light curves.
#include "analysis/period_search.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/phase_statistics.h"
#include "light_curves.h"
#include "support/test_support.h"

namespace qel {
namespace {

// Records the calls and asks to stop at a chosen trial; every call must come from the thread
// that made it.
class RecordingProgress : public SearchProgress {
  public:
    explicit RecordingProgress(int cancelAt = -1) : cancelAt_(cancelAt) {}
    void Begin(const std::string& c, const std::string& t, int n) override {
        EXPECT_EQ(std::this_thread::get_id(), owner_);
        ++begins;
        caption = c;
        text = t;
        stepsAnnounced = n;
    }
    bool Step(int index) override {
        EXPECT_EQ(std::this_thread::get_id(), owner_);
        EXPECT_EQ(begins, 1);
        steps.push_back(index);
        return index == cancelAt_;
    }
    void End() override {
        EXPECT_EQ(std::this_thread::get_id(), owner_);
        ++ends;
    }

    int begins = 0;
    int ends = 0;
    std::string caption;
    std::string text;
    int stepsAnnounced = 0;
    std::vector<int> steps;

  private:
    int cancelAt_;
    std::thread::id owner_ = std::this_thread::get_id();
};

std::vector<int> Iota(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

std::vector<ObsPoint> SmallSeries() {
    std::vector<ObsPoint> s;
    for (int i = 0; i < 40; ++i)
        s.push_back({2450000.0 + i * 0.731, static_cast<float>(12.0 + std::sin(i * 1.3)), 0});
    return s;
}

TEST(PeriodAlgorithmTest, TableAndTitles) {
    const auto table = PeriodAlgorithms();
    const char* const names[] = {"Poligonal Length",          "PDM",
                                 "Periodogram (Jurkewich)",   "Periodogram (Bloomfield)",
                                 "Periodogram (Scargle)",     "Periodogram (Hartley)",
                                 "Lomb–Scargle generalizado", "Lomb–Scargle (doble)"};
    ASSERT_EQ(table.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_STREQ(table[i].name, names[i]);
        if (i == 1)
            EXPECT_STREQ(table[i].parameterLabel, "Bins");
        else
            EXPECT_EQ(table[i].parameterLabel, nullptr) << i;
    }
    EXPECT_EQ(AlgorithmTitle(0, "5,2"), "Poligonal Length");
    EXPECT_EQ(AlgorithmTitle(1, "5,2"), "PDM (5,2)");
    EXPECT_EQ(AlgorithmTitle(1, ""), "PDM ()");
    EXPECT_EQ(AlgorithmTitle(4, "5,2"), "Periodogram (Scargle)");
    EXPECT_EQ(AlgorithmTitle(-1, "5,2"), "");
    EXPECT_EQ(AlgorithmTitle(static_cast<int>(table.size()), "5,2"), "");
}

TEST(TrialGridTest, LinearGridStopsOneStepShortOfTheEnd) {
    struct Case {
        float from;
        float to;
        int n;
    };
    for (const Case c : {Case{0.1f, 10.0f, 300}, Case{0.25f, 0.75f, 1}, Case{8.0f, 2.0f, 7}}) {
        RecordingProgress progress;
        const SearchOutcome r =
            SearchPeriods(SmallSeries(), {c.from, c.to, c.n, 0, "5,2"}, progress);
        ASSERT_EQ(r.failure, SearchFailure::None);
        ASSERT_EQ(r.points.size(), static_cast<size_t>(c.n));
        const double step = (static_cast<double>(c.to) - static_cast<double>(c.from)) / c.n;
        for (int i = 0; i < c.n; ++i)
            EXPECT_EQ(r.points[i].x, static_cast<double>(c.from) + i * step) << i;
        EXPECT_EQ(r.points.front().x, static_cast<double>(c.from));
        EXPECT_TRUE(test::Near(r.points.back().x, c.to - step, 1e-12));
    }
    const TrialGrid defaults = MakeTrialGrid(0.1f, 10.0f, 300);
    EXPECT_TRUE(test::Near(defaults.Period(1), 0.133, 1e-8));
    EXPECT_TRUE(test::Near(defaults.Period(299), 9.967, 1e-8));
}

// The grid set from the data: uniform in frequency, 1/(oversampling x span) apart, from the
// shortest period's frequency down to the longest's, the periods ascending; the manual grid is
// called coarse exactly when its widest frequency step passes half a peak.
TEST(TrialGridTest, TheAutomaticGridIsUniformInFrequency) {
    std::vector<ObsPoint> series = {{100.0, 1.0f, 0}, {110.0, 2.0f, 0}, {140.0, 1.5f, 0}};
    const double span = 40.0;
    EXPECT_EQ(TimeSpan(series), span);
    SearchValues request{0.5f, 2.0f, 10, 4, ""};
    request.autoGrid = true;
    const TrialGrid grid = RequestGrid(series, request);
    ASSERT_TRUE(grid.inFrequency);
    // From 2 c/d down to 0.5 c/d in steps of 1/200: 301 frequencies, both ends included.
    ASSERT_EQ(grid.count, 301);
    EXPECT_EQ(grid.step, 1.0 / 200.0);
    EXPECT_EQ(grid.Period(0), 0.5);
    EXPECT_TRUE(test::Near(grid.Period(300), 2.0, 1e-12));
    for (int i = 1; i < grid.count; ++i)
        ASSERT_GT(grid.Period(i), grid.Period(i - 1));
    RecordingProgress progress;
    const SearchOutcome r = SearchPeriods(series, request, progress);
    ASSERT_EQ(r.failure, SearchFailure::None);
    ASSERT_EQ(r.points.size(), 301u);
    EXPECT_EQ(r.points[7].x, grid.Period(7));
    EXPECT_FALSE(CheckGridResolution(series, request).coarse);

    // The limits in either order give the same grid; a smaller oversampling a coarser one.
    SearchValues swapped = request;
    std::swap(swapped.start, swapped.end);
    EXPECT_EQ(RequestGrid(series, swapped).count, 301);
    request.oversampling = 1.0;
    EXPECT_EQ(RequestGrid(series, request).count, 61);

    const struct {
        int points;
        bool coarse;
    } manual[] = {{10, true}, {400, true}, {480, false}};
    for (const auto& c : manual) {
        SearchValues m{0.5f, 2.0f, c.points, 4, ""};
        const GridResolution g = CheckGridResolution(series, m);
        EXPECT_EQ(g.coarse, c.coarse) << c.points;
        // 1.5 d over 1/(2 x 40) c/d at 0.5 d needs 1.5 x 80 / 0.25 = 480 trials; the automatic
        // grid at the default oversampling has 301.
        EXPECT_EQ(g.pointsNeeded, 480);
        EXPECT_EQ(g.autoPoints, 301);
        if (c.coarse) {
            m.points = static_cast<int>(g.pointsNeeded);
            EXPECT_FALSE(CheckGridResolution(series, m).coarse) << c.points;
        }
    }

    const struct {
        std::vector<ObsPoint> points;
        double oversampling;
        float from;
        SearchFailure failure;
    } refused[] = {
        {series, 0.0, 0.5f, SearchFailure::OversamplingNotPositive},
        {series, -1.0, 0.5f, SearchFailure::OversamplingNotPositive},
        {series, 5.0, 0.0f, SearchFailure::PeriodNotPositive},
        {{{5.0, 1.0f, 0}, {5.0, 2.0f, 0}}, 5.0, 0.5f, SearchFailure::NoTimeSpan},
        {series, 1e9, 1e-6f, SearchFailure::TooManyTrials},
    };
    for (const auto& c : refused) {
        SearchValues bad{c.from, 2.0f, 10, 4, ""};
        bad.autoGrid = true;
        bad.oversampling = c.oversampling;
        EXPECT_EQ(SearchRefusal(c.points, bad), c.failure) << c.oversampling << " " << c.from;
    }
}

TEST(SearchPeriodsTest, ReportsEveryTrialInOrderAndStoresTheStatistic) {
    const auto series = SmallSeries();
    for (int algorithm = 0; algorithm < 8; ++algorithm) {
        RecordingProgress progress;
        const SearchOutcome r = SearchPeriods(series, {0.5f, 3.0f, 50, algorithm, "5,2"}, progress);
        ASSERT_EQ(r.failure, SearchFailure::None);
        EXPECT_EQ(r.title, AlgorithmTitle(algorithm, "5,2"));
        EXPECT_EQ(progress.begins, 1);
        EXPECT_EQ(progress.ends, 1);
        EXPECT_EQ(progress.caption, "Busqueda de Periodo");
        EXPECT_EQ(progress.text, r.title);
        EXPECT_EQ(progress.stepsAnnounced, 50);
        EXPECT_EQ(progress.steps, Iota(50));
        EXPECT_EQ(r.cancelledAt, -1);
        const PeriodStatistic statistic = PeriodAlgorithms()[algorithm].statistic;
        // The Bloomfield and Scargle kernels have sines and cosines of their own.
        const bool exact = algorithm != 3 && algorithm != 4;
        for (const GraphPoint& p : r.points) {
            EXPECT_EQ(p.source, nullptr);
            EXPECT_EQ(p.colour, 0);
            const float expected = statistic(p.x, series, "5,2");
            if (exact)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(expected))
                    << r.title << " at " << p.x;
            else
                EXPECT_TRUE(test::NearRel(p.y, expected, 1e-6)) << r.title << " at " << p.x;
        }
    }
}

TEST(SearchPeriodsTest, ThreadsGiveTheSequentialBits) {
    const auto series = test::ReadLightCurve("deltacep_visual.djm");
    for (int algorithm = 0; algorithm < 8; ++algorithm) {
        const SearchValues request{1.0f, 20.0f, 1000, algorithm, "5,2"};
        RecordingProgress one;
        const SearchOutcome sequential = SearchPeriods(series, request, one, {.threads = 1});
        for (int threads : {2, 5, 0}) {
            RecordingProgress progress;
            const SearchOutcome r = SearchPeriods(series, request, progress, {.threads = threads});
            ASSERT_EQ(r.points.size(), sequential.points.size());
            EXPECT_EQ(progress.steps, Iota(1000));
            EXPECT_EQ(progress.ends, 1);
            for (size_t i = 0; i < r.points.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(r.points[i].y),
                          std::bit_cast<std::uint32_t>(sequential.points[i].y))
                    << "algorithm " << algorithm << " threads " << threads << " trial " << i;
        }
    }
}

TEST(SearchPeriodsTest, CancellationRunsFlatFromTheLastComputedTrial) {
    const auto series = test::ReadLightCurve("deltacep_visual.djm");
    const int n = 400;
    const SearchValues request{2.0f, 9.0f, n, 1, "5,2"};
    RecordingProgress full;
    const SearchOutcome complete = SearchPeriods(series, request, full);
    for (int threads : {1, 4}) {
        for (int cancel : {0, 17, 203, n - 1}) {
            RecordingProgress progress(cancel);
            const SearchOutcome r = SearchPeriods(series, request, progress, {.threads = threads});
            ASSERT_EQ(r.points.size(), static_cast<size_t>(n));
            EXPECT_EQ(progress.steps, Iota(cancel + 1));
            EXPECT_EQ(progress.ends, 1);
            EXPECT_EQ(r.cancelledAt, cancel == n - 1 ? -1 : cancel);
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(r.points[i].x, complete.points[i].x);
                EXPECT_EQ(r.points[i].y, complete.points[std::min(i, cancel)].y)
                    << "threads " << threads << " cancel " << cancel << " trial " << i;
            }
        }
    }
}

// A stop asked for from elsewhere (the progress dialog's thread) ends the search after the
// trials already reported, without waiting for a Step to answer it.
TEST(SearchPeriodsTest, AStopRequestedElsewhereEndsAfterTheLastReportedTrial) {
    const auto series = test::ReadLightCurve("deltacep_visual.djm");
    const int n = 3000;
    const SearchValues request{2.0f, 9.0f, n, 1, "5,2"};
    RecordingProgress full;
    const SearchOutcome complete = SearchPeriods(series, request, full);
    class StopAfter : public RecordingProgress {
      public:
        bool StopRequested() override { return !steps.empty(); }
    };
    for (int threads : {1, 4}) {
        StopAfter progress;
        const SearchOutcome r = SearchPeriods(series, request, progress, {.threads = threads});
        ASSERT_EQ(r.points.size(), static_cast<size_t>(n));
        const int c = r.cancelledAt;
        ASSERT_GE(c, 0) << threads;
        ASSERT_LT(c, n - 1);
        EXPECT_EQ(progress.steps, Iota(c + 1));
        EXPECT_EQ(progress.ends, 1);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(r.points[i].y, complete.points[std::min(i, c)].y) << threads << " " << i;
    }
}

TEST(SearchPeriodsTest, RefusesWhatCannotBeSearchedBeforeStarting) {
    const auto good = SmallSeries();
    auto nanTime = good;
    nanTime[3].time = std::numeric_limits<double>::quiet_NaN();
    auto infMagnitude = good;
    infMagnitude[5].magnitude = std::numeric_limits<float>::infinity();
    auto huge = good;
    huge[0].time = 1.0e300;
    struct Case {
        const char* what;
        std::vector<ObsPoint> points;
        SearchValues request;
        SearchFailure failure;
    };
    const Case cases[] = {
        {"no trial periods", good, {0.1f, 10.0f, 0, 0, "5,2"}, SearchFailure::NoTrialPeriods},
        {"negative count", good, {0.1f, 10.0f, -300, 1, "5,2"}, SearchFailure::NoTrialPeriods},
        {"period 0 first", good, {0.0f, 10.0f, 300, 0, "5,2"}, SearchFailure::PeriodNotPositive},
        {"negative first", good, {-1.0f, 5.0f, 300, 1, "5,2"}, SearchFailure::PeriodNotPositive},
        {"descending to 0", good, {1.0f, -1.0f, 2, 0, "5,2"}, SearchFailure::PeriodNotPositive},
        {"not a number",
         good,
         {std::numeric_limits<float>::quiet_NaN(), 1.0f, 10, 0, ""},
         SearchFailure::PeriodNotPositive},
        {"infinite end",
         good,
         {1.0f, std::numeric_limits<float>::infinity(), 10, 0, ""},
         SearchFailure::PeriodNotPositive},
        {"empty series", {}, {0.1f, 10.0f, 300, 0, "5,2"}, SearchFailure::EmptySeries},
        {"one observation",
         {{2450000.1, 10.1f, 0}},
         {0.1f, 10.0f, 300, 4, ""},
         SearchFailure::OneInstant},
        {"all at one time",
         {{2450000.1, 10.1f, 0}, {2450000.1, 10.4f, 0}, {2450000.1, 10.2f, 0}},
         {0.1f, 10.0f, 300, 1, "5,2"},
         SearchFailure::OneInstant},
        {"time not a number", nanTime, {0.1f, 10.0f, 300, 0, "5,2"}, SearchFailure::NotFinite},
        {"infinite magnitude",
         infMagnitude,
         {0.1f, 10.0f, 300, 1, "5,2"},
         SearchFailure::NotFinite},
        {"time over period overflows",
         huge,
         {1e-10f, 1.0f, 30, 1, "5,2"},
         SearchFailure::TimesTooLarge},
        {"unknown algorithm", good, {0.1f, 10.0f, 300, 99, "5,2"}, SearchFailure::UnknownAlgorithm},
        {"negative algorithm",
         good,
         {0.1f, 10.0f, 300, -1, "5,2"},
         SearchFailure::UnknownAlgorithm},
        {"too many bins", good, {0.1f, 10.0f, 300, 1, "2000000"}, SearchFailure::PdmTooManyBins},
    };
    for (const Case& c : cases) {
        RecordingProgress progress;
        const SearchOutcome r = SearchPeriods(c.points, c.request, progress);
        EXPECT_EQ(r.failure, c.failure) << c.what;
        EXPECT_EQ(SearchRefusal(c.points, c.request), c.failure) << c.what;
        EXPECT_TRUE(r.points.empty()) << c.what;
        EXPECT_EQ(progress.begins, 0) << c.what;
        EXPECT_EQ(progress.ends, 0) << c.what;
    }
    // A single trial period of an ascending grid from a positive start is fine, as is a
    // descending grid that stays positive.
    EXPECT_EQ(SearchRefusal(good, {0.5f, -100.0f, 1, 0, ""}), SearchFailure::None);
    EXPECT_EQ(SearchRefusal(good, {9.0f, 1.0f, 300, 0, ""}), SearchFailure::None);
}

// The known period is the deepest minimum on a grid fine enough to resolve its peak. The
// tolerances are a fraction of P^2 / T, the width of the peak for a series T days long.
TEST(SearchPeriodsTest, KnownPeriodsAreTheDeepestMinimaOfRealCurves) {
    struct Case {
        const char* file;
        int algorithm;
        const char* parameter;
        float from;
        float to;
        int points;
        double period;
        double tolerance;
    };
    const Case cases[] = {
        // Sparse RR Lyrae stars over 9 years (RRab, RRc). The default 5 bins of PDM prefer the
        // one-day alias of the nearly sinusoidal RRc; 10 plain bins find its period.
        {"rrlyrae_s82_1729301_g.djm", 0, "", 0.4f, 0.7f, 150000, 0.513424783059, 3e-6},
        {"rrlyrae_s82_1729301_r.djm", 0, "", 0.4f, 0.7f, 150000, 0.513424783059, 3e-6},
        {"rrlyrae_s82_1729301_g.djm", 1, "5,2", 0.4f, 0.7f, 150000, 0.513424783059, 1.2e-5},
        {"rrlyrae_s82_1729301_r.djm", 1, "5,2", 0.4f, 0.7f, 150000, 0.513424783059, 1.2e-5},
        {"rrlyrae_s82_3292721_g.djm", 0, "", 0.25f, 0.45f, 100000, 0.331314006297, 3e-6},
        {"rrlyrae_s82_3292721_r.djm", 0, "", 0.25f, 0.45f, 100000, 0.331314006297, 3e-6},
        {"rrlyrae_s82_3292721_g.djm", 1, "10", 0.25f, 0.45f, 100000, 0.331314006297, 5e-6},
        {"rrlyrae_s82_3292721_r.djm", 1, "10", 0.25f, 0.45f, 100000, 0.331314006297, 5e-6},
        // Cepheids from visual estimates: a wide coarse grid over 1000 days of delta Cep, a
        // narrow one over the 95 years of eta Aql.
        {"deltacep_visual.djm", 0, "", 1.0f, 20.0f, 19000, 5.366341, 3e-3},
        {"deltacep_visual.djm", 1, "5,2", 1.0f, 20.0f, 19000, 5.366341, 3e-3},
        {"etaaql_visual.djm", 0, "", 7.1f, 7.25f, 3000, 7.176641, 3e-4},
        {"etaaql_visual.djm", 1, "5,2", 7.1f, 7.25f, 3000, 7.176641, 3e-4},
    };
    for (const Case& c : cases) {
        const auto series = test::ReadLightCurve(c.file);
        RecordingProgress progress;
        const SearchOutcome r =
            SearchPeriods(series, {c.from, c.to, c.points, c.algorithm, c.parameter}, progress);
        ASSERT_EQ(r.failure, SearchFailure::None) << c.file;
        size_t deepest = 0;
        for (size_t i = 1; i < r.points.size(); ++i)
            if (r.points[i].y < r.points[deepest].y)
                deepest = i;
        EXPECT_TRUE(test::Near(r.points[deepest].x, c.period, c.tolerance))
            << c.file << " " << r.title;
    }
}

}  // namespace
}  // namespace qel
