// CMultView, the overlay window: the points of several graph windows on common axes, each as
// a curve of its own aspect, drawn with the "Multiple" style.
#pragma once

#include <vector>

#include "graph/overlay_graph.h"
#include "graph/ui/cgraf_view.h"
#include "views/overlay_doc.h"

namespace qel {

class CMultView : public CGrafView {
    Q_OBJECT

  public:
    CMultView(CQelDMult& document, GraphHost& host);

    OverlayGraph& Graph() const { return static_cast<OverlayGraph&>(CGrafView::Graph()); }

    // Copies the listed windows' points into curves and lets the document forget the windows.
    void OnInitialUpdate() override;

    // "As&pecto Superposición".
    void OnAspect();
};

}  // namespace qel
