// The periodogram graph without a window: the first search, searching again with other
// settings, failures that keep the periodogram shown, and the range taken from the limits.
#include "graph/periodogram_graph.h"

#include <cmath>

#include <gtest/gtest.h>

#include "graph/graph_fixture.h"
#include "platform/scripted_ui.h"

namespace qel {
namespace {

struct PeriodogramFixture {
    explicit PeriodogramFixture(const SearchValues& request) {
        std::vector<std::pair<double, float>> obs;
        for (int i = 0; i < 60; ++i)
            obs.push_back({2450000.0 + i * 0.37, static_cast<float>(10.0 + std::sin(i * 1.1))});
        test::FillSeries(series, obs);
        graph.StyleToView(GraphStyle("Periodos"));
        graph.SetSeries(&series);
        graph.SetUi(&ui);
        graph.SetRequest(request);
        graph.InitialUpdate();
    }
    ObsSeries series;
    ScriptedUi ui;
    PeriodogramGraph graph;
};

TEST(PeriodogramGraph, TheFirstSearchFillsTheGridAndNamesTheAlgorithm) {
    PeriodogramFixture f({0.1f, 10.0f, 300, 0, "5,2"});
    EXPECT_EQ(f.graph.captionSuffix, "Poligonal Length");
    ASSERT_EQ(f.graph.pointCount, 300);
    const TrialGrid grid = MakeTrialGrid(0.1f, 10.0f, 300);
    EXPECT_EQ(f.graph.points[0].x, grid.Period(0));
    EXPECT_EQ(f.graph.points[299].x, grid.Period(299));
    EXPECT_EQ(f.graph.points[5].source, nullptr);
    EXPECT_TRUE(f.graph.sorted);
    EXPECT_EQ(f.graph.ObservationCount(), 60);
    EXPECT_TRUE(f.graph.Representable());
    EXPECT_TRUE(f.ui.messages.empty());
}

TEST(PeriodogramGraph, SearchingAgainTakesTheNewSettingsAndRange) {
    PeriodogramFixture f({0.1f, 10.0f, 300, 0, "5,2"});
    for (int points : {120, 800}) {
        f.graph.SearchAgain({0.5f, 2.0f, points, 1, "10"});
        EXPECT_EQ(f.graph.pointCount, points);
        EXPECT_EQ(f.graph.captionSuffix, "PDM (10)");
        EXPECT_EQ(f.graph.X.min, 0.5);
        EXPECT_EQ(f.graph.X.max, 2.0);
        EXPECT_EQ(f.graph.points[0].x, 0.5);
        EXPECT_EQ(f.graph.Request().points, points);
    }
    // The deletion of observations leaves the periodogram as it is.
    f.graph.SeriesChanged();
    EXPECT_EQ(f.graph.pointCount, 800);
}

TEST(PeriodogramGraph, ASearchThatCannotRunSaysWhyAndKeepsThePeriodogram) {
    PeriodogramFixture f({0.5f, 2.0f, 200, 4, ""});
    const std::vector<GraphPoint> before(f.graph.points.begin(), f.graph.points.end());
    for (const SearchValues& bad :
         {SearchValues{0.5f, 2.0f, 0, 4, ""}, SearchValues{0.0f, 2.0f, 100, 4, ""},
          SearchValues{0.5f, 2.0f, 100, 9, ""}}) {
        f.ui.messages.clear();
        f.graph.SearchAgain(bad);
        ASSERT_EQ(f.ui.messages.size(), 1u);
        EXPECT_EQ(f.ui.messages[0].icon, UiServices::Icon::Stop);
        EXPECT_FALSE(f.ui.messages[0].text.empty());
        EXPECT_EQ(f.graph.pointCount, 200);
        EXPECT_EQ(f.graph.points[17].y, before[17].y);
        EXPECT_EQ(f.graph.captionSuffix, "Periodogram (Scargle)");
        EXPECT_EQ(f.graph.Request().points, 200);
        EXPECT_EQ(f.graph.X.max, f.graph.X.dataMax);
    }
    // A first search that cannot run leaves nothing to draw.
    PeriodogramFixture empty({0.5f, 2.0f, 0, 0, ""});
    EXPECT_EQ(empty.graph.pointCount, 0);
    EXPECT_FALSE(empty.graph.Representable());
    EXPECT_EQ(empty.ui.messages.size(), 1u);
}

TEST(PeriodogramGraph, TheRangeFollowsTheShownLimitsInSinglePrecision) {
    PeriodogramFixture f({0.1f, 10.0f, 50, 0, ""});
    f.graph.SetLimits(1.1, 2.3, true);
    f.graph.TakeLimitsAsRange();
    EXPECT_EQ(f.graph.Request().start, 1.1f);
    EXPECT_EQ(f.graph.Request().end, 2.3f);
    EXPECT_EQ(f.graph.Request().points, 50);
}

}  // namespace
}  // namespace qel
