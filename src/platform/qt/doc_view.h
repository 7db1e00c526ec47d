// The document/view framework: documents with their views, document templates, child frames
// in the multiple-document main frame, and the routing of commands along the active chain.
//
// How a window or document takes part in commands
// -----------------------------------------------
// Views, documents, child frames, the main frame and the application are all CommandTargets
// (platform/command_target.h). Register in the constructor, with the program's command
// identifiers:
//
//     OnCommand(cmd::kSortSeries, [this] { Sort(); });                 // runs it here
//     OnCommandUi(cmd::kSortSeries, [this](CmdUi& ui) { ui.Enable(!Sorted()); });
//     OnCommandUi(cmd::kToolNights, [this](CmdUi& ui) { ui.SetCheck(tool == 5); });
//
// A command goes to the active view, then its document, then the active child frame, the main
// frame and the application; the first target that runs it wins. For enabling, the first
// target along the same chain that has a rule decides (a rule starts from "enabled, unchecked");
// when no target has a rule, the command is enabled exactly when some target runs it. So a
// view may disable a command its document runs, or enable one the application runs.
//
// The menus ask for their states when they open; the toolbar and the accelerators are kept
// current after every command, on focus and window changes, and whenever a target calls
// MdiFrame::RequestCommandUpdate() after changing something a rule depends on.
//
// Context menus: MdiFrame::TrackPopupMenu(res::kMenuLimits, globalPos) builds the menu from its
// table (the MenuTables the frame was made with), refreshes its states, runs it through
// QtUi::ExecMenu (so a test answers it) and routes the chosen command.
//
// A view's life: the template's view factory makes it for a document (View's constructor
// joins the document), the template puts it into a new child frame, calls OnInitialUpdate and
// shows the frame. OnUpdate(sender, hint) comes from Document::UpdateAllViews. Closing the last
// frame of a document destroys the document (after the save question when it is modified).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/command_target.h"
#include "platform/menu_resource.h"
#include "platform/qt/qt_ui.h"

class QAction;
class QMdiArea;
class QMenu;

namespace qel {

class ChildFrame;
class DocApp;
class DocTemplate;
class MdiFrame;
class View;

class Document : public QObject, public CommandTarget {
    Q_OBJECT

  public:
    Document();
    ~Document() override;

    const QString& Title() const { return title_; }
    void SetTitle(const QString& title);
    // The file the document was read from or last given; empty for a new document.
    const std::string& PathName() const { return pathName_; }
    // Sets the file name and the title (the file's name); addToRecent puts it in the
    // recent-file list.
    void SetPathName(const std::string& path, bool addToRecent = true);

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true);

    const std::vector<View*>& Views() const { return views_; }
    // The view of this document in the active frame, else null.
    View* ActiveView() const;
    DocTemplate* Template() const { return template_; }
    // Made by a template: the application is always there.
    DocApp& App() const;
    QtUi& Ui() const;

    // Each view's OnUpdate except sender's.
    void UpdateAllViews(View* sender, int hint = 0);

    // The operations a document kind replaces.
    virtual bool OnNewDocument() { return true; }
    virtual bool OnOpenDocument(const std::string& path);
    virtual bool OnSaveDocument(const std::string& path);

    // The save question for a modified document: "¿Guardar los cambios en %1?". True when the
    // caller may go on (Yes and saved, or No); false on Cancel or a failed save.
    virtual bool SaveModified();
    // True when the frame may close: only the last frame of the document asks about saving.
    bool CanCloseFrame(ChildFrame* frame);
    // Saves to the document's file, or asks for a name when it has none.
    bool DoFileSave();
    // Asks for a name in the platform's save dialog and saves there; the document takes the
    // name when the save succeeds.
    bool DoSave();

  signals:
    void TitleChanged();
    void ModifiedChanged(bool modified);

  private:
    friend class DocTemplate;
    friend class View;
    void AddView(View* view);
    // A view leaves the document when its frame closes; the document leaves the lists when
    // its last view has left, and is deleted when the last view object is gone.
    void DetachView(View* view);
    void ReleaseView();

    QString title_;
    std::string pathName_;
    bool modified_ = false;
    std::vector<View*> views_;
    int liveViews_ = 0;
    DocTemplate* template_ = nullptr;  // none once the document has left its template's list
    DocApp* app_ = nullptr;            // outlives every document
};

class View : public QAbstractScrollArea, public CommandTarget {
    Q_OBJECT

  public:
    explicit View(Document& document);
    ~View() override;

    Document& GetDocument() const { return *document_; }
    // The child frame that holds this view, or null before it is put into one.
    ChildFrame* Frame() const;
    MdiFrame* MainFrame() const;

    // Asked once, before the view goes into a frame: false when the window cannot be had (the
    // view has told the user why), and the view is deleted with no frame made.
    virtual bool CanBeShown() { return true; }
    // Once, after the view is in its frame and before the frame is first shown.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    virtual void OnUpdate(View* sender, int hint);
    // The view's frame became, or stopped being, the active one.
    virtual void OnActivateView(bool active) { (void)active; }

    // Leaves the document (its frame has closed); the object itself goes a little later.
    void Detach();

  signals:
    // The frame has closed: whoever copied from the view lets go of it now, not only when
    // the object goes.
    void Detached();

  private:
    Document* document_;
    bool attached_ = true;
};

// The frame of one view inside the main frame's document area.
class ChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT

  public:
    ChildFrame();
    ~ChildFrame() override;

    void SetView(View* view);
    View* GetView() const { return view_; }
    // The caption without the modified marker.
    void SetCaption(const QString& caption);
    const QString& Caption() const { return caption_; }
    // The document's modified flag, shown as a "*" after the caption.
    void SetModifiedMark(bool modified);
    bool ModifiedMark() const { return modified_; }
    // The caption as shown, with the mark.
    QString ShownCaption() const;

    // Shows the frame; showCommand < 0 means "no explicit show command" (the frame decides).
    virtual void ActivateFrame(int showCommand = -1);
    // Closed and about to be deleted: no longer one of the document windows.
    bool IsClosing() const { return closing_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowCaption();

    QPointer<View> view_;
    QString caption_;
    bool modified_ = false;
    bool closing_ = false;
};

// A document kind with its frame and view: what "open" and "new" make.
class DocTemplate {
  public:
    using DocFactory = std::function<std::unique_ptr<Document>()>;
    using ViewFactory = std::function<View*(Document&)>;
    using FrameFactory = std::function<ChildFrame*()>;

    // docString: the fields of the document string separated by line feeds (window title, base
    // name, new-document name, filter, extension, file-type id, file-type name).
    DocTemplate(DocApp& app, QString docString, DocFactory makeDocument, ViewFactory makeView,
                FrameFactory makeFrame = {});
    ~DocTemplate();
    DocTemplate(const DocTemplate&) = delete;
    DocTemplate& operator=(const DocTemplate&) = delete;

    enum DocStringIndex {
        kWindowTitle,
        kDocName,
        kFileNewName,
        kFilterName,
        kFilterExt,
        kRegFileTypeId,
        kRegFileTypeName
    };
    QString DocString(DocStringIndex index) const;

    // Makes a document: read from path, or new when path is empty; then a frame with its
    // view, initially updated and shown. Null (and nothing left behind) when the document
    // refuses.
    Document* OpenDocumentFile(const std::string& path, bool makeVisible = true);
    // A new frame and view on an existing document, not yet shown.
    // None when the new view cannot be shown (View::CanBeShown); a document then left without
    // any view is deleted with it.
    ChildFrame* CreateNewFrame(Document& document);
    void InitialUpdateFrame(ChildFrame* frame, bool makeVisible = true);

    const std::vector<Document*>& Documents() const { return documents_; }
    DocApp& App() const { return app_; }

  private:
    friend class Document;
    void RemoveDocument(Document* document);

    DocApp& app_;
    QStringList docString_;
    DocFactory makeDocument_;
    ViewFactory makeView_;
    FrameFactory makeFrame_;
    std::vector<Document*> documents_;
    int untitledCount_ = 0;
};

// The most recently used files, newest first.
class RecentFileList {
  public:
    explicit RecentFileList(int size) : size_(size) {}
    void Add(const std::string& path);
    void Remove(int index);
    const std::vector<std::string>& Files() const { return files_; }
    int Size() const { return size_; }
    void Set(std::vector<std::string> files);

  private:
    int size_;
    std::vector<std::string> files_;
};

// The application's part of the framework: the templates and their documents, opening files,
// the recent-file list and the end of the chain of command targets.
class DocApp : public CommandTarget {
  public:
    explicit DocApp(QtUi& ui);
    virtual ~DocApp();

    QtUi& Ui() const { return ui_; }
    void SetMainFrame(MdiFrame* frame) { mainFrame_ = frame; }
    MdiFrame* MainFrame() const { return mainFrame_; }

    DocTemplate& AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate);
    int TemplateCount() const { return static_cast<int>(templates_.size()); }
    DocTemplate& Template(int index) const { return *templates_.at(index); }

    // Every open document, template by template, oldest first.
    std::vector<Document*> Documents() const;
    // The open document of that file (matched by canonical path), else null.
    Document* FindOpenDocument(const std::string& path) const;
    // Opens a file with the first template; a file already open brings its window forward.
    virtual Document* OpenDocumentFile(const std::string& path);

    // The save question for every modified document, in order; false when one is cancelled.
    bool SaveAllModified();

    RecentFileList& RecentFiles() { return recentFiles_; }
    virtual void AddToRecentFileList(const std::string& path);
    // The recent-file list changed; the frame shows it.
    virtual void RecentFilesChanged() {}

    // The platform's save dialog, used when a document without a name is saved from the save
    // question: filter and extension from the document string.
    virtual bool PromptSaveFileName(Document& document, std::string& path);

  private:
    QtUi& ui_;
    MdiFrame* mainFrame_ = nullptr;
    std::vector<std::unique_ptr<DocTemplate>> templates_;
    RecentFileList recentFiles_{4};
};

// The multiple-document main frame: the document area, the commands' actions shared by menus,
// toolbar and accelerators, and the routing.
class MdiFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT

  public:
    explicit MdiFrame(DocApp& app, MenuTables tables = {});
    ~MdiFrame() override;

    DocApp& App() const { return app_; }
    QMdiArea* MdiArea() const { return mdiArea_; }
    ChildFrame* ActiveChild() const;
    View* ActiveView() const;
    // The document windows, topmost first.
    std::vector<ChildFrame*> Children() const;
    int ChildCount() const;
    void AddChild(ChildFrame* frame);
    // A document window came or went.
    void NotifyChildrenChanged();

    // The one action of a command, made on first use; triggering it routes the command.
    QAction* Action(int id);
    // Runs the command along the chain when it is enabled; true when a target ran it.
    bool RouteCommand(int id);
    // Enabled and checked along the chain.
    CmdUi QueryCommand(int id) const;
    // Refreshes every action now / at the next turn of the event loop.
    void UpdateCommandUi();
    void RequestCommandUpdate();

    // The menu bar from a table; replaces what it held.
    void SetMenuBarItems(std::span<const MenuItem> items);
    // Replaces the popup at a position of the menu bar (its text given) / greys it.
    void ReplacePopup(int position, std::span<const MenuItem> items, const QString& text);
    void EnablePopup(int position, bool enabled);
    QMenu* MenuBarPopup(int position) const;
    // Before SetMenuBarItems, so the menus show the keys.
    void SetAccelerators(std::span<const Accelerator> accelerators);

    // A context menu from a table or a menu resource: states refreshed, run through QtUi,
    // the chosen command routed. Returns the chosen command, 0 for none.
    int TrackPopupMenu(std::span<const MenuItem> items, const QPoint& globalPos);
    int TrackPopupMenu(int menuResource, const QPoint& globalPos);

    // The recent files shown in the File menu.
    void SetRecentFiles(const std::vector<std::string>& files);
    // The command's prompt from the tables, empty when it has none.
    QString CommandPrompt(int id) const;
    // The caption: this text, then " - " and the active document's title, or " - [" and the
    // caption of a maximised document window and "]".
    void SetAppTitle(const QString& title);
    void UpdateTitle();

  signals:
    void ChildCountChanged(int count);

  protected:
    // A menu from a table; with route its items run their commands when triggered.
    QMenu* BuildMenu(std::span<const MenuItem> items, QWidget* parent, bool route);
    virtual void OnActiveChildChanged();
    // A menu item was highlighted (menuOpen, with its command's prompt, empty for none), or the
    // last menu closed.
    virtual void ShowCommandPrompt(const QString& prompt, bool menuOpen) {
        (void)prompt;
        (void)menuOpen;
    }
    // Deletes the document windows; the most derived frame calls it first in its destructor.
    void DestroyChildren();

  private:
    static void ShowCmdUi(QAction& action, const CmdUi& ui);
    void UpdateMenu(QMenu* menu);
    void FillWindowList(QMenu* menu);
    std::vector<CommandTarget*> Chain() const;
    // A menu taken off the menu bar: deleted once no command is being run.
    void RetireMenu(QMenu* menu);
    void ReleaseRetiredMenus();

    DocApp& app_;
    QMdiArea* mdiArea_;
    std::unordered_map<int, QAction*> actions_;
    MenuTables tables_;
    std::unordered_map<int, QString> acceleratorText_;
    std::vector<QAction*> windowListActions_;
    bool updatePending_ = false;
    int routing_ = 0;  // commands being run, one inside the other (a dialog's loop)
    std::vector<QPointer<QMenu>> retiredMenus_;
    QPointer<QMdiSubWindow> lastActive_;  // not ChildFrame: it may be half destroyed
    std::vector<std::string> recentFiles_;
    QString appTitle_;
    int lastChildCount_ = 0;
};

// The menu text of a recent file: "&1 name", shortened, with "&" kept literal.
QString RecentFileMenuText(int index, const std::string& path);

}  // namespace qel
