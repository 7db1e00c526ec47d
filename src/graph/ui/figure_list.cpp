// The figure list of the style dialogs.
#include "graph/ui/figure_list.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "graph/graph_core.h"
#include "platform/qt/qt_canvas.h"

namespace qel {

void DrawFigureItem(QPainter& painter, const QRect& item, int figure, bool focus) {
    QtCanvas canvas(painter, false);
    const PageRect r{item.left(), item.top(), item.right() + 1, item.bottom() + 1};
    canvas.FillRect(r, Brush::StockWhite());
    const PageRect inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    const int cx = (inner.left + inner.right) / 2;
    const int cy = (inner.top + inner.bottom) / 2;
    const Pen pen = canvas.SelectPen(Pen::StockBlack());
    const Brush brush =
        figure == 0 ? canvas.SelectBrush(Brush::StockBlack()) : canvas.CurrentBrush();
    DrawFigure(canvas, cx, cy, FigureListDelegate::kFigureSize, figure);
    canvas.SelectBrush(brush);
    canvas.SelectPen(pen);
    if (focus)
        canvas.DrawFocusRect(r);
}

void FigureListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const int figure = index.data(Qt::UserRole).toInt();
    DrawFigureItem(*painter, option.rect, figure, option.state & QStyle::State_HasFocus);
}

QSize FigureListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
}

FigureList::FigureList(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new FigureListDelegate(this));
    Fill();
}

void FigureList::Fill() {
    clear();
    for (int figure = 0; figure <= 5; ++figure)
        addItem(QString(), figure);
}

void FigureList::paintEvent(QPaintEvent*) {
    // The closed list shows the chosen figure in the frame of a combo box.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        DrawFigureItem(painter, field, currentIndex(), hasFocus());
}

}  // namespace qel
