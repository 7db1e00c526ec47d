// The "Busqueda de Periodos" dialog.
#include "analysis/ui/period_search_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "analysis/messages/messages.h"
#include "platform/cformat.h"

namespace qel {

PeriodSearchDialog::PeriodSearchDialog(UiServices& ui, const SearchValues& values, QWidget* parent,
                                       std::span<const ObsPoint> observations)
    : ExchangeDialog(ui, parent),
      values_(values),
      observations_(observations),
      automatic_(new QCheckBox(QStringLiteral("&Automática"), this)),
      oversampling_(new QLineEdit(this)),
      gridCount_(new QLabel(this)),
      gridWarning_(new QLabel(this)),
      methods_(PeriodAlgorithms()),
      start_(new QLineEdit(this)),
      end_(new QLineEdit(this)),
      points_(new QLineEdit(this)),
      methodList_(new QListWidget(this)),
      parameterLabel_(new QLabel(this)),
      parameter_(new QLineEdit(this)),
      toleranceLabel_(new QLabel(QStringLiteral("Tolerancia:"), this)),
      tolerance_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Busqueda de Periodos"));
    start_->setObjectName(QStringLiteral("1017"));
    end_->setObjectName(QStringLiteral("1018"));
    points_->setObjectName(QStringLiteral("1019"));
    methodList_->setObjectName(QStringLiteral("1020"));
    parameter_->setObjectName(QStringLiteral("1021"));
    parameterLabel_->setObjectName(QStringLiteral("1023"));
    tolerance_->setObjectName(QStringLiteral("1024"));
    tolerance_->setToolTip(QStringLiteral(
        "Diferencia máxima con las sumas exactas en cada frecuencia (0: sumas exactas)"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Periodo Inicial:"), start_);
    form->addRow(QStringLiteral("Periodo Final:"), end_);
    form->addRow(QStringLiteral("Puntos:"), points_);
    automatic_->setObjectName(QStringLiteral("automatica"));
    automatic_->setToolTip(QStringLiteral(
        "Frecuencias de prueba uniformes entre los dos periodos, separadas 1/(sobremuestreo × "
        "intervalo de tiempo de la serie)"));
    form->addRow(automatic_);
    oversampling_->setObjectName(QStringLiteral("sobremuestreo"));
    form->addRow(QStringLiteral("&Sobremuestreo:"), oversampling_);
    gridCount_->setObjectName(QStringLiteral("rejilla"));
    form->addRow(gridCount_);
    gridWarning_->setObjectName(QStringLiteral("aviso"));
    gridWarning_->setWordWrap(true);
    gridWarning_->setStyleSheet(QStringLiteral("color: #a00000"));
    form->addRow(gridWarning_);

    auto* group = new QGroupBox(QStringLiteral("Algoritmo"), this);
    auto* groupLayout = new QVBoxLayout(group);
    for (const PeriodAlgorithm& m : methods_)
        methodList_->addItem(QString::fromUtf8(m.name));
    methodList_->setSelectionMode(QAbstractItemView::SingleSelection);
    groupLayout->addWidget(methodList_);
    auto* parameterRow = new QFormLayout;
    parameterRow->addRow(parameterLabel_, parameter_);
    parameterRow->addRow(toleranceLabel_, tolerance_);
    toleranceLabel_->setBuddy(tolerance_);
    parameterLabel_->setBuddy(parameter_);
    groupLayout->addLayout(parameterRow);

    QDialogButtonBox* buttons = MakeOkCancelButtons(*this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addWidget(buttons);

    UpdateData(false);
    if (values_.method >= 0 && values_.method < methodList_->count())
        methodList_->setCurrentRow(values_.method);
    ShowParameterFor(values_.method);
    connect(methodList_, &QListWidget::currentRowChanged, this, [this](int row) {
        values_.method = row;
        ShowParameterFor(row);
    });
    for (QLineEdit* edit : {start_, end_, points_, oversampling_})
        connect(edit, &QLineEdit::textChanged, this, [this] { ShowGrid(); });
    connect(automatic_, &QCheckBox::toggled, this, [this] { ShowGrid(); });
    ShowGrid();
}

void PeriodSearchDialog::ShowGrid() {
    points_->setEnabled(!automatic_->isChecked());
    oversampling_->setEnabled(automatic_->isChecked());
    // The fields as they stand, read as the exchange reads them; a field that does not read
    // shows nothing until it does.
    SearchValues v = values_;
    const bool ok = ParseFieldFloat(start_->text().toStdString(), v.start);
    const bool okEnd = ParseFieldFloat(end_->text().toStdString(), v.end);
    const bool okPoints = ParseFieldInt(points_->text().toStdString(), v.points);
    const bool okOversampling =
        ParseFieldFloat(oversampling_->text().toStdString(), v.oversampling);
    v.autoGrid = automatic_->isChecked();
    gridCount_->clear();
    gridWarning_->clear();
    if (observations_.empty() || !ok || !okEnd || (v.autoGrid ? !okOversampling : !okPoints))
        return;
    // Only the grid is asked about here: the method's own refusals come with OK.
    v.method = 4;
    if (SearchRefusal(observations_, v) != SearchFailure::None)
        return;
    const TrialGrid grid = RequestGrid(observations_, v);
    gridCount_->setText(QString::fromUtf8(Format("%d periodos de prueba (picos de %.6g c/d)",
                                                 grid.count, 1.0 / TimeSpan(observations_))
                                              .c_str()));
    const GridResolution r = CheckGridResolution(observations_, v);
    if (r.coarse)
        gridWarning_->setText(QString::fromStdString(CoarseGridMessage(r)));
}

void PeriodSearchDialog::ShowParameterFor(int method) {
    const bool has = method >= 0 && method < static_cast<int>(methods_.size()) &&
                     methods_[method].parameterLabel && *methods_[method].parameterLabel;
    parameterLabel_->setText(has ? QString::fromUtf8(methods_[method].parameterLabel) : QString());
    parameterLabel_->setVisible(has);
    parameter_->setVisible(has);
    const bool lombScargle = method == 6 || method == 7;
    toleranceLabel_->setVisible(lombScargle);
    tolerance_->setVisible(lombScargle);
}

void PeriodSearchDialog::DoDataExchange(DataExchange& dx) {
    dx.Field(start_, values_.start);
    dx.Field(end_, values_.end);
    dx.Field(points_, values_.points);
    dx.Field(automatic_, values_.autoGrid);
    dx.Field(oversampling_, values_.oversampling);
    dx.Field(parameter_, values_.parameter);
    if (dx.Saving() && !dx.Failed() && values_.autoGrid &&
        !(values_.oversampling > 0.0f && std::isfinite(values_.oversampling)))
        dx.Fail(oversampling_, SearchFailureMessage(SearchFailure::OversamplingNotPositive));
    dx.Field(tolerance_, values_.tolerance);
    if (dx.Saving() && !dx.Failed() && !(values_.tolerance >= 0.0))
        dx.Fail(tolerance_, "La tolerancia debe ser un número mayor o igual que 0.");
    if (dx.Saving() && methodList_->currentRow() >= 0)
        values_.method = methodList_->currentRow();
    // A parameter the method cannot search with is refused here, with the field to mend it.
    if (dx.Saving() && !dx.Failed() && values_.method >= 0 &&
        values_.method < static_cast<int>(methods_.size())) {
        const PeriodAlgorithm& method = methods_[static_cast<size_t>(values_.method)];
        if (method.checkParameter != nullptr) {
            const SearchFailure refusal = method.checkParameter(values_.parameter);
            if (refusal != SearchFailure::None)
                dx.Fail(parameter_, SearchFailureMessage(refusal));
        }
    }
}

}  // namespace qel
