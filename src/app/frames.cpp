// The main frame, the document-window frame and the start-up picture.
#include "app/frames.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include "app/application.h"
#include "platform/cformat.h"
#include "resources/command_ids.h"
#include "resources/menus.h"
#include "resources/pictures.h"
#include "resources/strings.h"

namespace qel {

// ---------------------------------------------------------------------------------------------
// WindowPlacement

std::optional<WindowPlacement> ParseWindowPlacement(const std::string& text) {
    WindowPlacement p;
    const int n = Scan(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &p.flags, &p.showCommand,
                       &p.minX, &p.minY, &p.maxX, &p.maxY, &p.left, &p.top, &p.right, &p.bottom);
    if (n != 10)
        return std::nullopt;
    return p;
}

std::string FormatWindowPlacement(const WindowPlacement& p) {
    return Format("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCommand, p.minX, p.minY, p.maxX,
                  p.maxY, p.left, p.top, p.right, p.bottom);
}

// ---------------------------------------------------------------------------------------------
// StartupPicture

StartupPicture::StartupPicture(QWidget* owner)
    : QWidget(owner), picture_(res::StartupPicture()), timer_(new QTimer(this)) {
    // A frameless child of the main window, above the rest of it: a window of its own would be
    // stacked by the desktop, which maps the main window after it and puts it on top, and it
    // would take the activation and the keyboard with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Acerca de QEL"));
    setFixedSize(picture_.size());
    CentreOnOwner();
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &StartupPicture::Dismiss);
    timer_->start(kLifetimeMs);
    qApp->installEventFilter(this);
}

StartupPicture::~StartupPicture() {
    qApp->removeEventFilter(this);
}

void StartupPicture::CentreOnOwner() {
    if (const QWidget* owner = parentWidget())
        move(owner->rect().center() - rect().center());
}

void StartupPicture::ShowOverOwner() {
    if (finished_)
        return;
    CentreOnOwner();
    show();
    raise();
    repaint();
}

void StartupPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    const QString version = QString::fromUtf8(res::kVersionText);
    painter.setFont(QApplication::font());
    painter.setPen(Qt::black);
    // Centred on x = 140 with its top at y = 82, over the picture (no background).
    const QFontMetrics metrics(painter.font());
    const int width = metrics.horizontalAdvance(version);
    painter.drawText(140 - width / 2, 82 + metrics.ascent(), version);
}

bool StartupPicture::eventFilter(QObject* watched, QEvent* event) {
    if (finished_)
        return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            // The key goes on to do its work (an accelerator, a menu's Alt key): the picture
            // only stood in front.
            Dismiss();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress: {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton ||
                button == Qt::MiddleButton) {
                // A click on the picture only closes it; one elsewhere (a menu, a button)
                // also does what it was aimed at.
                const bool onPicture = watched == this;
                Dismiss();
                return onPicture;
            }
            return false;
        }
        default:
            return false;
    }
}

void StartupPicture::Dismiss() {
    if (finished_)
        return;
    finished_ = true;
    timer_->stop();
    qApp->removeEventFilter(this);
    QWidget* owner = parentWidget();
    close();
    if (owner)
        owner->repaint();
    emit Closed();
}

// ---------------------------------------------------------------------------------------------
// CMainFrame

CMainFrame::CMainFrame(CQelApp& app)
    : MdiFrame(app, MenuTables{&res::FindMenu, cmd::kFileMruFirst, &res::CommandPrompt}),
      app_(app) {
    setObjectName(QStringLiteral("CMainFrame"));
    SetAppTitle(QStringLiteral("Qel"));
    setWindowIcon(res::AppIcon());
    setAcceptDrops(true);
    resize(800, 600);
    SetAccelerators(res::Accelerators());
    SetMenuBarItems(res::FindMenu(res::kMainFrame));
    CreateToolBar();
    CreateStatusBar();
    RegisterCommands();
    connect(this, &MdiFrame::ChildCountChanged, this, &CMainFrame::UpdateMenuForChildren);
    connect(this, &MdiFrame::ChildCountChanged, this, &CMainFrame::ForgetOtherWindowsStatusText);
}

CMainFrame::~CMainFrame() {
    DestroyChildren();
}

void CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(QStringLiteral("Qel"), this);
    toolBar_->setObjectName(QStringLiteral("0xE800"));
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(16, 16));
    for (const res::ToolbarButton& b : res::Toolbar()) {
        if (b.id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = Action(b.id);
        QString text = QString::fromUtf8(b.text).remove(QLatin1Char('&'));
        if (text.endsWith(QStringLiteral("...")))
            text.chop(3);
        action->setText(text);
        const QString prompt = CommandPrompt(b.id);
        action->setToolTip(prompt.isEmpty() ? text : prompt);
        // The shared action is hovered only on its button: the menus have actions of their own.
        connect(action, &QAction::hovered, this,
                [this, prompt] { ShowCommandPrompt(prompt, true); });
        action->setIcon(res::ToolbarIcon(b.icon));
        toolBar_->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    toolBar_->installEventFilter(this);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("0xE801"));
    messagePane_ = new QLabel(QString::fromUtf8(res::kReadyPrompt), bar);
    messagePane_->setObjectName(QStringLiteral("messagePane"));
    bar->addWidget(messagePane_, 1);
    textPane_ = new QLabel(bar);
    textPane_->setObjectName(QStringLiteral("textPane"));
    textPane_->setMinimumWidth(180);
    bar->addPermanentWidget(textPane_);
    // Not every desktop lets a program read the lock keys: the indicators keep their place
    // and read as "off".
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(QString::fromLatin1(indicator), bar);
        pane->setEnabled(false);
        bar->addPermanentWidget(pane);
    }
}

void CMainFrame::RegisterCommands() {
    OnCommand(
        cmd::kCloseAll, [this] { OnCloseAll(); },
        [this](CmdUi& ui) { ui.Enable(ChildCount() >= 1); });
    // Run by the application; enabled here by the number of document windows.
    OnCommandUi(cmd::kOperateSeries, [this](CmdUi& ui) {
        ui.Enable(ChildCount() >= 1 && app_.HandlesCommand(cmd::kOperateSeries));
    });
    OnCommandUi(cmd::kOverlayCurves, [this](CmdUi& ui) {
        ui.Enable(ChildCount() >= 2 && app_.HandlesCommand(cmd::kOverlayCurves));
    });
    const auto hasActive = [this](CmdUi& ui) { ui.Enable(ActiveChild() != nullptr); };
    OnCommand(
        cmd::kWindowCascade, [this] { MdiArea()->cascadeSubWindows(); }, hasActive);
    OnCommand(
        cmd::kWindowTileHorz, [this] { Tile(true); }, hasActive);
    OnCommand(
        cmd::kWindowTileVert, [this] { Tile(false); }, hasActive);
    OnCommand(
        cmd::kWindowArrange,
        [this] {
            // Minimised windows in a row along the bottom.
            int x = 0;
            for (ChildFrame* child : Children())
                if (child->isMinimized()) {
                    child->move(x, MdiArea()->viewport()->height() - child->height());
                    x += child->width();
                }
        },
        hasActive);
    OnCommand(
        cmd::kViewToolbar, [this] { toolBar_->setVisible(!toolBar_->isVisible()); },
        [this](CmdUi& ui) { ui.SetCheck(toolBar_->isVisible()); });
    OnCommand(
        cmd::kViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](CmdUi& ui) { ui.SetCheck(statusBar()->isVisible()); });
}

void CMainFrame::Tile(bool rows) {
    // Horizontal tiles are rows one above another, vertical ones columns side by side.
    // Minimised windows stay as they are, in a row along the bottom that the tiles leave free.
    std::vector<ChildFrame*> children;
    int iconRow = 0;
    for (ChildFrame* child : Children()) {
        if (child->isMinimized())
            iconRow = std::max(iconRow, child->height());
        else
            children.push_back(child);
    }
    QRect area = MdiArea()->viewport()->rect();
    area.setHeight(std::max(1, area.height() - iconRow));
    const int n = static_cast<int>(children.size());
    for (int i = 0; i < n; ++i) {
        children[i]->showNormal();
        if (rows) {
            const int y0 = area.height() * i / n;
            const int y1 = area.height() * (i + 1) / n;
            children[i]->setGeometry(0, y0, area.width(), y1 - y0);
        } else {
            const int x0 = area.width() * i / n;
            const int x1 = area.width() * (i + 1) / n;
            children[i]->setGeometry(x0, 0, x1 - x0, area.height());
        }
    }
}

void CMainFrame::UpdateMenuForChildren(int count) {
    const bool wantDocumentMenu = count > 0;
    if (wantDocumentMenu == documentMenu_)
        return;
    documentMenu_ = wantDocumentMenu;
    if (wantDocumentMenu) {
        SetMenuBarItems(res::FindMenu(res::kDocument));
        EnablePopup(res::kAnalysisMenuPosition, false);
    } else {
        SetMenuBarItems(res::FindMenu(res::kMainFrame));
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toolBar_ && event->type() == QEvent::Leave && !QApplication::activePopupWidget())
        ShowCommandPrompt(QString(), false);
    return MdiFrame::eventFilter(watched, event);
}

void CMainFrame::ShowCommandPrompt(const QString& prompt, bool menuOpen) {
    messagePane_->setText(menuOpen ? prompt : QString::fromUtf8(res::kReadyPrompt));
}

QString CMainFrame::MessageText() const {
    return messagePane_->text();
}

void CMainFrame::ShowStatusText(const QString& text) {
    statusTextOwner_ = ActiveChild();
    textPane_->setText(text);
    textPane_->repaint();
}

QString CMainFrame::StatusText() const {
    return textPane_->text();
}

WindowPlacement CMainFrame::CurrentPlacement() const {
    WindowPlacement p;
    const Qt::WindowStates state = windowState();
    // Maximised at this moment; a minimised window is not, whatever it returns to.
    p.flags = (state & Qt::WindowMaximized) && !(state & Qt::WindowMinimized) ? 2u : 0u;
    p.showCommand = state & Qt::WindowMinimized   ? kShowMinimized
                    : state & Qt::WindowMaximized ? kShowMaximized
                                                  : kShowNormal;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    return p;
}

void CMainFrame::SavePlacement() {
    Profile& profile = app_.GetProfile();
    profile.WriteString("General", "WindowPos", FormatWindowPlacement(CurrentPlacement()));
    profile.Flush();
}

namespace {

// The restored rectangle, moved onto a screen when no screen shows enough of it (a monitor
// that is no longer there must not hide the program).
QRect VisibleRect(const WindowPlacement& p) {
    // A damaged text may hold any numbers: nothing beyond what a desktop can hold is used.
    constexpr long long kFar = 1 << 24;
    const long long width = static_cast<long long>(p.right) - p.left;
    const long long height = static_cast<long long>(p.bottom) - p.top;
    if (width < 100 || height < 50 || width > kFar || height > kFar || p.left < -kFar ||
        p.left > kFar || p.top < -kFar || p.top > kFar)
        return {};
    QRect r(p.left, p.top, static_cast<int>(width), static_cast<int>(height));
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect shown = s->availableGeometry().intersected(r);
        if (shown.width() >= 50 && shown.height() >= 30)
            return r;
    }
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableGeometry();
        r.setSize(r.size().boundedTo(avail.size()));
        r.moveCenter(avail.center());
    }
    return r;
}

}  // namespace

void CMainFrame::RestorePlacement(int startShowCommand) {
    const std::string text = app_.GetProfile().GetString("General", "WindowPos", "");
    const std::optional<WindowPlacement> saved = ParseWindowPlacement(text);
    int show = startShowCommand;
    if (saved) {
        WindowPlacement p = *saved;
        if (startShowCommand != kShowNormal)
            p.showCommand = static_cast<unsigned>(startShowCommand);
        if (const QRect r = VisibleRect(p); r.isValid())
            setGeometry(r);
        show = static_cast<int>(p.showCommand);
        if ((show == kShowMinimized || show == 6 || show == 7) && (p.flags & 2u)) {
            // Minimised, and restored to the maximised state later.
            setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
            show = -1;
        }
    }
    switch (show) {
        case -1:
            setVisible(true);
            break;
        case kShowMinimized:
        case 6:  // minimise
        case 7:  // show minimised without activating
            showMinimized();
            break;
        case kShowMaximized:
            showMaximized();
            break;
        default:  // normal, and anything that would leave the program invisible
            showNormal();
            break;
    }
    repaint();
}

void CMainFrame::ShowStartupPicture() {
    if (picture_ && !picture_->IsFinished())
        return;
    picture_ = new StartupPicture(this);
    // Made with the main window, but shown once the main window is on the screen: shown first,
    // it would lie beneath the main window and take the user's first click unseen.
    if (isVisible())
        picture_->ShowOverOwner();
}

void CMainFrame::showEvent(QShowEvent* event) {
    MdiFrame::showEvent(event);
    if (picture_ && !picture_->IsFinished() && !picture_->isVisible())
        picture_->ShowOverOwner();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    MdiFrame::resizeEvent(event);
    // The desktop may place or maximise the main window after it first shows.
    if (picture_ && !picture_->IsFinished())
        picture_->CentreOnOwner();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    MdiFrame::moveEvent(event);
    if (picture_ && !picture_->IsFinished())
        picture_->CentreOnOwner();
}

void CMainFrame::OnCloseAll() {
    std::vector<QPointer<ChildFrame>> children;
    for (ChildFrame* c : Children())
        children.emplace_back(c);
    for (const QPointer<ChildFrame>& c : children)
        if (c)
            c->close();  // a Cancel at the save question keeps this one; the others go on
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A search under way stops first; the program then closes as asked.
    if (app_.Ui().Busy()) {
        event->ignore();
        app_.Ui().StopBusyThen(this, [this] { close(); });
        return;
    }
    // Written at every close request, also when the save question then cancels it.
    SavePlacement();
    if (!app_.SaveAllModified()) {
        event->ignore();
        return;
    }
    // The documents were answered for: the windows go without asking again.
    for (ChildFrame* c : Children())
        c->hide();
    if (picture_)
        picture_->Dismiss();
    event->accept();
}

namespace {

// The files are only read: the program that dragged them is told they were copied, so that it
// never takes the drop for a move and removes its originals.
void AcceptAsCopy(QDropEvent& event) {
    if (event.possibleActions() & Qt::CopyAction) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) {
                AcceptAsCopy(*event);
                return;
            }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // Only local file names: nothing dropped is ever run or fetched.
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    if (files.empty())
        return;
    AcceptAsCopy(*event);
    activateWindow();
    // Opened once the drop is over, as the desktop hands dropped files over: a message about a
    // file that cannot be read must not hold the drag of the program the files came from.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
            for (const std::string& f : files)
                app_.OpenDocumentFile(f);
        },
        Qt::QueuedConnection);
}

void CMainFrame::OnActiveChildChanged() {
    MdiFrame::OnActiveChildChanged();
    ForgetOtherWindowsStatusText();
}

void CMainFrame::ForgetOtherWindowsStatusText() {
    // The position shown belongs to the window that wrote it: another window, or none, has
    // no cursor position until the mouse moves over it.
    if (ActiveChild() != statusTextOwner_.data() && !textPane_->text().isEmpty())
        ShowStatusText(QString());
}

// ---------------------------------------------------------------------------------------------
// CQelMDIChild

CQelMDIChild::CQelMDIChild(CMainFrame& mainFrame) : mainFrame_(mainFrame) {
    setWindowIcon(res::DocumentIcon());
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CQelMDIChild::OnStateChanged);
}

void CQelMDIChild::ActivateFrame(int showCommand) {
    if (showCommand < 0)
        showCommand = mainFrame_.MaximizeChildren() ? static_cast<int>(Qt::WindowMaximized)
                                                    : static_cast<int>(Qt::WindowNoState);
    ChildFrame::ActivateFrame(showCommand);
}

void CQelMDIChild::OnStateChanged(Qt::WindowStates, Qt::WindowStates newState) {
    if (!isVisible())
        return;
    if (newState & Qt::WindowMaximized)
        mainFrame_.SetMaximizeChildren(true);
    else if (!(newState & Qt::WindowMinimized))
        mainFrame_.SetMaximizeChildren(false);
}

}  // namespace qel
