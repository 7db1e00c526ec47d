// A plain window over a light-curve document that shows its title and number of points; it
// stands where the graph windows will stand.
#pragma once

#include <QString>

#include "platform/qt/doc_view.h"
#include "series/documents.h"

namespace qel {

class SummaryView : public View, public SeriesWriter {
    Q_OBJECT

  public:
    // timeMagnitude: it stands for the time-magnitude window, which saves the observations.
    SummaryView(CQelDoc& document, bool timeMagnitude);

    CQelDoc& Doc() const { return static_cast<CQelDoc&>(GetDocument()); }
    void OnInitialUpdate() override;
    void OnUpdate(View* sender, int hint) override;
    bool WritesViewSeries() const override { return !timeMagnitude_; }
    bool WriteSeries(const std::string& path, UiServices& ui) override;
    const QString& CaptionSuffix() const { return captionSuffix_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void UpdateCaption();
    bool timeMagnitude_;
    QString captionSuffix_;
};

}  // namespace qel
