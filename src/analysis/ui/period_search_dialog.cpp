// The "Busqueda de Periodos" dialog.
#include "analysis/ui/period_search_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/messages/messages.h"

namespace qel {

PeriodSearchDialog::PeriodSearchDialog(UiServices& ui, const SearchValues& values, QWidget* parent)
    : ExchangeDialog(ui, parent),
      values_(values),
      methods_(PeriodAlgorithms()),
      start_(new QLineEdit(this)),
      end_(new QLineEdit(this)),
      points_(new QLineEdit(this)),
      methodList_(new QListWidget(this)),
      parameterLabel_(new QLabel(this)),
      parameter_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Busqueda de Periodos"));
    start_->setObjectName(QStringLiteral("1017"));
    end_->setObjectName(QStringLiteral("1018"));
    points_->setObjectName(QStringLiteral("1019"));
    methodList_->setObjectName(QStringLiteral("1020"));
    parameter_->setObjectName(QStringLiteral("1021"));
    parameterLabel_->setObjectName(QStringLiteral("1023"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Periodo Inicial:"), start_);
    form->addRow(QStringLiteral("Periodo Final:"), end_);
    form->addRow(QStringLiteral("Puntos:"), points_);

    auto* group = new QGroupBox(QStringLiteral("Algoritmo"), this);
    auto* groupLayout = new QVBoxLayout(group);
    for (const PeriodAlgorithm& m : methods_)
        methodList_->addItem(QString::fromUtf8(m.name));
    methodList_->setSelectionMode(QAbstractItemView::SingleSelection);
    groupLayout->addWidget(methodList_);
    auto* parameterRow = new QFormLayout;
    parameterRow->addRow(parameterLabel_, parameter_);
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
}

void PeriodSearchDialog::ShowParameterFor(int method) {
    const bool has = method >= 0 && method < static_cast<int>(methods_.size()) &&
                     methods_[method].parameterLabel && *methods_[method].parameterLabel;
    parameterLabel_->setText(has ? QString::fromUtf8(methods_[method].parameterLabel) : QString());
    parameterLabel_->setVisible(has);
    parameter_->setVisible(has);
}

void PeriodSearchDialog::DoDataExchange(DataExchange& dx) {
    dx.Field(start_, values_.start);
    dx.Field(end_, values_.end);
    dx.Field(points_, values_.points);
    dx.Field(parameter_, values_.parameter);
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
