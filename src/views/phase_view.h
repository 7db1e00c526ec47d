// CFaseView, the phase-diagram window: every observation of a light curve at its phase under
// the window's own ephemeris, tuned with the arrow keys, the ephemeris dialog and a marked
// phase taken as the new origin. It is drawn with the "Fases" style.
#pragma once

#include <functional>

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

    // A large series is folded behind the progress dialog before the graph builds its points:
    // when the window opens and when the series changed or was sorted.
    void OnInitialUpdate() override;
    void OnUpdate(View* sender, int hint) override;

  protected:
    // Left and Right change the period, Up and Down the increment.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Refuse(PhasePeriodFailure failure);
    // The work behind the progress dialog, its bar and Cancel as the work's control; false
    // when it was stopped.
    bool RunApart(const std::function<void(JobControl&)>& work);
    // The fold of a large series handed to the graph; a stopped one closes the window.
    void FoldApart();
};

}  // namespace qel
