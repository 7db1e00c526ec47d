// The document/view framework: routing and enabling of commands, templates, the save question.
#include "platform/qt/doc_view.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include "platform/qt/scripted_qt_ui.h"
#include "support/test_support.h"

namespace qel {
namespace {

constexpr int kCmdA = 40001;  // run by the view
constexpr int kCmdB = 40002;  // run by the document, disabled by the view's rule
constexpr int kCmdC = 40003;  // run by the application, checked by the document
constexpr int kCmdD = 40004;  // run by nobody
constexpr int kCmdE = 40005;  // run by the document and by the application

class TestDoc : public Document {
  public:
    TestDoc() {
        OnCommand(kCmdB, [this] { ++ranB; });
        OnCommandUi(kCmdC, [](CmdUi& ui) { ui.SetCheck(true); });
        OnCommand(kCmdE, [this] { ++ranE; });
    }
    bool OnNewDocument() override { return acceptNew; }
    bool OnOpenDocument(const std::string& path) override {
        ++opens;
        return path.find("bad") == std::string::npos;
    }
    bool OnSaveDocument(const std::string& path) override {
        saved.push_back(path);
        if (!failSave)
            SetModifiedFlag(false);
        return !failSave;
    }
    static inline bool acceptNew = true;
    static inline bool failSave = false;
    int ranB = 0;
    int ranE = 0;
    int opens = 0;
    std::vector<std::string> saved;
};

class TestView : public View {
  public:
    explicit TestView(Document& d) : View(d) {
        OnCommand(kCmdA, [this] { ++ranA; });
        OnCommandUi(kCmdB, [this](CmdUi& ui) { ui.Enable(allowB); });
    }
    bool CanBeShown() override { return !refuse; }
    void OnInitialUpdate() override { ++initialUpdates; }
    static inline bool refuse = false;
    int ranA = 0;
    int initialUpdates = 0;
    bool allowB = false;
};

class TestApp : public DocApp {
  public:
    explicit TestApp(QtUi& ui) : DocApp(ui) {
        OnCommand(kCmdC, [this] { ++ranC; });
        OnCommand(kCmdE, [this] { ++ranE; });
        AddDocTemplate(std::make_unique<DocTemplate>(
            *this, QStringLiteral("\nDoc\nDoc Document\nDoc Files (*.djm)\n.djm\nDoc.Document\n"),
            [] { return std::make_unique<TestDoc>(); },
            [](Document& d) -> View* { return new TestView(d); }));
    }
    int ranC = 0;
    int ranE = 0;
};

class DocViewTest : public ::testing::Test {
  protected:
    DocViewTest() : app(ui), frame(new MdiFrame(app)) {
        TestDoc::acceptNew = true;
        TestDoc::failSave = false;
        TestView::refuse = false;
        frame->resize(800, 600);
        frame->show();
    }
    ~DocViewTest() override {
        delete frame;
        QApplication::processEvents();
    }
    TestDoc* NewDoc() { return static_cast<TestDoc*>(app.Template(0).OpenDocumentFile("")); }
    TestView* ViewOf(Document* d) { return static_cast<TestView*>(d->Views().front()); }

    ScriptedQtUi ui;
    TestApp app;
    MdiFrame* frame;
};

TEST_F(DocViewTest, CommandsGoToTheFirstTargetThatRunsThem) {
    TestDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    TestView* view = ViewOf(doc);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(frame->ActiveView(), view);

    EXPECT_TRUE(frame->RouteCommand(kCmdA));
    EXPECT_EQ(view->ranA, 1);
    // The document runs kCmdE before the application can.
    EXPECT_TRUE(frame->RouteCommand(kCmdE));
    EXPECT_EQ(doc->ranE, 1);
    EXPECT_EQ(app.ranE, 0);
    EXPECT_TRUE(frame->RouteCommand(kCmdC));
    EXPECT_EQ(app.ranC, 1);
    EXPECT_FALSE(frame->RouteCommand(kCmdD));
}

TEST_F(DocViewTest, TheFirstRuleAlongTheChainDecidesEnablingAndCheckMarks) {
    TestDoc* doc = NewDoc();
    TestView* view = ViewOf(doc);
    struct Case {
        int id;
        bool enabled;
        bool checked;
    };
    for (const Case& c : {Case{kCmdA, true, false}, Case{kCmdB, false, false},
                          Case{kCmdC, true, true}, Case{kCmdD, false, false}}) {
        const CmdUi ui = frame->QueryCommand(c.id);
        EXPECT_EQ(ui.enabled, c.enabled) << c.id;
        EXPECT_EQ(ui.checked, c.checked) << c.id;
    }
    // A disabled command does not run, even when a target would run it.
    EXPECT_FALSE(frame->RouteCommand(kCmdB));
    EXPECT_EQ(doc->ranB, 0);
    view->allowB = true;
    EXPECT_TRUE(frame->RouteCommand(kCmdB));
    EXPECT_EQ(doc->ranB, 1);

    // Without a window only the frame and the application are asked.
    frame->ActiveChild()->close();
    QApplication::processEvents();
    EXPECT_FALSE(frame->QueryCommand(kCmdA).enabled);
    EXPECT_TRUE(frame->QueryCommand(kCmdC).enabled);
    EXPECT_FALSE(frame->QueryCommand(kCmdC).checked);
}

TEST_F(DocViewTest, MenusAndTheSharedActionsShowTheStates) {
    static constexpr MenuItem kItems[] = {{kCmdA, "&A"}, {}, {kCmdB, "&B"}, {kCmdC, "&C"}};
    static constexpr MenuItem kBar[] = {{0, "&Menu", kItems}};
    frame->SetMenuBarItems(kBar);
    NewDoc();
    QMenu* menu = frame->MenuBarPopup(0);
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_FALSE(items[2]->isEnabled());
    EXPECT_TRUE(items[3]->isChecked());

    QAction* shared = frame->Action(kCmdB);
    frame->UpdateCommandUi();
    EXPECT_FALSE(shared->isEnabled());
    ViewOf(app.Documents().front())->allowB = true;
    frame->UpdateCommandUi();
    EXPECT_TRUE(shared->isEnabled());
}

TEST_F(DocViewTest, AContextMenuRoutesTheChosenCommandOnce) {
    static constexpr MenuItem kItems[] = {{kCmdA, "&A"}, {kCmdB, "&B"}};
    TestView* view = ViewOf(NewDoc());
    ui.menuSteps.push_back([](QMenu& m) { return ScriptedQtUi::FindAction(m, kCmdA); });
    EXPECT_EQ(frame->TrackPopupMenu(kItems, QPoint(10, 10)), kCmdA);
    EXPECT_EQ(view->ranA, 1);
    // A greyed item chosen anyway does nothing.
    ui.menuSteps.push_back([](QMenu& m) { return ScriptedQtUi::FindAction(m, kCmdB); });
    EXPECT_EQ(frame->TrackPopupMenu(kItems, QPoint(10, 10)), 0);
    ASSERT_EQ(ui.menusShown.size(), 2u);
    EXPECT_EQ(ui.menusShown[0], (QStringList{QStringLiteral("&A"), QStringLiteral("&B")}));
}

TEST_F(DocViewTest, NewDocumentsAreNumberedAndARefusedOneLeavesNothing) {
    TestDoc* first = NewDoc();
    TestDoc::acceptNew = false;
    EXPECT_EQ(NewDoc(), nullptr);
    TestDoc::acceptNew = true;
    TestDoc* second = NewDoc();
    EXPECT_EQ(first->Title(), QStringLiteral("Doc1"));
    EXPECT_EQ(second->Title(), QStringLiteral("Doc2"));
    EXPECT_EQ(frame->ChildCount(), 2);
    EXPECT_EQ(app.Documents().size(), 2u);
}

// A view that cannot be shown leaves no window; a document it was the only view of goes with it.
TEST_F(DocViewTest, AViewThatCannotBeShownLeavesNoWindow) {
    TestDoc* doc = NewDoc();
    TestView::refuse = true;
    EXPECT_EQ(NewDoc(), nullptr);
    EXPECT_EQ(app.Template(0).OpenDocumentFile("curve.djm"), nullptr);
    EXPECT_EQ(app.Template(0).CreateNewFrame(*doc), nullptr);
    app.Template(0).InitialUpdateFrame(nullptr);
    EXPECT_EQ(frame->ChildCount(), 1);
    ASSERT_EQ(app.Documents().size(), 1u);
    EXPECT_EQ(app.Documents().front(), doc);
    EXPECT_EQ(doc->Views().size(), 1u);
    EXPECT_EQ(ViewOf(doc)->initialUpdates, 1);
}

TEST_F(DocViewTest, TheCaptionShowsTheModifiedMarkAndKeepsItsOwnText) {
    TestDoc* doc = NewDoc();
    ChildFrame* frame = this->frame->ActiveChild();
    frame->SetCaption(QStringLiteral("odd [*] name"));
    EXPECT_EQ(frame->Caption(), QStringLiteral("odd [*] name"));
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(frame->ModifiedMark());
    EXPECT_EQ(frame->ShownCaption(), QStringLiteral("odd [*] name*"));
    // Qt shows a doubled "[*]" as it is.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("odd [*][*] name*"));
    doc->SetModifiedFlag(false);
    EXPECT_FALSE(frame->ModifiedMark());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("odd [*][*] name"));
}

TEST_F(DocViewTest, AFileAlreadyOpenIsBroughtForwardNotReadAgain) {
    test::TempDir dir;
    const std::string path = dir.File("a.djm");
    test::WriteFile(path, "1 2\n");
    std::filesystem::create_symlink(path, dir.File("link.djm"));
    auto* doc = static_cast<TestDoc*>(app.OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    NewDoc();
    EXPECT_NE(frame->ActiveView()->GetDocument().Title(), doc->Title());
    // The same file by another name: matched by its canonical path.
    EXPECT_EQ(app.OpenDocumentFile(dir.File("link.djm")), doc);
    EXPECT_EQ(app.OpenDocumentFile(dir.Path().string() + "/./a.djm"), doc);
    EXPECT_EQ(doc->opens, 1);
    EXPECT_EQ(&frame->ActiveView()->GetDocument(), doc);
    EXPECT_EQ(app.RecentFiles().Files().front(), path);
    EXPECT_EQ(app.OpenDocumentFile(dir.File("bad.djm")), nullptr);
    EXPECT_EQ(frame->ChildCount(), 2);
}

TEST_F(DocViewTest, OnlyTheLastWindowOfAModifiedDocumentAsks) {
    TestDoc* doc = NewDoc();
    ChildFrame* second = app.Template(0).CreateNewFrame(*doc);
    app.Template(0).InitialUpdateFrame(second);
    doc->SetModifiedFlag(true);
    ASSERT_EQ(frame->ChildCount(), 2);

    EXPECT_TRUE(second->close());
    QApplication::processEvents();
    EXPECT_TRUE(ui.messages.empty());

    // Cancel keeps the window; No closes it and the document goes.
    ChildFrame* last = frame->ActiveChild();
    ui.answers = {UiServices::Answer::Cancel};
    EXPECT_FALSE(last->close());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "¿Guardar los cambios en Doc1?");
    EXPECT_EQ(ui.messages[0].buttons, UiServices::Buttons::YesNoCancel);
    ui.answers = {UiServices::Answer::No};
    EXPECT_TRUE(last->close());
    QApplication::processEvents();
    EXPECT_EQ(frame->ChildCount(), 0);
    EXPECT_TRUE(app.Documents().empty());
}

TEST_F(DocViewTest, YesSavesAndANewDocumentAsksForAName) {
    test::TempDir dir;
    TestDoc* doc = NewDoc();
    doc->SetModifiedFlag(true);
    ui.answers = {UiServices::Answer::Yes};
    // The first save fails: the window stays and the document stays modified.
    TestDoc::failSave = true;
    ui.fileAnswers.push_back({true, {QString::fromStdString(dir.File("new.djm"))}, 0});
    EXPECT_FALSE(frame->ActiveChild()->close());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->PathName().empty());
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_TRUE(ui.fileRequests[0].save);
    ASSERT_EQ(ui.fileRequests[0].filters.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filters[0].description, QStringLiteral("Doc Files (*.djm)"));

    TestDoc::failSave = false;
    ui.answers = {UiServices::Answer::Yes};
    ui.fileAnswers.push_back({true, {QString::fromStdString(dir.File("new.djm"))}, 0});
    EXPECT_TRUE(frame->ActiveChild()->close());
    EXPECT_EQ(doc->saved.back(), dir.File("new.djm"));
}

TEST_F(DocViewTest, SaveAllModifiedStopsAtTheFirstCancel) {
    TestDoc* a = NewDoc();
    TestDoc* b = NewDoc();
    TestDoc* c = NewDoc();
    for (TestDoc* d : {a, b, c})
        d->SetModifiedFlag(true);
    ui.answers = {UiServices::Answer::No, UiServices::Answer::Cancel};
    EXPECT_FALSE(app.SaveAllModified());
    EXPECT_EQ(ui.messages.size(), 2u);
}

// A window closed while a computation on other threads still reads its data waits for it: the
// computation is asked to stop and the window goes once the computation has ended.
TEST_F(DocViewTest, AWindowClosedWhileBusyStopsTheWorkAndClosesAfterIt) {
    TestDoc* doc = NewDoc();
    QPointer<ChildFrame> child = ViewOf(doc)->Frame();
    int stops = 0;
    ui.BeginBusy([&] { ++stops; });
    EXPECT_FALSE(child->close());
    QApplication::processEvents();
    EXPECT_EQ(stops, 1);
    ASSERT_FALSE(child.isNull());
    EXPECT_FALSE(child->IsClosing());
    EXPECT_EQ(app.Template(0).Documents().size(), 1u);
    ui.EndBusy();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(child.isNull() || child->IsClosing());
    EXPECT_TRUE(app.Template(0).Documents().empty());
}

TEST(RecentFileMenuText, NumbersShortensAndKeepsAmpersands) {
    EXPECT_EQ(RecentFileMenuText(0, "/d/a&b.djm"), QStringLiteral("&1 /d/a&&b.djm"));
    const QString longText =
        RecentFileMenuText(3, "/home/observer/very/long/folder/names/that/go/on/star.djm");
    EXPECT_TRUE(longText.startsWith(QStringLiteral("&4 ")));
    EXPECT_TRUE(longText.endsWith(QStringLiteral("/star.djm")));
    EXPECT_TRUE(longText.contains(QStringLiteral("...")));
    EXPECT_LE(longText.size(), 44);
}

}  // namespace
}  // namespace qel
