// CTMView, the light-curve window: the time-magnitude graph with the "TM" style, the commands
// that step through its nights, and the minima tool's threshold, search of every minimum,
// epoch and O-C diagram.
#pragma once

#include "graph/tm_graph.h"
#include "graph/ui/cgraf_view.h"

namespace qel {

inline constexpr const char* kLastNightMessage = "Esta es la ultima noche de la serie";
inline constexpr const char* kFirstNightMessage = "Esta es la primera noche de la serie";

class CTMView : public CGrafView {
    Q_OBJECT

  public:
    CTMView(CQelDoc& document, GraphHost& host);
    CQelDoc& Doc() const { return static_cast<CQelDoc&>(GetDocument()); }

    TmGraph& Graph() const { return static_cast<TmGraph&>(CGrafView::Graph()); }

    // Saving the document from this window writes the observations, not the window's points.
    bool WritesViewSeries() const override { return false; }

    // The commands of the nights tool.
    void OnMarkNight();
    void OnAdjustNight();
    void OnNextNight();
    void OnPreviousNight();

    // The commands of the minima tool.
    void OnMarkThreshold();
    void OnDeleteThreshold();
    void OnMinimumAll();
    void OnAssignEpoch();
    void OnOcDiagram();

  private:
    // The period last typed for an O-C, at all its digits; the document keeps it in single
    // precision, and while that is still the document's period the dialog shows this one.
    double ocPeriod_ = 0.0;
};

}  // namespace qel
