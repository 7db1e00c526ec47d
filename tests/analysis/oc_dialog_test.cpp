// The "Cálculo de O-C" dialog, built without a window around it.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "analysis/ui/oc_dialog.h"
#include "platform/qt/scripted_qt_ui.h"
#include "support/test_support.h"

namespace qel {
namespace {

TEST(OcDialog, ShowsTheEphemerisAndGivesBackTheConfirmedChoice) {
    ScriptedQtUi ui;
    OcDialog d(ui, {2458403.5876, 0.3174, EclipseChoice::Primary});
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
    // Any number is taken, zero too; epoch and period keep double precision.
    epoch->setText(QStringLiteral("2458403.58761234"));
    period->setText(QStringLiteral("0"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Values().epoch, 2458403.58761234);
    EXPECT_EQ(d.Values().period, 0.0);
    period->setText(QStringLiteral("0.97153527"));
    d.accept();
    EXPECT_EQ(d.Values().period, 0.97153527);
    EXPECT_EQ(d.Values().eclipses, EclipseChoice::Both);

    for (EclipseChoice choice : {EclipseChoice::Secondary, EclipseChoice::Both}) {
        OcDialog shown(ui, {0.0, 1.0, choice});
        shown.accept();
        EXPECT_EQ(shown.Values().eclipses, choice);
    }
}

}  // namespace
}  // namespace qel
