// The main frame: placement, the maximised-children flag, "Cerrar &Todas", the enabling by the
// number of windows, the menus and toolbar, and the start-up picture.
#include <algorithm>

#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "resources/command_ids.h"
#include "resources/menus.h"
#include "resources/pictures.h"
#include "resources/strings.h"
#include "shell_fixture.h"

namespace qel {
namespace {

// The whole program, for the tests of this file.
class FrameTest : public test::ShellTest {};
using Answer = UiServices::Answer;

TEST(WindowPlacement, NeedsAllTenNumbers) {
    const auto p = ParseWindowPlacement("2,3,-1,-1,-8,-8,10,20,610,420");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->flags, 2u);
    EXPECT_EQ(p->showCommand, 3u);
    EXPECT_EQ(p->right, 610);
    EXPECT_EQ(FormatWindowPlacement(*p), "2,3,-1,-1,-8,-8,10,20,610,420");
    EXPECT_FALSE(ParseWindowPlacement("2,3,-1,-1,-8,-8,10,20,610").has_value());
    EXPECT_FALSE(ParseWindowPlacement("").has_value());
}

TEST_F(FrameTest, AMaximisedWindowComesBackMaximisedWithItsRestoredSize) {
    Start();
    Frame().showNormal();
    Frame().setGeometry(40, 50, 640, 400);
    QApplication::processEvents();
    Frame().showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(Close());
    Stop();
    EXPECT_NE(ProfileText().find("WindowPos=2,3,-1,-1,-1,-1,40,50,680,450\n"), std::string::npos)
        << ProfileText();
    Start();
    EXPECT_TRUE(Frame().isMaximized());
    EXPECT_EQ(Frame().normalGeometry(), QRect(40, 50, 640, 400));
}

TEST_F(FrameTest, AMinimisedStartStaysMinimisedAndAShortPlacementIsIgnored) {
    Start("[General]\nWindowPos=2,3,-1,-1,-1,-1,40,50,680,450\n", {}, kShowMinimized);
    EXPECT_TRUE(Frame().isMinimized());
    Stop();
    test::WriteFile(profilePath, "[General]\nWindowPos=2,3,-1,-1,-1,-1,40,50,680\n");
    Start();
    EXPECT_FALSE(Frame().isMaximized());
    EXPECT_FALSE(Frame().isMinimized());
    EXPECT_TRUE(Frame().isVisible());
}

TEST_F(FrameTest, APlacementOffEveryScreenIsBroughtBack) {
    Start("[General]\nWindowPos=0,1,-1,-1,-1,-1,30000,30000,30640,30400\n");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(Frame().geometry()));
    // A damaged text with the extreme numbers: the window still opens, where it can be seen.
    Stop();
    test::WriteFile(profilePath,
                    "[General]\nWindowPos=0,1,-1,-1,-1,-1,-2147483648,-2147483648,2147483647,"
                    "2147483647\n");
    Start();
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(screen.intersects(Frame().geometry()));
}

TEST_F(FrameTest, TheCloseRequestWritesThePlacementEvenWhenCancelled) {
    Start();
    auto* doc = static_cast<CQelDoc*>(app->OpenDocumentFile(Data("a.djm", "2 2\n1 1\n")));
    doc->SetModifiedFlag(true);
    ui.answers = {Answer::Cancel};
    EXPECT_FALSE(Close());
    EXPECT_NE(test::ReadFile(profilePath).find("WindowPos="), std::string::npos);
    EXPECT_EQ(Frame().ChildCount(), 1);
}

TEST_F(FrameTest, MaximisingADocumentWindowIsRememberedForTheNextRun) {
    Start();
    app->OpenDocumentFile(Data("a.djm", "1 1\n"));
    EXPECT_FALSE(Frame().ActiveChild()->isMaximized());
    Frame().ActiveChild()->showMaximized();
    QApplication::processEvents();
    EXPECT_TRUE(Frame().MaximizeChildren());
    Restart();
    EXPECT_NE(ProfileText().find("MaximizaHijos=1"), std::string::npos);
    app->OpenDocumentFile(Data("b.djm", "1 1\n"));
    EXPECT_TRUE(Frame().ActiveChild()->isMaximized());
    Frame().ActiveChild()->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(Frame().MaximizeChildren());
    // Minimising changes nothing.
    Frame().ActiveChild()->showMaximized();
    Frame().ActiveChild()->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(Frame().MaximizeChildren());
}

TEST_F(FrameTest, CloseAllKeepsOnlyTheWindowWhoseQuestionWasCancelled) {
    Start();
    for (const char* name : {"a.djm", "b.djm", "c.djm"})
        app->OpenDocumentFile(Data(name, "1 1\n"));
    Document* b = app->Documents()[1];
    b->SetModifiedFlag(true);
    ui.answers = {Answer::Cancel};
    EXPECT_TRUE(Frame().RouteCommand(cmd::kCloseAll));
    QApplication::processEvents();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "¿Guardar los cambios en " + b->PathName() + "?");
    ASSERT_EQ(Frame().ChildCount(), 1);
    EXPECT_EQ(&Frame().ActiveView()->GetDocument(), b);
}

TEST_F(FrameTest, TheModifiedMarkFollowsTheDocumentThroughACancelledClose) {
    Start();
    app->OpenDocumentFile(Data("a.djm", "2 2\n1 1\n"));
    ChildFrame* child = Frame().ActiveChild();
    ASSERT_TRUE(Frame().RouteCommand(cmd::kSortSeries));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("a.djm, (2 puntos)*"));
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Qel - a.djm"));
    // The save question as a person meets it: a real message box, which takes the activation
    // from the main window while it is up, answered Cancel.
    ui.answers = {Answer::Cancel, Answer::Cancel};
    ui.onMessage = [this](const std::string& text) {
        QTimer::singleShot(0, &Frame(), [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->button(QMessageBox::Cancel)->click();
        });
        ui.QtUi::CaptionedMessage(text, "", UiServices::Icon::Exclamation,
                                  UiServices::Buttons::YesNoCancel);
    };
    for (const bool maximised : {false, true}) {
        if (maximised) {
            child->showMaximized();
            QApplication::processEvents();
        }
        ASSERT_TRUE(Frame().RouteCommand(cmd::kCloseAll));
        QApplication::processEvents();
        ASSERT_EQ(Frame().ChildCount(), 1) << maximised;
        EXPECT_TRUE(ActiveDoc()->IsModified());
        EXPECT_EQ(child->windowTitle(), QStringLiteral("a.djm, (2 puntos)*")) << maximised;
    }
    EXPECT_EQ(ui.messages.size(), 2u);
    // Maximised, the main window shows the window's caption with its mark, once.
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Qel - [a.djm, (2 puntos)*]"));
    ui.onMessage = nullptr;
    ASSERT_TRUE(Frame().RouteCommand(cmd::kFileSave));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("a.djm, (2 puntos)"));
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Qel - [a.djm, (2 puntos)]"));
    // Another maximised window brought forward shows its own caption.
    app->OpenDocumentFile(Data("b.djm", "1 1\n"));
    QApplication::processEvents();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Qel - [b.djm, (1 puntos)]"));
    Frame().MdiArea()->setActiveSubWindow(child);
    QApplication::processEvents();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Qel - [a.djm, (2 puntos)]"));
    child->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Qel - a.djm"));
}

TEST_F(FrameTest, TilingLeavesMinimisedWindowsAlone) {
    Start();
    for (const char* name : {"a.djm", "b.djm", "c.djm"})
        app->OpenDocumentFile(Data(name, "1 1\n"));
    const std::vector<ChildFrame*> children = Frame().Children();  // c, b, a
    children[0]->showMinimized();
    QApplication::processEvents();
    const QRect area = Frame().MdiArea()->viewport()->rect();
    for (const int id : {cmd::kWindowTileHorz, cmd::kWindowTileVert}) {
        ASSERT_TRUE(Frame().RouteCommand(id));
        QApplication::processEvents();
        EXPECT_TRUE(children[0]->isMinimized()) << id;
        const QRect b = children[1]->geometry();
        const QRect a = children[2]->geometry();
        // (A graph window then shrinks its frame to its page, so only the places are fixed.)
        EXPECT_FALSE(a.intersects(b)) << id;
        if (id == cmd::kWindowTileHorz) {  // rows, one above the other
            EXPECT_EQ(a.x(), 0);
            EXPECT_EQ(b.x(), 0);
            EXPECT_NE(a.y(), b.y());
        } else {  // columns, side by side
            EXPECT_EQ(a.y(), 0);
            EXPECT_EQ(b.y(), 0);
            EXPECT_NE(a.x(), b.x());
        }
        // The row of minimised windows at the bottom stays free.
        EXPECT_LE(std::max(a.bottom(), b.bottom()), area.height() - children[0]->height()) << id;
    }
}

TEST_F(FrameTest, CommandsAreEnabledByTheNumbersOfWindowsAndDocuments) {
    Start();
    struct Expect {
        int id;
        bool none, one, two;
    };
    const Expect table[] = {
        {cmd::kCloseAll, false, true, true},         {cmd::kOperateSeries, false, true, true},
        {cmd::kOverlayCurves, false, false, true},   {cmd::kAccumulateSeries, false, false, true},
        {cmd::kConditionalMean, false, false, true}, {cmd::kFileSave, false, true, true},
        {cmd::kFileOpen, true, true, true},          {cmd::kPhaseDiagram, false, true, true},
        {cmd::kPeriodSearch, false, true, true},
    };
    const auto check = [&](int windows) {
        for (const Expect& e : table) {
            const bool want = windows == 0 ? e.none : windows == 1 ? e.one : e.two;
            EXPECT_EQ(Frame().QueryCommand(e.id).enabled, want) << e.id << " with " << windows;
        }
    };
    check(0);
    auto* doc = static_cast<CQelDoc*>(app->OpenDocumentFile(Data("a.djm", "1 1\n")));
    check(1);
    // A second window of the same document: two windows, still one light curve.
    app->Template(CQelApp::kPhaseTemplate)
        .InitialUpdateFrame(app->Template(CQelApp::kTimeMagTemplate).CreateNewFrame(*doc));
    EXPECT_TRUE(Frame().QueryCommand(cmd::kOverlayCurves).enabled);
    EXPECT_FALSE(Frame().QueryCommand(cmd::kAccumulateSeries).enabled);
    app->OpenDocumentFile(Data("b.djm", "1 1\n"));
    check(2);
}

TEST_F(FrameTest, TheToolbarShowsTheStatesOfItsCommandsFromTheStart) {
    Start();
    // Nothing has had the focus yet: the states were decided all the same.
    for (const auto& [id, enabled] : {std::pair{cmd::kFileOpen, true},
                                      {cmd::kAppAbout, true},
                                      {cmd::kFileSave, false},
                                      {cmd::kToolLimits, false},
                                      {cmd::kToolNights, false},
                                      {cmd::kAccumulateSeries, false}})
        EXPECT_EQ(Frame().Action(id)->isEnabled(), enabled) << id;
}

TEST_F(FrameTest, TheWindowMenuListsTheWindowsAndMarksOnlyTheActiveOne) {
    Start();
    app->OpenDocumentFile(Data("a.djm", "1 1\n2 2\n"));
    app->OpenDocumentFile(Data("b.djm", "1 1\n2 2\n"));
    QApplication::processEvents();
    QMenu* windows = Frame().MenuBarPopup(5);
    ASSERT_NE(windows, nullptr);
    emit windows->aboutToShow();
    QList<QAction*> entries;
    for (QAction* a : windows->actions())
        if (a->text().startsWith(QLatin1Char('&')) && a->text().contains(QStringLiteral(".djm")))
            entries << a;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("&1 a.djm, (2 puntos)"));
    EXPECT_FALSE(entries[0]->isCheckable());
    EXPECT_TRUE(entries[1]->isChecked());
    // Choosing an entry brings its window forward.
    entries[0]->trigger();
    EXPECT_EQ(Frame().ActiveView()->GetDocument().Title(), QStringLiteral("a.djm"));
}

TEST_F(FrameTest, TheDocumentMenuReplacesTheMainMenuWhileWindowsExist) {
    Start();
    const auto titles = [&] {
        QStringList t;
        for (QAction* a : Frame().menuBar()->actions())
            t << a->text();
        return t;
    };
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("&Archivo"), QStringLiteral("&Visualizar"),
                                     QStringLiteral("A&yuda")}));
    app->OpenDocumentFile(Data("a.djm", "1 1\n"));
    QApplication::processEvents();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("&Archivo"), QStringLiteral("&Visualizar"),
                                     QStringLiteral("&Tratar"), QStringLiteral("&Herramientas"),
                                     QStringLiteral("A&nálisis"), QStringLiteral("V&entana"),
                                     QStringLiteral("A&yuda")}));
    EXPECT_FALSE(Frame().menuBar()->actions()[4]->isEnabled());  // greyed placeholder
    // Every menu of the bar has a key of its own (Alt and the letter opens it).
    QSet<QKeySequence> keys;
    for (QAction* a : Frame().menuBar()->actions())
        keys.insert(QKeySequence::mnemonic(a->text()));
    EXPECT_EQ(keys.size(), Frame().menuBar()->actions().size());
    QMenu* file = Frame().MenuBarPopup(0);
    emit file->aboutToShow();
    QStringList items;
    for (QAction* a : file->actions())
        if (!a->isSeparator() && a->isVisible())
            items << a->text();
    EXPECT_EQ(items.mid(0, 3),
              (QStringList{QStringLiteral("&Abrir...\tCtrl+O"), QStringLiteral("&Guardar\tCtrl+S"),
                           QStringLiteral("Guardar &Como...")}));
    EXPECT_TRUE(items.contains(QStringLiteral("&1 ") + QString::fromStdString(dir.File("a.djm"))))
        << items.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(items.back(), QStringLiteral("&Salir"));

    Frame().RouteCommand(cmd::kCloseAll);
    QApplication::processEvents();
    EXPECT_EQ(titles().size(), 3);
}

TEST_F(FrameTest, TheToolbarHoldsItsCommandsInOrderAndTheStatusBarItsPanes) {
    Start();
    QStringList shown;
    for (QAction* a : Frame().ToolBar()->actions())
        shown << (a->isSeparator() ? QStringLiteral("|") : QString::number(a->data().toInt()));
    EXPECT_EQ(shown.join(QLatin1Char(' ')),
              QStringLiteral("57601 57603 | | 32801 | | 32771 32800 | | 32792 32807 32791 "
                             "32816 32793 32798 32828 | | 32817 32818 | | 32799 32786 | | "
                             "57664"));
    for (QAction* a : Frame().ToolBar()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->data().toInt();
        }
    }
    app->ShowStatusText(QStringLiteral("[ 0.500 , 12.000 ]"));
    EXPECT_EQ(Frame().StatusText(), QStringLiteral("[ 0.500 , 12.000 ]"));
    int panes = 0;
    for (QLabel* l : Frame().statusBar()->findChildren<QLabel*>())
        panes += l->text() == QStringLiteral("CAP") || l->text() == QStringLiteral("NUM") ||
                 l->text() == QStringLiteral("SCRL");
    EXPECT_EQ(panes, 3);
    // Toolbar and status bar toggle from the view menu, with check marks.
    EXPECT_TRUE(Frame().QueryCommand(cmd::kViewToolbar).checked);
    Frame().RouteCommand(cmd::kViewToolbar);
    EXPECT_FALSE(Frame().ToolBar()->isVisible());
    EXPECT_FALSE(Frame().QueryCommand(cmd::kViewToolbar).checked);
}

void CollectCommands(std::span<const MenuItem> items, std::vector<std::pair<int, QString>>& out) {
    for (const MenuItem& item : items) {
        if (!item.popup.empty())
            CollectCommands(item.popup, out);
        else if (item.id > 0)
            out.emplace_back(item.id, QString::fromUtf8(item.text));
    }
}

TEST(CommandPrompts, EveryCommandOfTheMenusAndTheToolbarHasAOneLinePrompt) {
    std::vector<std::pair<int, QString>> commands;
    for (const int menu : {res::kMainFrame, res::kDocument, res::kMenuPoints, res::kMenuLimits,
                           res::kMenuPeriod, res::kMenuPhases, res::kMenuNights, res::kMenuMinima,
                           res::kMenuMinimaAnalysis, res::kMenuPeriodAnalysis})
        CollectCommands(res::FindMenu(menu), commands);
    for (const res::ToolbarButton& b : res::Toolbar())
        if (b.id != 0)
            commands.emplace_back(b.id, QString::fromUtf8(b.text));
    for (int i = cmd::kFileMruFirst; i <= cmd::kFileMruLast; ++i)
        commands.emplace_back(i, QStringLiteral("recent file"));
    ASSERT_GT(commands.size(), 60u);
    for (const auto& [id, text] : commands) {
        const char* prompt = res::CommandPrompt(id);
        ASSERT_NE(prompt, nullptr) << id << " \"" << text.toStdString()
                                   << "\" has no prompt: add its line to resources/strings.cpp";
        const QString p = QString::fromUtf8(prompt);
        EXPECT_FALSE(p.isEmpty()) << id;
        EXPECT_TRUE(p.front().isUpper()) << id << " " << prompt;
        EXPECT_FALSE(p.contains(QLatin1Char('\n')) || p.contains(QLatin1Char('&'))) << prompt;
        EXPECT_FALSE(p.endsWith(QLatin1Char('.'))) << prompt;
    }
}

TEST_F(FrameTest, TheMessagePaneShowsTheHighlightedCommandsPromptAndListoOtherwise) {
    Start();
    EXPECT_EQ(Frame().MessageText(), QStringLiteral("Listo"));
    QMenu* file = Frame().MenuBarPopup(0);
    ASSERT_NE(file, nullptr);
    file->popup(Frame().mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    // Moving down the menu with the keys, as with the mouse, shows each item's prompt.
    QTest::keyClick(file, Qt::Key_Down);
    ASSERT_NE(file->activeAction(), nullptr);
    EXPECT_EQ(file->activeAction()->data().toInt(), cmd::kFileOpen);
    EXPECT_EQ(Frame().MessageText(), QStringLiteral("Abre un archivo de observaciones"));
    QTest::keyClick(file, Qt::Key_Down);  // the "Configurar" popup: no command of its own
    EXPECT_EQ(Frame().MessageText(), QString());
    QTest::keyClick(file, Qt::Key_Down);
    EXPECT_EQ(Frame().MessageText(), QStringLiteral("Elige la impresora y sus opciones"));
    QTest::keyClick(file, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(file->isVisible());
    EXPECT_EQ(Frame().MessageText(), QStringLiteral("Listo"));
    // The toolbar buttons tell the same.
    QWidget* open = Frame().ToolBar()->widgetForAction(Frame().Action(cmd::kFileOpen));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->toolTip(), QStringLiteral("Abre un archivo de observaciones"));
    EXPECT_EQ(Frame().Action(cmd::kToolNights)->toolTip(),
              QStringLiteral("Recorre la curva noche a noche"));
    // And the message pane while the mouse is over them.
    Frame().Action(cmd::kToolNights)->hover();
    EXPECT_EQ(Frame().MessageText(), QStringLiteral("Recorre la curva noche a noche"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Frame().ToolBar(), &leave);
    EXPECT_EQ(Frame().MessageText(), QStringLiteral("Listo"));
}

TEST(ToolbarPictures, NoButtonLooksPressedWhenGreyed) {
    // A picture that fills its square turns, greyed, into a grey block: a pressed button.
    for (const res::ToolbarButton& b : res::Toolbar()) {
        if (b.id == 0)
            continue;
        const QImage greyed =
            res::ToolbarIcon(b.icon).pixmap(QSize(16, 16), QIcon::Disabled).toImage();
        ASSERT_EQ(greyed.size(), QSize(16, 16)) << b.icon;
        int edge = 0, opaque = 0;
        for (int i = 0; i < 16; ++i)
            for (const QPoint p : {QPoint(i, 0), QPoint(i, 15), QPoint(0, i), QPoint(15, i)}) {
                ++edge;
                opaque += qAlpha(greyed.pixel(p)) > 128;
            }
        EXPECT_LT(opaque * 2, edge) << b.icon;
    }
}

TEST_F(FrameTest, AToolOnceCheckedLeavesNoEmptyBoxBehind) {
    Start();
    app->OpenDocumentFile(Data("a.djm", "2450000.5 10\n2450001.5 11\n"));
    ASSERT_TRUE(Frame().RouteCommand(cmd::kToolIdentify));
    ASSERT_TRUE(Frame().RouteCommand(cmd::kToolLimits));
    QApplication::processEvents();
    QMenu* tools = Frame().MenuBarPopup(3);
    ASSERT_NE(tools, nullptr);
    emit tools->aboutToShow();
    QAction* identify = ScriptedQtUi::FindAction(*tools, cmd::kToolIdentify);
    QAction* limits = ScriptedQtUi::FindAction(*tools, cmd::kToolLimits);
    ASSERT_TRUE(identify && limits);
    EXPECT_TRUE(limits->isChecked());
    // Like every tool that is not the current one: no box at all.
    EXPECT_FALSE(identify->isCheckable());
    EXPECT_FALSE(Frame().Action(cmd::kToolIdentify)->isCheckable());
    EXPECT_TRUE(Frame().Action(cmd::kToolLimits)->isChecked());
}

TEST_F(FrameTest, TheCursorPositionGoesWithTheWindowThatShowedIt) {
    Start();
    app->OpenDocumentFile(Data("a.djm", "2450000.5 10\n2450001.5 11\n"));
    ChildFrame* a = Frame().ActiveChild();
    app->OpenDocumentFile(Data("b.djm", "2450000.5 10\n2450001.5 11\n"));
    ChildFrame* b = Frame().ActiveChild();
    ASSERT_NE(a, b);
    app->ShowStatusText(QStringLiteral("[ 0.500 , 10.000 ]"));
    Frame().MdiArea()->setActiveSubWindow(a);
    QApplication::processEvents();
    EXPECT_EQ(Frame().StatusText(), QString());
    app->ShowStatusText(QStringLiteral("[ 1.000 , 11.000 ]"));
    Frame().MdiArea()->setActiveSubWindow(a);  // the same window again keeps it
    EXPECT_EQ(Frame().StatusText(), QStringLiteral("[ 1.000 , 11.000 ]"));
    b->close();
    a->close();
    QApplication::processEvents();
    EXPECT_EQ(Frame().ChildCount(), 0);
    EXPECT_EQ(Frame().StatusText(), QString());
}

TEST_F(FrameTest, DialogsArePaintedLightGreyWithBlackText) {
    Start();
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("Periodo:"), &dialog);
    dialog.ensurePolished();
    for (const QWidget* w : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(label)}) {
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(192, 192, 192));
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    // The document windows keep the desktop's colours.
    EXPECT_NE(Frame().palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST_F(FrameTest, TheStartupPictureClosesAtTheFirstClickWhichStillReachesItsTarget) {
    Start();
    Frame().ShowStartupPicture();
    QPointer<StartupPicture> picture = Frame().Picture();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->size(), QSize(280, 180));
    // A click on "&Abrir..." closes the picture and opens the file dialog as well.
    QWidget* open = Frame().ToolBar()->widgetForAction(Frame().Action(cmd::kFileOpen));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(!picture || !picture->isVisible());
    EXPECT_EQ(ui.fileRequests.size(), 1u);

    // A key press closes it too, and an accelerator still runs; "&Acerca de QEL..." shows it
    // again.
    Frame().RouteCommand(cmd::kAppAbout);
    ASSERT_TRUE(Frame().Picture());
    QTest::keyClick(&Frame(), Qt::Key_O, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_TRUE(!Frame().Picture() || !Frame().Picture()->isVisible());
}

TEST_F(FrameTest, TheStartupPictureStandsAboveTheMainWindowCentredOnIt) {
    keepPicture = true;
    Start("[General]\nWindowPos=0,1,-1,-1,-1,-1,100,80,740,560\n");
    QPointer<StartupPicture> picture = Frame().Picture();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isVisible());
    // A part of the main window above all its other parts, never a window the desktop could
    // stack under it, and one that takes no keyboard focus.
    EXPECT_EQ(picture->parentWidget(), &Frame());
    EXPECT_FALSE(picture->isWindow());
    EXPECT_EQ(Frame().childAt(Frame().rect().center()), picture);
    EXPECT_EQ(picture->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(picture->geometry().center(), Frame().rect().center());
    // Centred again when the desktop resizes the main window.
    Frame().resize(Frame().size() + QSize(60, 40));
    QApplication::processEvents();
    EXPECT_EQ(picture->geometry().center(), Frame().rect().center());
    // The visible click, on the picture itself, closes it and does nothing else.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(140, 90));
    QApplication::processEvents();
    EXPECT_TRUE(!picture || !picture->isVisible());
    EXPECT_TRUE(ui.fileRequests.empty());
}

int Grey(QRgb c) {
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

TEST_F(FrameTest, TheStartupPicturePaintsItsPictureAndTheVersion) {
    Start();
    Frame().ShowStartupPicture();
    ASSERT_TRUE(Frame().Picture());
    const QImage shown = Frame().Picture()->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(280, 180));
    // Our own picture is there: not one colour all over.
    int distinct = 0;
    const QRgb corner = shown.pixel(0, 0);
    for (int y = 0; y < 180; y += 3)
        for (int x = 0; x < 280; x += 3)
            distinct += shown.pixel(x, y) != corner;
    EXPECT_GT(distinct, 1000);
    // "Versión 2.51" in black on the picture's light band (80..200 by 80..100): its ink
    // starts just below y = 82 and lies about as far left of x = 140 as right of it.
    int left = 280, right = -1, top = 180;
    for (int y = 81; y < 100; ++y)
        for (int x = 82; x < 198; ++x)
            if (Grey(shown.pixel(x, y)) < 60) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_GE(top, 82);
    EXPECT_LE(top, 86);
    EXPECT_NEAR((left + right) / 2.0, 140.0, 3.0);
    EXPECT_GT(right - left, 40);
}

}  // namespace
}  // namespace qel
