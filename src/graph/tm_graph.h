// The time-magnitude graph: every observation, magnitude against Julian day, split into nights
// that can be shown one at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/minima_search.h"
#include "graph/graph_core.h"

namespace qel {

struct Settings;

class TmGraph : public GraphCore {
  public:
    // The night gap is read from `settings` at every rebuild. `pendingTitle`, when given, is
    // the title of a computed result waiting for its window: the first graph built after it
    // is set shows it in its caption and empties it. Neither is owned.
    explicit TmGraph(const Settings& settings, std::string* pendingTitle = nullptr);

    // The base points, then the caption suffix.
    int BuildPoints() override;
    // The nights of the points, made the series' night list.
    void AfterBuildPoints() override;
    // The caption follows the new number of points.
    void SeriesChanged() override;

    const std::vector<Night>& Nights() const { return *nights_; }
    // The night shown at present, or -1.
    int CurrentNight() const { return currentNight_; }

    // Shows the night for time x; false (nothing changed) when there is none near enough.
    bool SelectNightFor(double x);
    // Shows the night nearest the mark marker, recording the limits it replaces in the place
    // of the newest history entry.
    void AdjustNight();
    enum class Step { Moved, PastTheEnd, NoNight };
    Step NextNight();
    Step PreviousNight();

    // The minima threshold: at most one, drawn among the threshold lines; its level, or none.
    std::optional<float> Threshold() const;
    // A new threshold takes the place of the one there was.
    void MarkThreshold(float level);
    void ClearThreshold();

  private:
    void ShowNight(int index);

    const Settings& settings_;
    std::string* pendingTitle_;
    // Shared with the series, which only watches it, so that the series never reads a list
    // this graph has dropped.
    std::shared_ptr<const std::vector<Night>> nights_;
    int currentNight_ = -1;
    int threshold_ = -1;  // the threshold's place among the threshold lines' records, or -1
};

}  // namespace qel
