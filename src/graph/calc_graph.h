// The calculation-results graph: a computed series handed over by its window, drawn instead
// of the document's observations.
#pragma once

#include <string>
#include <vector>

#include "graph/graph_core.h"

namespace qel {

class CalcGraph : public GraphCore {
  public:
    // `series` is the calculated series (empty when there is none) and `title` the caption
    // suffix, both the graph's own: every build draws the same series, whatever happens to
    // the document's observations.
    CalcGraph(std::vector<GraphPoint> series, std::string title);

    // The calculated series, or no points; the caption suffix is the calculation title.
    int BuildPoints() override;

  private:
    std::vector<GraphPoint> calculated_;
    std::string title_;
};

}  // namespace qel
