// The time-magnitude window in the whole application: opening, tools, markers, limits and
// history, selection and deletion, identification, nights, printing.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>

#include "app/shell_fixture.h"
#include "graph/ui/graph_tools.h"
#include "graph/ui/limits_dialog.h"
#include "platform/cformat.h"
#include "resources/command_ids.h"
#include "views/tm_view.h"

namespace qel {
namespace {

class TmViewTest : public test::ShellTest {
  protected:
    CTMView* Open(const std::string& path) {
        app->OpenDocumentFile(path);
        QApplication::processEvents();
        return dynamic_cast<CTMView*>(Frame().ActiveView());
    }
    // Ten observations a day apart on two "nights" of five, magnitudes rising.
    std::string TwoNights() {
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += Format("%.1f %.2f\n", 2450000.0 + (i < 5 ? 0.1 * i : 2.0 + 0.1 * i),
                           10.0 + 0.2 * i);
        return Data("two.djm", text);
    }
    // Sends a mouse event straight to the window's client area.
    static void Mouse(CGrafView* v, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), v->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &e);
    }
    static void Click(CGrafView* v, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(v, QEvent::MouseButtonPress, at, button, button);
        Mouse(v, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    // Chooses a command from the next context menu.
    void Choose(int id) {
        ui.menuSteps.push_back([id](QMenu& m) { return ScriptedQtUi::FindAction(m, id); });
    }
    static QPoint Client(CGrafView* v, int index) {
        return v->PageToClient({v->PageX(v->points[index].x), v->PageY(v->points[index].y)});
    }
};

TEST_F(TmViewTest, OpeningAFileShowsItsGraphWithTheNightsTool) {
    Start();
    CTMView* v = Open(TwoNights());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Frame()->Caption(), QStringLiteral("two.djm, (10 puntos)"));
    EXPECT_EQ(v->pointCount, 10);
    EXPECT_TRUE(v->Representable());
    // The frame is fitted to the 436 by 304 page.
    EXPECT_EQ(v->viewport()->size(), QSize(436, 304));
    // The first paint made the nights tool current and greyed "A&nálisis".
    EXPECT_EQ(app->Tools().Current(), kToolNights);
    const QList<QAction*> bar = Frame().menuBar()->actions();
    ASSERT_GT(bar.size(), 4);
    EXPECT_EQ(bar[4]->text(), QStringLiteral("A&nálisis"));
    EXPECT_FALSE(bar[4]->isEnabled());
    EXPECT_EQ(v->Nights().size(), 2u);
    EXPECT_EQ(v->RenderClient().pixel(18, 18), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace qel
