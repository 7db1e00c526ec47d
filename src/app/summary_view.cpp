// The plain light-curve window.
#include "app/summary_view.h"

#include <QPainter>

#include "platform/cformat.h"
#include "series/textfile.h"

namespace qel {

SummaryView::SummaryView(CQelDoc& document) : View(document) {
    setMinimumSize(240, 120);
}

void SummaryView::OnUpdate(View* sender, int hint) {
    View::OnUpdate(sender, hint);
    if (ChildFrame* frame = Frame())
        frame->SetCaption(Doc().Title());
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
