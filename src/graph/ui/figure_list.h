// The drop-down list in which the style dialogs show the six point figures, drawn by the
// graph engine's own figure routine.
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

namespace qel {

class FigureListDelegate : public QStyledItemDelegate {
  public:
    static constexpr int kItemHeight = 20;
    static constexpr int kFigureSize = 13;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Paints one item: white, the figure centred in the rectangle shrunk by 2 on each side, and
// the focus frame over the whole item when it has the focus.
void DrawFigureItem(QPainter& painter, const QRect& item, int figure, bool focus);

class FigureList : public QComboBox {
    Q_OBJECT

  public:
    explicit FigureList(QWidget* parent = nullptr);
    // Empties the list and puts in the figures 0 to 5; the index of an item is its figure.
    void Fill();
    int Figure() const { return currentIndex(); }
    void SetFigure(int figure) { setCurrentIndex(figure); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qel
