// The period search dialog, built without a window around it.
#include <QLineEdit>
#include <QListWidget>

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

}  // namespace
}  // namespace qel
