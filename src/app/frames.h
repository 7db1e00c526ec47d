// The frames: the main window CMainFrame with its toolbar, status bar, saved placement and
// start-up picture, and CQelMDIChild, the frame of every document window.
#pragma once

#include <optional>
#include <string>

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "platform/qt/doc_view.h"

class QLabel;
class QTimer;
class QToolBar;

namespace qel {

class CQelApp;

// "WindowPos": placement flags, show command, minimised and maximised positions and the
// restored rectangle, as "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d".
struct WindowPlacement {
    unsigned flags = 0;        // 2: restore to the maximised state
    unsigned showCommand = 1;  // 1 normal, 2 minimised, 3 maximised
    int minX = -1, minY = -1;
    int maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;
};
// Nothing unless the text yields all ten numbers.
std::optional<WindowPlacement> ParseWindowPlacement(const std::string& text);
std::string FormatWindowPlacement(const WindowPlacement& placement);

// The picture shown at start-up and by "&Acerca de QEL...". It closes after 15 seconds or at
// the first key or mouse press anywhere in the program, which still reaches its target (a
// click on the picture itself only closes it).
class StartupPicture : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kLifetimeMs = 15000;
    explicit StartupPicture(QWidget* owner);
    ~StartupPicture() override;
    // Closes it at once, as the timer does.
    void Dismiss();
    // Shows it above its owner, the main window, centred on it.
    void ShowOverOwner();
    void CentreOnOwner();
    bool IsFinished() const { return finished_; }

  signals:
    void Closed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPixmap picture_;
    QTimer* timer_;
    bool finished_ = false;
};

class CMainFrame : public MdiFrame {
    Q_OBJECT

  public:
    explicit CMainFrame(CQelApp& app);
    ~CMainFrame() override;

    CQelApp& QelApp() const { return app_; }

    // The second pane of the status bar, repainted at once.
    void ShowStatusText(const QString& text);
    QString StatusText() const;
    // The message pane: the highlighted command's prompt, "Listo" while no menu is open.
    QString MessageText() const;

    // Applies the saved placement and shows the window with the start show command.
    void RestorePlacement(int startShowCommand);
    WindowPlacement CurrentPlacement() const;
    void SavePlacement();

    bool MaximizeChildren() const { return maximizeChildren_; }
    void SetMaximizeChildren(bool on) { maximizeChildren_ = on; }

    void ShowStartupPicture();
    StartupPicture* Picture() const { return picture_; }

    QToolBar* ToolBar() const { return toolBar_; }

    void OnCloseAll();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void OnActiveChildChanged() override;
    void ShowCommandPrompt(const QString& prompt, bool menuOpen) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateToolBar();
    void CreateStatusBar();
    void RegisterCommands();
    void UpdateMenuForChildren(int count);
    void ForgetOtherWindowsStatusText();
    void Tile(bool rows);

    CQelApp& app_;
    QToolBar* toolBar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    QLabel* textPane_ = nullptr;
    QPointer<ChildFrame> statusTextOwner_;  // the window whose text the pane shows
    QPointer<StartupPicture> picture_;
    bool maximizeChildren_ = false;
    bool documentMenu_ = false;
};

// The frame of every document window. Shown without an explicit show command it opens
// maximised when the maximised-children flag is on; maximising or restoring a visible window
// sets the flag.
class CQelMDIChild : public ChildFrame {
    Q_OBJECT

  public:
    explicit CQelMDIChild(CMainFrame& mainFrame);
    void ActivateFrame(int showCommand = -1) override;

  private:
    void OnStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    CMainFrame& mainFrame_;
};

}  // namespace qel
