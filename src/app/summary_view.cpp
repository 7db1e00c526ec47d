// The plain light-curve window.
#include "app/summary_view.h"

#include <QPainter>

#include "platform/cformat.h"
#include "series/textfile.h"

namespace qel {

SummaryView::SummaryView(CQelDoc& document, bool timeMagnitude)
    : View(document), timeMagnitude_(timeMagnitude) {
    setMinimumSize(240, 120);
}

void SummaryView::OnInitialUpdate() {
    // A computed result's title is taken once, by the first window built after it.
    std::string& pending = Doc().Host().Pending().title;
    if (timeMagnitude_ && !pending.empty()) {
        captionSuffix_ = QString::fromStdString(pending);
        pending.clear();
    } else {
        captionSuffix_ = QString::fromStdString(Format("(%d puntos)", Doc().Series().Count()));
    }
    UpdateCaption();
    View::OnInitialUpdate();
}

void SummaryView::OnUpdate(View* sender, int hint) {
    View::OnUpdate(sender, hint);
    UpdateCaption();
}

void SummaryView::UpdateCaption() {
    if (ChildFrame* frame = Frame())
        frame->SetCaption(captionSuffix_.isEmpty()
                              ? Doc().Title()
                              : Doc().Title() + QStringLiteral(", ") + captionSuffix_);
}

bool SummaryView::WriteSeries(const std::string& path, UiServices& ui) {
    return WriteObservations(path, Doc().Series().Points(), ui);
}

void SummaryView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    painter.setPen(Qt::black);
    const QString text = Doc().Title() + QLatin1Char('\n') +
                         QString::fromStdString(Format("%d puntos", Doc().Series().Count()));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, text);
}

}  // namespace qel
