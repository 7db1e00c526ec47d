// The style sheet "Formato <name>": a graph style edited on four pages, General, Eje X, Eje Y
// and Títulos. Each page works on its own copy of the style's fields; the style changes only
// after OK.
#pragma once

#include <QDialog>
#include <QWidget>

#include "graph/graph_style.h"
#include "platform/qt/data_exchange.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qel {

class FigureList;
class QtUi;

// One page: its values are shown when it is first shown and read back when it is left or the
// sheet is confirmed; a page never shown keeps its copy as it was.
class StylePage : public QWidget {
    Q_OBJECT

  public:
    StylePage(UiServices& ui, const GraphStyle& style, QWidget* parent);
    // Shows the copy, the first time only (and sets up what depends on it).
    void EnsureShown();
    bool WasShown() const { return shown_; }
    // Reads the controls into the copy; false, with the refusal shown, when a field is not a
    // number.
    bool Read();
    const GraphStyle& Copy() const { return copy_; }

  protected:
    virtual void DoDataExchange(DataExchange& dx) = 0;
    virtual void OnFirstShow() {}
    UiServices& ui_;
    GraphStyle copy_;

  private:
    bool shown_ = false;
};

class GeneralStylePage : public StylePage {
    Q_OBJECT

  public:
    GeneralStylePage(UiServices& ui, const GraphStyle& style, QWidget* parent);
    // Back into the style: the fields of this page only.
    void StoreInto(GraphStyle& style) const;

  protected:
    void DoDataExchange(DataExchange& dx) override;
    void OnFirstShow() override;

  private:
    QLineEdit* tamX_;
    QLineEdit* tamY_;
    QLineEdit* tamEjes_;
    QLineEdit* tamPunto_;
    FigureList* figures_;
    QCheckBox* nights_;
    QCheckBox* inverted_;
    QCheckBox* errorBars_;
    QCheckBox* curve_;
};

class AxisStylePage : public StylePage {
    Q_OBJECT

  public:
    enum class Axis { X, Y };
    AxisStylePage(UiServices& ui, const GraphStyle& style, Axis axis, QWidget* parent);
    void StoreInto(GraphStyle& style) const;

  protected:
    void DoDataExchange(DataExchange& dx) override;
    void OnFirstShow() override;

  private:
    // The limits only while the scale is not automatic; the number of divisions or their
    // interval, as "Fijar núm. divisiones" says.
    void UpdateEnabling();

    Axis axis_;
    QLineEdit* ticks_;
    QLineEdit* decimals_;
    QCheckBox* byNumber_;
    QLabel* numberLabel_;
    QLineEdit* number_;
    QLabel* intervalLabel_;
    QLineEdit* interval_;
    QCheckBox* differences_;
    QCheckBox* automatic_;
    QLabel* minLabel_;
    QLineEdit* min_;
    QLabel* maxLabel_;
    QLineEdit* max_;
};

class TitlesStylePage : public StylePage {
    Q_OBJECT

  public:
    TitlesStylePage(UiServices& ui, const GraphStyle& style, QWidget* parent);
    void StoreInto(GraphStyle& style) const;

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    // The font chooser on one of the page's fonts; its OK replaces that font.
    void ChooseFont(FontSpec& font);

    QLineEdit* title_;
    QLineEdit* titleX_;
    QLineEdit* titleY_;
};

class StyleSheet : public QDialog {
    Q_OBJECT

  public:
    StyleSheet(UiServices& ui, const GraphStyle& style, QWidget* parent = nullptr);
    void accept() override;
    QTabWidget* Tabs() const { return tabs_; }
    // The style with every page's copy; meaningful after OK.
    GraphStyle Result(const GraphStyle& original) const;

  private:
    void PageChanged(int index);

    QTabWidget* tabs_;
    GeneralStylePage* general_;
    AxisStylePage* axisX_;
    AxisStylePage* axisY_;
    TitlesStylePage* titles_;
    int current_ = 0;
    bool switching_ = false;
};

// Shows the sheet for style; true after OK, with the edited values in style; false after
// Cancel, with style untouched.
bool EditStyle(GraphStyle& style, QtUi& ui, QWidget* parent = nullptr);

}  // namespace qel
