// The "Cálculo de O-C" dialog, built without a window around it.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/ui/oc_dialog.h"
#include "platform/qt/scripted_qt_ui.h"
#include "support/long_minima_list.h"
#include "support/test_support.h"

namespace qel {
namespace {

OcValues Start(double epoch, double period, EclipseChoice choice) {
    OcValues values;
    values.epoch = epoch;
    values.period = period;
    values.eclipses = choice;
    return values;
}

TEST(OcDialog, ShowsTheEphemerisAndGivesBackTheConfirmedChoice) {
    ScriptedQtUi ui;
    OcDialog d(ui, Start(2458403.5876, 0.3174, EclipseChoice::Primary));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Cálculo de O-C"));
    auto* epoch = d.findChild<QLineEdit*>(QStringLiteral("1113"));
    auto* period = d.findChild<QLineEdit*>(QStringLiteral("1026"));
    auto* primary = d.findChild<QRadioButton*>(QStringLiteral("1115"));
    auto* secondary = d.findChild<QRadioButton*>(QStringLiteral("1116"));
    auto* both = d.findChild<QRadioButton*>(QStringLiteral("1117"));
    ASSERT_TRUE(epoch && period && primary && secondary && both);
    // Double and single precision as the fields show them.
    EXPECT_EQ(epoch->text(), QStringLiteral("2458403.5876"));
    EXPECT_EQ(period->text(), QStringLiteral("0.3174"));
    EXPECT_EQ(primary->text(), QStringLiteral("Principales"));
    EXPECT_EQ(secondary->text(), QStringLiteral("Secundarios"));
    EXPECT_EQ(both->text(), QStringLiteral("Ambos"));
    EXPECT_TRUE(primary->isChecked());
    EXPECT_FALSE(secondary->isChecked() || both->isChecked());
    auto* group = qobject_cast<QGroupBox*>(both->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Eclipses"));
    // Each field is named by its label.
    QStringList labels;
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->buddy() == epoch || l->buddy() == period)
            labels << l->text();
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Epoca:"), QStringLiteral("Periodo:")}));

    // A field that is not a number keeps the dialog open on it.
    period->setText(QStringLiteral("0,4"));
    both->setChecked(true);
    d.accept();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Please enter a number.");
    EXPECT_NE(d.result(), QDialog::Accepted);
    // A period of 0 (every cycle count would divide by it) keeps the dialog open on it too.
    epoch->setText(QStringLiteral("2458403.58761234"));
    for (const char* zero : {"0", "-0", "0.0000"}) {
        period->setText(QString::fromLatin1(zero));
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted) << zero;
        EXPECT_EQ(ui.messages.back().text, "El periodo no puede ser cero") << zero;
    }
    EXPECT_EQ(ui.messages.size(), 4u);
    // Any other number is taken, a negative one too; epoch and period keep double precision.
    period->setText(QStringLiteral("-0.5"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Values().epoch, 2458403.58761234);
    EXPECT_EQ(d.Values().period, -0.5);
    period->setText(QStringLiteral("0.97153527"));
    d.accept();
    EXPECT_EQ(d.Values().period, 0.97153527);
    EXPECT_EQ(d.Values().eclipses, EclipseChoice::Both);

    for (EclipseChoice choice : {EclipseChoice::Secondary, EclipseChoice::Both}) {
        OcDialog shown(ui, Start(0.0, 1.0, choice));
        shown.accept();
        EXPECT_EQ(shown.Values().eclipses, choice);
    }
}

TEST(OcDialog, AdjustingTheEphemerisShowsTheFitAndClosesWithIt) {
    const test::LongMinimaList list = test::XTriLikeMinima();
    std::vector<MinimumRecord> minima;
    for (const test::ListedMinimum& m : list.minima)
        minima.push_back({m.time, static_cast<float>(m.error), 0.0f, MinimumRecord::kMinimum});
    ScriptedQtUi ui;
    // Without minima there is nothing to fit.
    OcDialog empty(ui, Start(list.epoch, list.period, EclipseChoice::Both));
    auto* disabled = empty.findChild<QPushButton*>(QStringLiteral("fit"));
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(disabled->text(), QStringLiteral("Ajustar Efemérides"));
    EXPECT_FALSE(disabled->isEnabled());

    OcDialog d(ui, Start(2442502.735, 0.97153, EclipseChoice::Both), nullptr, minima);
    auto* fit = d.findChild<QPushButton*>(QStringLiteral("fit"));
    auto* quadratic = d.findChild<QCheckBox*>(QStringLiteral("quadratic"));
    ASSERT_TRUE(fit && quadratic);
    EXPECT_EQ(quadratic->text(), QStringLiteral("Cuadrática"));
    // Secondaries alone, quadratic: 14 timings are enough; the fields are read first.
    d.findChild<QRadioButton*>(QStringLiteral("1116"))->setChecked(true);
    quadratic->setChecked(true);
    fit->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("dP/dE:"), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_TRUE(d.Values().fit.has_value());
    EXPECT_EQ(d.Values().fit->timings.size(), 14u);
    EXPECT_EQ(d.Values().period, d.Values().fit->period);
    EXPECT_TRUE(d.Values().quadratic);

    OcDialog linear(ui, Start(2442502.735, 0.97153, EclipseChoice::Both), nullptr, minima);
    linear.findChild<QPushButton*>(QStringLiteral("fit"))->click();
    ASSERT_EQ(ui.messages.size(), 2u);
    const EphemerisFit& result = *linear.Values().fit;
    EXPECT_LT(std::fabs(result.period - list.period), 2.0 * result.periodError);
    EXPECT_NE(ui.messages[1].text.find("Periodo: " + Format("%.9f", result.period)),
              std::string::npos)
        << ui.messages[1].text;
    EXPECT_EQ(ui.messages[1].text.find("dP/dE"), std::string::npos);

    // A fit that cannot be made says why and leaves the dialog open.
    const std::vector<MinimumRecord> two(minima.begin(), minima.begin() + 2);
    OcDialog few(ui, Start(2442502.735, 0.97153, EclipseChoice::Both), nullptr, two);
    few.findChild<QPushButton*>(QStringLiteral("fit"))->click();
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_NE(ui.messages[2].text.find("parámetros"), std::string::npos);
    EXPECT_NE(few.result(), QDialog::Accepted);
    EXPECT_FALSE(few.Values().fit.has_value());
}

}  // namespace
}  // namespace qel
