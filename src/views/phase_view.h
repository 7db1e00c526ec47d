// CFaseView, the phase-diagram window: every observation of a light curve at its phase under
// the window's own ephemeris, tuned with the arrow keys, the ephemeris dialog and a marked
// phase taken as the new origin. It is drawn with the "Fases" style.
#pragma once

#include "graph/phase_graph.h"
#include "graph/ui/cgraf_view.h"

namespace qel {

class CFaseView : public CGrafView {
    Q_OBJECT

  public:
    CFaseView(CQelDoc& document, GraphHost& host);
    CQelDoc& Doc() const { return static_cast<CQelDoc&>(GetDocument()); }

    PhaseGraph& Graph() const { return static_cast<PhaseGraph&>(CGrafView::Graph()); }

    // Saving from this window writes its (phase, magnitude) pairs in the order of the fold.
    bool WriteSeries(const std::string& path, UiServices& ui) override;

    // "Diagrama &Fases": the ephemeris dialog on the window's own ephemeris.
    void OnEphemeris();

  protected:
    // Left and Right change the period, Up and Down the increment.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Refuse(PhasePeriodFailure failure);
};

}  // namespace qel
