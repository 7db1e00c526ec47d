// CTMView, the light-curve window: magnitude against Julian day with the "TM" style, its
// nights and the commands that step through them.
#pragma once

#include <vector>

#include "graph/ui/cgraf_view.h"

namespace qel {

inline constexpr const char* kLastNightMessage = "Esta es la ultima noche de la serie";
inline constexpr const char* kFirstNightMessage = "Esta es la primera noche de la serie";

class CTMView : public CGrafView {
    Q_OBJECT

  public:
    CTMView(CQelDoc& document, GraphHost& host);
    ~CTMView() override;

    int BuildPoints() override;
    void AfterBuildPoints() override;
    void SaveStyle() override;
    bool WritesViewSeries() const override { return false; }
    void OnUpdate(View* sender, int hint) override;

    const std::vector<Night>& Nights() const { return nights_; }
    // The night shown at present, or -1.
    int CurrentNight() const { return currentNight_; }

    // The commands of the nights tool.
    void OnMarkNight();
    void OnAdjustNight();
    void OnNextNight();
    void OnPreviousNight();

  private:
    // Shows the night for time x; false (nothing changed) when there is none near enough.
    bool SelectNightFor(double x);
    void ShowNight(int index);

    std::vector<Night> nights_;
    int currentNight_ = -1;
};

}  // namespace qel
