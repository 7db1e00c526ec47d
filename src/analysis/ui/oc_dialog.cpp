// The "Cálculo de O-C" dialog.
#include "analysis/ui/oc_dialog.h"

#include "analysis/messages/messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qel {

OcDialog::OcDialog(UiServices& ui, const OcValues& values, QWidget* parent,
                   std::span<const MinimumRecord> minima)
    : ExchangeDialog(ui, parent),
      values_(values),
      minima_(minima),
      quadratic_(new QCheckBox(QStringLiteral("Cuadrática"), this)),
      epoch_(new QLineEdit(this)),
      period_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Cálculo de O-C"));
    epoch_->setObjectName(QStringLiteral("1113"));
    period_->setObjectName(QStringLiteral("1026"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Epoca:"), epoch_);
    form->addRow(QStringLiteral("Periodo:"), period_);

    auto* group = new QGroupBox(QStringLiteral("Eclipses"), this);
    auto* groupLayout = new QVBoxLayout(group);
    const char* texts[] = {"Principales", "Secundarios", "Ambos"};
    const char* ids[] = {"1115", "1116", "1117"};
    for (size_t i = 0; i < eclipses_.size(); ++i) {
        eclipses_[i] = new QRadioButton(QString::fromUtf8(texts[i]), group);
        eclipses_[i]->setObjectName(QString::fromLatin1(ids[i]));
        groupLayout->addWidget(eclipses_[i]);
    }

    // The ephemeris fit starts from the fields and the eclipses chosen.
    auto* fit = new QPushButton(QStringLiteral("Ajustar Efemérides"), this);
    fit->setObjectName(QStringLiteral("fit"));
    fit->setEnabled(!minima_.empty());
    fit->setAutoDefault(false);
    quadratic_->setObjectName(QStringLiteral("quadratic"));
    connect(fit, &QPushButton::clicked, this, &OcDialog::OnFit);
    auto* fitRow = new QHBoxLayout;
    fitRow->addWidget(fit);
    fitRow->addWidget(quadratic_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addLayout(fitRow);
    layout->addWidget(MakeOkCancelButtons(*this));
    UpdateData(false);
}

void OcDialog::DoDataExchange(DataExchange& dx) {
    dx.Field(epoch_, values_.epoch);
    dx.Field(period_, values_.period);
    dx.Field(quadratic_, values_.quadratic);
    if (dx.Failed())
        return;
    // Every cycle count divides by the period: a mistyped 0 is refused here, with the dialog
    // still open on it.
    if (dx.Saving() && values_.period == 0.0) {
        dx.Fail(period_, kZeroPeriodMessage);
        return;
    }
    if (!dx.Saving()) {
        eclipses_[static_cast<size_t>(values_.eclipses)]->setChecked(true);
        return;
    }
    for (size_t i = 0; i < eclipses_.size(); ++i)
        if (eclipses_[i]->isChecked())
            values_.eclipses = static_cast<EclipseChoice>(i);
}

void OcDialog::OnFit() {
    if (!UpdateData(true))
        return;
    EphemerisFitOptions options;
    options.quadratic = values_.quadratic;
    options.kind = values_.eclipses;
    if (const auto mixed = MixedMinimaSystems(minima_)) {
        Ui().Stop(MixedMinimaSystemsMessage(mixed->first, mixed->second));
        return;
    }
    EphemerisFit fit = FitEphemeris(minima_, values_.epoch, values_.period, options);
    if (!fit.Ok()) {
        Ui().Stop(EphemerisFitFailureMessage(fit.failure));
        return;
    }
    Ui().Inform(EphemerisFitReport(fit, options.quadratic));
    values_.epoch = fit.epoch;
    values_.period = fit.period;
    values_.fit = std::move(fit);
    QDialog::accept();
}

}  // namespace qel
