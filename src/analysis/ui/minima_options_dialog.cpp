// The "Opciones Cálculo Mínimos" dialog.
#include "analysis/ui/minima_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "analysis/minimum.h"

namespace qel {

MinimaOptionsDialog::MinimaOptionsDialog(UiServices& ui, const MinimaOptions& values,
                                         QWidget* parent)
    : ExchangeDialog(ui, parent),
      values_(values),
      method_(new QComboBox(this)),
      show_(new QCheckBox(QStringLiteral("Mostrar Resultado"), this)),
      minPoints_(new QLineEdit(this)),
      mergePoints_(new QLineEdit(this)),
      mergeTime_(new QLineEdit(this)),
      maxima_(new QCheckBox(QStringLiteral("Máximos"), this)) {
    setWindowTitle(QStringLiteral("Opciones Cálculo Mínimos"));
    method_->setObjectName(QStringLiteral("1104"));
    show_->setObjectName(QStringLiteral("1087"));
    minPoints_->setObjectName(QStringLiteral("1019"));
    mergePoints_->setObjectName(QStringLiteral("mergePoints"));
    mergeTime_->setObjectName(QStringLiteral("mergeTime"));
    maxima_->setObjectName(QStringLiteral("maxima"));
    for (const MinimumAlgorithm& m : MinimumAlgorithms())
        method_->addItem(QString::fromUtf8(m.name));
    // An index no method has (a hand-edited profile) shows no line and is kept as it is.
    method_->setCurrentIndex(values_.algorithm < method_->count() ? values_.algorithm : -1);
    connect(method_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            values_.algorithm = index;
    });

    auto* methodLabel = new QLabel(QStringLiteral("Algoritmo:"), this);
    methodLabel->setBuddy(method_);
    auto* search = new QGroupBox(QStringLiteral("Busqueda múltiple"), this);
    auto* searchForm = new QFormLayout(search);
    auto* minPointsLabel = new QLabel(QStringLiteral("Minimo Puntos por Rama:"), search);
    minPointsLabel->setBuddy(minPoints_);
    searchForm->addRow(minPointsLabel, minPoints_);
    // The pieces of a noisy eclipse, runs broken by a few brighter points, are joined first.
    auto* mergePointsLabel = new QLabel(QStringLiteral("Unir Ramas a Menos de (puntos):"), search);
    mergePointsLabel->setBuddy(mergePoints_);
    searchForm->addRow(mergePointsLabel, mergePoints_);
    auto* mergeTimeLabel = new QLabel(QStringLiteral("Unir Ramas a Menos de (días):"), search);
    mergeTimeLabel->setBuddy(mergeTime_);
    searchForm->addRow(mergeTimeLabel, mergeTime_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(methodLabel);
    layout->addWidget(method_);
    layout->addWidget(show_);
    layout->addWidget(maxima_);
    layout->addWidget(search);
    layout->addWidget(MakeOkCancelButtons(*this));
    UpdateData(false);
}

void MinimaOptionsDialog::DoDataExchange(DataExchange& dx) {
    dx.Field(show_, values_.show);
    dx.Field(minPoints_, values_.minPoints);
    dx.Field(mergePoints_, values_.mergePoints);
    dx.Field(mergeTime_, values_.mergeTime);
    dx.Field(maxima_, values_.maxima);
    if (dx.Saving() && !dx.Failed() && (values_.mergePoints < 0 || values_.mergeTime < 0.0f))
        dx.Fail(values_.mergePoints < 0 ? static_cast<QWidget*>(mergePoints_) : mergeTime_,
                "Las distancias de unión no pueden ser negativas.");
}

}  // namespace qel
