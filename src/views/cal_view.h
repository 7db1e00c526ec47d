// CCalView, the calculation-results window: a document's calculated series drawn with the
// "Calculo" style.
#pragma once

#include "graph/calc_graph.h"
#include "graph/ui/cgraf_view.h"

namespace qel {

class CCalView : public CGrafView {
    Q_OBJECT

  public:
    CCalView(CQelDoc& document, GraphHost& host);
    CQelDoc& Doc() const { return static_cast<CQelDoc&>(GetDocument()); }

    CalcGraph& Graph() const { return static_cast<CalcGraph&>(CGrafView::Graph()); }
};

}  // namespace qel
