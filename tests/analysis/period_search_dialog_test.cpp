// The period search dialog, built without a window around it.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <vector>

#include "analysis/ui/period_search_dialog.h"
#include "platform/qt/scripted_qt_ui.h"
#include "support/test_support.h"

namespace qel {
namespace {

TEST(PeriodSearchDialog, RefusesAPdmParameterThatGivesNoBins) {
    ScriptedQtUi ui;
    PeriodSearchDialog d(ui, {0.1f, 10.0f, 300, 1, "5,2"});
    auto* parameter = d.findChild<QLineEdit*>(QStringLiteral("1021"));
    ASSERT_TRUE(parameter);
    for (const char* refused : {"0", "-5", "abc", ""}) {
        SCOPED_TRACE(refused);
        ui.messages.clear();
        parameter->setText(QString::fromUtf8(refused));
        d.accept();  // refused: stays open, the message names what to write
        EXPECT_NE(d.result(), QDialog::Accepted);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text,
                  "El parámetro de PDM no da ningún bin: escriba el número de bins y, si quiere, "
                  "el de coberturas, como 5,2.");
    }
    parameter->setText(QStringLiteral("8,3"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Values().parameter, "8,3");

    // The methods without a parameter leave its text alone.
    PeriodSearchDialog other(ui, {0.1f, 10.0f, 300, 0, "abc"});
    ui.messages.clear();
    other.accept();
    EXPECT_EQ(other.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages.empty());
}

// "Automática" sets the grid from the series: the count shows before the search starts, and a
// counted grid too coarse for the series' peaks is said in the dialog, which still accepts it.
TEST(PeriodSearchDialog, ShowsTheGridCountAndWarnsOfACoarseGrid) {
    ScriptedQtUi ui;
    const std::vector<ObsPoint> series = {{100.0, 1.0f, 0}, {110.0, 2.0f, 0}, {140.0, 1.5f, 0}};
    PeriodSearchDialog d(ui, {0.5f, 2.0f, 10, 4, ""}, nullptr, series);
    auto* automatic = d.findChild<QCheckBox*>(QStringLiteral("automatica"));
    auto* oversampling = d.findChild<QLineEdit*>(QStringLiteral("sobremuestreo"));
    auto* points = d.findChild<QLineEdit*>(QStringLiteral("1019"));
    auto* count = d.findChild<QLabel*>(QStringLiteral("rejilla"));
    auto* warning = d.findChild<QLabel*>(QStringLiteral("aviso"));
    ASSERT_TRUE(automatic && oversampling && points && count && warning);
    EXPECT_EQ(automatic->text(), QStringLiteral("&Automática"));
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_EQ(oversampling->text(), QStringLiteral("5"));
    EXPECT_TRUE(count->text().startsWith(QStringLiteral("10 periodos de prueba")));
    EXPECT_TRUE(warning->text().startsWith(
        QStringLiteral("La rejilla es demasiado gruesa para esta serie: ")));
    EXPECT_TRUE(warning->text().contains(QStringLiteral("Harían falta 480 puntos")));
    points->setText(QStringLiteral("480"));
    EXPECT_TRUE(warning->text().isEmpty());

    automatic->setChecked(true);
    EXPECT_FALSE(points->isEnabled());
    EXPECT_TRUE(count->text().startsWith(QStringLiteral("301 periodos de prueba")));
    EXPECT_TRUE(warning->text().isEmpty());
    oversampling->setText(QStringLiteral("1"));
    EXPECT_TRUE(count->text().startsWith(QStringLiteral("61 periodos de prueba")));
    oversampling->setText(QStringLiteral("0"));
    d.accept();  // an oversampling of 0 is refused with its field
    EXPECT_NE(d.result(), QDialog::Accepted);
    ASSERT_EQ(ui.messages.size(), 1u);
    oversampling->setText(QStringLiteral("7.5"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.Values().autoGrid);
    EXPECT_EQ(d.Values().oversampling, 7.5f);

    // A coarse grid is only a warning: OK accepts it.
    PeriodSearchDialog coarse(ui, {0.5f, 2.0f, 10, 4, ""}, nullptr, series);
    ui.messages.clear();
    coarse.accept();
    EXPECT_EQ(coarse.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(coarse.Values().autoGrid);
}

// The Lomb-Scargle methods show their tolerance, with its label, and take a number from 0; the
// other methods hide it and keep the value they were given.
TEST(PeriodSearchDialog, TheLombScargleMethodsTakeATolerance) {
    ScriptedQtUi ui;
    SearchValues values{0.1f, 10.0f, 300, 7, ""};
    PeriodSearchDialog d(ui, values);
    auto* tolerance = d.findChild<QLineEdit*>(QStringLiteral("1024"));
    auto* methods = d.findChild<QListWidget*>(QStringLiteral("1020"));
    ASSERT_TRUE(tolerance);
    ASSERT_TRUE(methods);
    EXPECT_TRUE(tolerance->isVisibleTo(&d));
    EXPECT_EQ(tolerance->text(), QStringLiteral("1e-09"));
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case c : {Case{"-1", "La tolerancia debe ser un número mayor o igual que 0."},
                         Case{"abc", "Please enter a number."}}) {
        ui.messages.clear();
        tolerance->setText(QString::fromUtf8(c.text));
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted) << c.text;
        ASSERT_EQ(ui.messages.size(), 1u) << c.text;
        EXPECT_EQ(ui.messages[0].text, c.message);
    }
    tolerance->setText(QStringLiteral("0"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Values().tolerance, 0.0);
    for (const int method : {0, 4, 6}) {
        methods->setCurrentRow(method);
        EXPECT_EQ(tolerance->isVisibleTo(&d), method == 6) << method;
    }
}

}  // namespace
}  // namespace qel
