// Every item of every menu of every window kind, each dialog with its own event loop running
// (the window under it repaints and takes the focus back, and deletions asked for in the loop
// are carried out), then a right click on the graph. Nothing of the program may be freed while
// still in use: the sanitizer build (and a run under valgrind) sees what the normal build
// would only show as a later crash.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFocusEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <set>
#include <string>

#include "app/shell_fixture.h"
#include "resources/command_ids.h"
#include "views/cal_view.h"
#include "views/mult_view.h"
#include "views/period_view.h"
#include "views/phase_view.h"
#include "views/tm_view.h"

namespace qel {
namespace {

class MenuSweepTest : public test::ShellTest {
  protected:
    // What a dialog's event loop does while the dialog is up.
    static void DialogLoop(CGrafView* v) {
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(v, &focus);
        v->viewport()->repaint();
        QApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    static void RightClick(CGrafView* v) {
        const QPoint at = v->viewport()->rect().center();
        for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::RightButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
            QMouseEvent e(type, QPointF(at), v->viewport()->mapToGlobal(QPointF(at)),
                          Qt::RightButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(v->viewport(), &e);
        }
    }
    // Triggers every enabled item of the menu bar shown for window v; returns their texts.
    QStringList Sweep(CGrafView* v) {
        // Items that end the program, close windows or only move them about.
        static const std::set<int> skipped = {
            cmd::kAppExit,       cmd::kFileClose,      cmd::kCloseAll,      cmd::kWindowArrange,
            cmd::kWindowCascade, cmd::kWindowTileHorz, cmd::kWindowTileVert};
        QStringList done;
        const QPointer<CGrafView> window(v);
        const int popups = Frame().menuBar()->actions().size();
        for (int m = 0; m < popups; ++m) {
            QList<QPointer<QAction>> items;
            const auto collect = [&items](QMenu* menu, auto& self) -> void {
                for (QAction* a : menu->actions()) {
                    if (a->menu())
                        self(a->menu(), self);
                    else if (!a->isSeparator())
                        items.push_back(a);
                }
            };
            QMenu* popup = Frame().MenuBarPopup(m);
            if (!popup)
                continue;
            emit popup->aboutToShow();
            collect(popup, collect);
            for (const QPointer<QAction>& item : items) {
                if (!window || !item)
                    break;
                Frame().MdiArea()->setActiveSubWindow(window->Frame());
                QApplication::processEvents();
                if (QMenu* parent = qobject_cast<QMenu*>(item->parent()))
                    emit parent->aboutToShow();
                if (!item || !item->isEnabled() || skipped.contains(item->data().toInt()))
                    continue;
                const QString text = item->text();
                QPointer<QMenu> menu = qobject_cast<QMenu*>(item->parent());
                bool alive = true;
                ui.dialogSteps.clear();
                for (int i = 0; i < 4; ++i)
                    ui.dialogSteps.push_back([&, window](QDialog& d) {
                        if (window)
                            DialogLoop(window);
                        alive = alive && !menu.isNull();
                        d.reject();
                    });
                ui.onMessage = [&, window](const std::string&) {
                    if (window)
                        DialogLoop(window);
                    alive = alive && !menu.isNull();
                };
                item->trigger();
                ui.onMessage = nullptr;
                ui.dialogSteps.clear();
                QApplication::processEvents();
                EXPECT_TRUE(alive) << text.toStdString();
                done << text;
                if (window) {
                    Frame().MdiArea()->setActiveSubWindow(window->Frame());
                    RightClick(window);
                }
            }
        }
        return done;
    }
};

TEST_F(MenuSweepTest, EveryMenuItemOfEveryWindowKindLeavesTheProgramWhole) {
    Start();
    // A copy: "Guardar" writes the file.
    app->OpenDocumentFile(Data("v.djm", test::ReadFile(test::DataFile("nsvs896797_V.djm"))));
    QApplication::processEvents();
    auto* tm = dynamic_cast<CTMView*>(Frame().ActiveView());
    ASSERT_NE(tm, nullptr);
    CQelDoc& doc = tm->Doc();
    doc.Ephem().period = 0.3f;
    // One window of each kind on the same curve, and an overlay of the time-magnitude one.
    for (int id : {cmd::kPhaseDiagram, cmd::kPeriodSearch}) {
        Frame().MdiArea()->setActiveSubWindow(tm->Frame());
        ui.dialogSteps.push_back([](QDialog& d) { d.accept(); });
        ASSERT_TRUE(Frame().RouteCommand(id));
        QApplication::processEvents();
    }
    doc.SetCalcSeries({{nullptr, 0, 0.5, 1.5f}, {nullptr, 0, 0.75, 2.5f}}, "Promedio");
    DocTemplate& calc = app->Template(CQelApp::kCalcTemplate);
    calc.InitialUpdateFrame(calc.CreateNewFrame(doc));
    QApplication::processEvents();
    Frame().MdiArea()->setActiveSubWindow(tm->Frame());
    ui.dialogSteps.push_back([](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("1056"));
        list->item(0)->setSelected(true);
        d.accept();
    });
    ASSERT_TRUE(Frame().RouteCommand(cmd::kOverlayCurves));
    QApplication::processEvents();

    std::set<StyleKind> kinds;
    int items = 0;
    std::vector<QPointer<CGrafView>> windows;
    for (ChildFrame* child : Frame().Children())
        if (auto* v = dynamic_cast<CGrafView*>(child->GetView()))
            windows.emplace_back(v);
    ASSERT_EQ(windows.size(), 5u);
    for (const QPointer<CGrafView>& v : windows) {
        if (!v)
            continue;
        kinds.insert(v->Kind());
        // Every tool of the window, so that every Análisis menu is swept.
        for (int tool : {cmd::kToolLimits, cmd::kToolPeriod, cmd::kToolMinima, cmd::kToolPhase}) {
            if (!v)
                break;
            Frame().MdiArea()->setActiveSubWindow(v->Frame());
            QApplication::processEvents();
            Frame().RouteCommand(tool);
            items += static_cast<int>(Sweep(v).size());
        }
    }
    EXPECT_EQ(kinds.size(), 5u);
    EXPECT_GT(items, 100);
}

}  // namespace
}  // namespace qel
