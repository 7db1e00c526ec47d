// The wait cursor of the Qt user-interface services.
#include "platform/qt/qt_ui.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/test_support.h"

namespace qel {
namespace {

bool Waiting() {
    const QCursor* c = QApplication::overrideCursor();
    return c != nullptr && c->shape() == Qt::WaitCursor;
}

TEST(QtUi, WaitCursorNestsAndMessagesShowTheNormalCursor) {
    QtUi ui;
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    ui.BeginWaitCursor();
    ui.BeginWaitCursor();
    EXPECT_TRUE(Waiting());

    // The message box answers itself once it is up, noting the cursor it was shown with.
    bool shown = false;
    bool waitingDuringMessage = true;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        shown = true;
        waitingDuringMessage = QApplication::overrideCursor() != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    timer.start(10);
    EXPECT_EQ(ui.Message("Memoria Insuficiente", UiServices::Icon::Stop, UiServices::Buttons::Ok),
              UiServices::Answer::Ok);
    timer.stop();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(waitingDuringMessage);
    EXPECT_TRUE(Waiting());

    ui.EndWaitCursor();
    EXPECT_TRUE(Waiting());
    ui.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ui.EndWaitCursor();  // one End too many changes nothing
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        WaitCursor wait(ui);
        EXPECT_TRUE(Waiting());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace qel
