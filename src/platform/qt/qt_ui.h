// The user-interface services on Qt widgets, with the modal runs that the windows and dialogs
// need. Every modal run of the program goes through here, so a test can answer it.
#pragma once

#include <functional>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/ui_services.h"

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace qel {

class QtUi : public UiServices {
  public:
    // Message boxes and dialogs are parented to the window this returns (may be null).
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* MainWindow() const { return mainWindow_; }

    Answer Message(const std::string& text, Icon icon, Buttons buttons) override;
    Answer CaptionedMessage(const std::string& text, const std::string& caption, Icon icon,
                            Buttons buttons) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetStatusText(const std::string& text) override;
    void ProcessPendingEvents() override;

    // Runs a modal dialog; returns QDialog::Accepted or QDialog::Rejected.
    virtual int ExecDialog(QDialog& dialog);
    // Runs a context menu at a global position; returns the chosen action or null.
    virtual QAction* ExecMenu(QMenu& menu, const QPoint& globalPos);

    // The status bar text goes through this hook so the frame can show it.
    void SetStatusSink(std::function<void(const QString&)> sink) { statusSink_ = std::move(sink); }

  private:
    QPointer<QWidget> mainWindow_;
    int waitDepth_ = 0;
    std::function<void(const QString&)> statusSink_;
};

}  // namespace qel
