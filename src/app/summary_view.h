// A plain window over a light-curve document that shows its title and number of points; it
// stands where the phase, periodogram and calculation-results windows will stand.
#pragma once

#include "platform/qt/doc_view.h"
#include "series/documents.h"

namespace qel {

class SummaryView : public View, public SeriesWriter {
    Q_OBJECT

  public:
    explicit SummaryView(CQelDoc& document);

    CQelDoc& Doc() const { return static_cast<CQelDoc&>(GetDocument()); }
    void OnUpdate(View* sender, int hint) override;
    bool WriteSeries(const std::string& path, UiServices& ui) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qel
