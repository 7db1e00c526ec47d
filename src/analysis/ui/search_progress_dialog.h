// Dialog 104, the progress of a period search: the algorithm title, the progress bar and a
// Cancel button. It is modeless; from Begin to End the main window is disabled, so the dialog
// is the only window that takes input.
#pragma once

#include <QDialog>
#include <QPointer>

#include "analysis/period_search.h"

class QLabel;
class QPushButton;

namespace qel {

class ProgressBar;

class SearchProgressDialog : public QDialog, public SearchProgress {
    Q_OBJECT

  public:
    // mainWindow is disabled while the dialog shows; the dialog is centred over owner.
    SearchProgressDialog(QWidget* mainWindow, QWidget* owner);
    ~SearchProgressDialog() override;

    void Begin(const std::string& caption, const std::string& text, int steps) override;
    // Moves the bar to the trial done (never past its range) and repaints it at once; true
    // once the user has pressed Cancel. The search runs on other threads, so the interface's
    // own event loop keeps the windows answering meanwhile.
    bool Step(int index) override;
    void End() override;

    bool Cancelled() const { return cancelled_; }
    ProgressBar& Bar() const { return *bar_; }

  signals:
    // Cancel was pressed (or the dialog was asked to close): the search should stop.
    void CancelRequested();

  protected:
    // Escape and the window's close button mean Cancel; neither closes the dialog.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void RequestCancel();

    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> focus_;  // what had the keyboard before the main window was disabled
    QLabel* text_;
    ProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
    bool begun_ = false;
};

}  // namespace qel
