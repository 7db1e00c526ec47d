// The style sheet "Formato <name>".
#include "views/style_sheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "graph/ui/figure_list.h"
#include "platform/qt/qt_ui.h"

namespace qel {
namespace {

QLineEdit* MakeEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& text, int id) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::number(id));
    return box;
}

// A label named by its control id (where it has one) and standing for its field.
QLabel* MakeLabel(QWidget* parent, const QString& text, QWidget* buddy, int id = 0) {
    auto* label = new QLabel(text, parent);
    if (id != 0)
        label->setObjectName(QString::number(id));
    label->setBuddy(buddy);
    return label;
}

}  // namespace

StylePage::StylePage(UiServices& ui, const GraphStyle& style, QWidget* parent)
    : QWidget(parent), ui_(ui), copy_(style) {}

void StylePage::EnsureShown() {
    if (shown_)
        return;
    shown_ = true;
    DataExchange dx(ui_, false);
    DoDataExchange(dx);
    OnFirstShow();
}

bool StylePage::Read() {
    if (!shown_)
        return true;
    DataExchange dx(ui_, true);
    DoDataExchange(dx);
    return !dx.Failed();
}

GeneralStylePage::GeneralStylePage(UiServices& ui, const GraphStyle& style, QWidget* parent)
    : StylePage(ui, style, parent) {
    auto* dimensions = new QGroupBox(QStringLiteral("Dimensiones"), this);
    tamX_ = MakeEdit(dimensions, 1000);
    tamY_ = MakeEdit(dimensions, 1001);
    tamEjes_ = MakeEdit(dimensions, 1112);
    tamPunto_ = MakeEdit(dimensions, 1002);
    auto* dimensionForm = new QFormLayout(dimensions);
    dimensionForm->addRow(MakeLabel(dimensions, QStringLiteral("Eje X:"), tamX_), tamX_);
    dimensionForm->addRow(MakeLabel(dimensions, QStringLiteral("Eje Y:"), tamY_), tamY_);
    dimensionForm->addRow(MakeLabel(dimensions, QStringLiteral("Grosor Ejes:"), tamEjes_),
                          tamEjes_);
    dimensionForm->addRow(MakeLabel(dimensions, QStringLiteral("T. Punto:"), tamPunto_), tamPunto_);

    auto* aspect = new QGroupBox(QStringLiteral("Aspecto"), this);
    figures_ = new FigureList(aspect);
    figures_->setObjectName(QStringLiteral("1109"));
    nights_ = MakeCheck(aspect, QStringLiteral("Colores por noche"), 1015);
    inverted_ = MakeCheck(aspect, QStringLiteral("Invertir Eje Y"), 1039);
    curve_ = MakeCheck(aspect, QStringLiteral("Unir Puntos"), 1040);
    auto* aspectForm = new QFormLayout(aspect);
    aspectForm->addRow(MakeLabel(aspect, QStringLiteral("Figura:"), figures_), figures_);
    aspectForm->addRow(nights_);
    aspectForm->addRow(inverted_);
    aspectForm->addRow(curve_);
    errorBars_ = new QCheckBox(QStringLiteral("Barras de &error"), aspect);
    errorBars_->setObjectName(QStringLiteral("barrasError"));
    errorBars_->setToolTip(
        QStringLiteral("Dibuja el error de cada observación que lo tiene (± un error)"));
    aspectForm->addRow(errorBars_);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(dimensions);
    layout->addWidget(aspect);
}

void GeneralStylePage::DoDataExchange(DataExchange& dx) {
    dx.Field(tamX_, copy_.TamX);
    dx.Field(tamY_, copy_.TamY);
    dx.Field(tamEjes_, copy_.TamEjes);
    dx.Field(tamPunto_, copy_.TamPunto);
    dx.Field(nights_, copy_.ColoreaNoches);
    dx.Field(inverted_, copy_.Invertida);
    dx.Field(curve_, copy_.Curva);
    dx.Field(errorBars_, copy_.BarrasError);
}

void GeneralStylePage::OnFirstShow() {
    // A figure the list does not offer (a hand-edited profile) shows no line and stays as it
    // is until the user picks one.
    figures_->SetFigure(copy_.Figura >= 0 && copy_.Figura < figures_->count() ? copy_.Figura : -1);
    connect(figures_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            copy_.Figura = index;
    });
}

void GeneralStylePage::StoreInto(GraphStyle& style) const {
    style.TamX = copy_.TamX;
    style.TamY = copy_.TamY;
    style.TamPunto = copy_.TamPunto;
    style.TamEjes = copy_.TamEjes;
    style.Figura = copy_.Figura;
    style.ColoreaNoches = copy_.ColoreaNoches;
    style.Invertida = copy_.Invertida;
    style.Curva = copy_.Curva;
    style.BarrasError = copy_.BarrasError;
}

AxisStylePage::AxisStylePage(UiServices& ui, const GraphStyle& style, Axis axis, QWidget* parent)
    : StylePage(ui, style, parent), axis_(axis) {
    const bool x = axis == Axis::X;
    auto* dimensions = new QGroupBox(QStringLiteral("Dimensiones"), this);
    ticks_ = MakeEdit(dimensions, x ? 1005 : 1009);
    decimals_ = MakeEdit(dimensions, x ? 1004 : 1008);
    byNumber_ = MakeCheck(dimensions, QStringLiteral("Fijar núm. divisiones"), x ? 1089 : 1090);
    number_ = MakeEdit(dimensions, x ? 1003 : 1007);
    interval_ = MakeEdit(dimensions, x ? 1006 : 1010);
    numberLabel_ = MakeLabel(dimensions, QStringLiteral("Número:"), number_, x ? 1091 : 1093);
    intervalLabel_ =
        MakeLabel(dimensions, QStringLiteral("Intervalo:"), interval_, x ? 1092 : 1094);
    auto* dimensionForm = new QFormLayout(dimensions);
    dimensionForm->addRow(MakeLabel(dimensions, QStringLiteral("Marcas:"), ticks_), ticks_);
    dimensionForm->addRow(MakeLabel(dimensions, QStringLiteral("Decimales:"), decimals_),
                          decimals_);
    dimensionForm->addRow(byNumber_);
    dimensionForm->addRow(numberLabel_, number_);
    dimensionForm->addRow(intervalLabel_, interval_);

    auto* aspect = new QGroupBox(QStringLiteral("Aspecto"), this);
    differences_ = MakeCheck(aspect, QStringLiteral("Mostrar Diferencias"), x ? 1010 : 1011);
    automatic_ = MakeCheck(aspect, QStringLiteral("Escala Automática"), x ? 1045 : 1046);
    min_ = MakeEdit(aspect, x ? 1041 : 1043);
    max_ = MakeEdit(aspect, x ? 1042 : 1044);
    minLabel_ = MakeLabel(aspect, QStringLiteral("Mínimo:"), min_, x ? 1049 : 1051);
    maxLabel_ = MakeLabel(aspect, QStringLiteral("Máximo:"), max_, x ? 1050 : 1052);
    auto* aspectForm = new QFormLayout(aspect);
    aspectForm->addRow(differences_);
    aspectForm->addRow(automatic_);
    aspectForm->addRow(minLabel_, min_);
    aspectForm->addRow(maxLabel_, max_);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(dimensions);
    layout->addWidget(aspect);
}

void AxisStylePage::DoDataExchange(DataExchange& dx) {
    AxisStyle& a = axis_ == Axis::X ? copy_.x : copy_.y;
    dx.Field(ticks_, a.TamDiv);
    dx.Field(decimals_, a.NumDec);
    dx.Field(byNumber_, a.DPorNumero);
    dx.Field(number_, a.NumDiv);
    dx.Field(interval_, a.DisDiv);
    dx.Field(differences_, a.Diferencias);
    dx.Field(automatic_, a.EscAuto);
    dx.Field(min_, a.min);
    dx.Field(max_, a.max);
}

void AxisStylePage::OnFirstShow() {
    UpdateEnabling();
    // The rule follows the boxes as they are clicked; the other fields are read when the page
    // is left, so a half-typed number elsewhere is not refused by a click here.
    connect(byNumber_, &QCheckBox::clicked, this, &AxisStylePage::UpdateEnabling);
    connect(automatic_, &QCheckBox::clicked, this, &AxisStylePage::UpdateEnabling);
}

void AxisStylePage::UpdateEnabling() {
    const bool limits = !automatic_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(minLabel_), static_cast<QWidget*>(min_),
                       static_cast<QWidget*>(maxLabel_), static_cast<QWidget*>(max_)})
        w->setEnabled(limits);
    const bool byNumber = byNumber_->isChecked();
    numberLabel_->setEnabled(byNumber);
    number_->setEnabled(byNumber);
    intervalLabel_->setEnabled(!byNumber);
    interval_->setEnabled(!byNumber);
}

void AxisStylePage::StoreInto(GraphStyle& style) const {
    AxisStyle& to = axis_ == Axis::X ? style.x : style.y;
    // The axis title belongs to the titles page.
    std::string title = std::move(to.Titulo);
    to = axis_ == Axis::X ? copy_.x : copy_.y;
    to.Titulo = std::move(title);
}

TitlesStylePage::TitlesStylePage(UiServices& ui, const GraphStyle& style, QWidget* parent)
    : StylePage(ui, style, parent) {
    title_ = MakeEdit(this, 1032);
    titleX_ = MakeEdit(this, 1033);
    titleY_ = MakeEdit(this, 1034);
    auto* grid = new QGridLayout(this);
    const auto fontButton = [this](int id, FontSpec& font, const QString& name) {
        auto* b = new QPushButton(QStringLiteral("Fuente"), this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        // Four buttons read "Fuente": the accessible name says whose font each one is.
        b->setAccessibleName(QStringLiteral("Fuente ") + name);
        connect(b, &QPushButton::clicked, this, [this, &font] { ChooseFont(font); });
        return b;
    };
    grid->addWidget(MakeLabel(this, QStringLiteral("Titulo:"), title_), 0, 0);
    grid->addWidget(title_, 0, 1);
    grid->addWidget(fontButton(1100, copy_.FontTitulo, QStringLiteral("Titulo")), 0, 2);
    grid->addWidget(MakeLabel(this, QStringLiteral("Eje X:"), titleX_), 1, 0);
    grid->addWidget(titleX_, 1, 1);
    grid->addWidget(fontButton(1101, copy_.FontX, QStringLiteral("Eje X")), 1, 2);
    grid->addWidget(MakeLabel(this, QStringLiteral("Eje Y:"), titleY_), 2, 0);
    grid->addWidget(titleY_, 2, 1);
    grid->addWidget(fontButton(1102, copy_.FontY, QStringLiteral("Eje Y")), 2, 2);
    QPushButton* numbers =
        fontButton(1103, copy_.FontNumeros, QStringLiteral("numeración coordenadas"));
    grid->addWidget(MakeLabel(this, QStringLiteral("Fuente numeración coordenadas"), numbers), 3, 0,
                    1, 2);
    grid->addWidget(numbers, 3, 2);
    grid->setRowStretch(4, 1);
}

void TitlesStylePage::DoDataExchange(DataExchange& dx) {
    dx.Field(title_, copy_.Titulo);
    dx.Field(titleX_, copy_.x.Titulo);
    dx.Field(titleY_, copy_.y.Titulo);
}

void TitlesStylePage::ChooseFont(FontSpec& font) {
    if (std::optional<FontSpec> chosen = ui_.ChooseFont(font))
        font = *chosen;
}

void TitlesStylePage::StoreInto(GraphStyle& style) const {
    style.Titulo = copy_.Titulo;
    style.x.Titulo = copy_.x.Titulo;
    style.y.Titulo = copy_.y.Titulo;
    style.FontTitulo = copy_.FontTitulo;
    style.FontX = copy_.FontX;
    style.FontY = copy_.FontY;
    style.FontNumeros = copy_.FontNumeros;
}

StyleSheet::StyleSheet(UiServices& ui, const GraphStyle& style, QWidget* parent)
    : QDialog(parent), tabs_(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("Formato ") + QString::fromStdString(style.name));
    general_ = new GeneralStylePage(ui, style, tabs_);
    axisX_ = new AxisStylePage(ui, style, AxisStylePage::Axis::X, tabs_);
    axisY_ = new AxisStylePage(ui, style, AxisStylePage::Axis::Y, tabs_);
    titles_ = new TitlesStylePage(ui, style, tabs_);
    tabs_->addTab(general_, QStringLiteral("General"));
    tabs_->addTab(axisX_, QStringLiteral("Eje X"));
    tabs_->addTab(axisY_, QStringLiteral("Eje Y"));
    tabs_->addTab(titles_, QStringLiteral("Títulos"));
    tabs_->setCurrentIndex(0);
    general_->EnsureShown();
    connect(tabs_, &QTabWidget::currentChanged, this, &StyleSheet::PageChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(MakeOkCancelButtons(*this));
}

void StyleSheet::PageChanged(int index) {
    if (switching_)
        return;
    auto* left = static_cast<StylePage*>(tabs_->widget(current_));
    // The page that is left reads its fields while it is still in front, so a refused field
    // keeps the user on it with the field selected.
    switching_ = true;
    tabs_->setCurrentIndex(current_);
    const bool accepted = left->Read();
    if (accepted) {
        tabs_->setCurrentIndex(index);
        current_ = index;
        static_cast<StylePage*>(tabs_->widget(index))->EnsureShown();
    }
    switching_ = false;
}

void StyleSheet::accept() {
    if (!static_cast<StylePage*>(tabs_->widget(current_))->Read())
        return;
    QDialog::accept();
}

GraphStyle StyleSheet::Result(const GraphStyle& original) const {
    GraphStyle style = original;
    general_->StoreInto(style);
    axisX_->StoreInto(style);
    axisY_->StoreInto(style);
    titles_->StoreInto(style);
    return style;
}

bool EditStyle(GraphStyle& style, QtUi& ui, QWidget* parent) {
    StyleSheet sheet(ui, style, parent);
    if (ui.ExecDialog(sheet) != QDialog::Accepted)
        return false;
    style = sheet.Result(style);
    // The sheet checks no range; what it cannot show is brought into range as on loading.
    ClampStyle(style);
    return true;
}

}  // namespace qel
