// The user-interface services on Qt widgets.
#include "platform/qt/qt_ui.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>

namespace qel {

UiServices::Answer QtUi::Message(const std::string& text, Icon icon, Buttons buttons) {
    return CaptionedMessage(text, std::string(), icon, buttons);
}

UiServices::Answer QtUi::CaptionedMessage(const std::string& text, const std::string& caption,
                                          Icon icon, Buttons buttons) {
    QMessageBox box(mainWindow_);
    box.setWindowTitle(caption.empty() ? QStringLiteral("Qel") : QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Stop:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // A message must be readable even while a long command shows the wait cursor.
    const bool waiting = waitDepth_ > 0;
    if (waiting)
        QApplication::restoreOverrideCursor();
    const int result = box.exec();
    if (waiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    switch (result) {
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok
                                                                          : Answer::Cancel;
    }
}

void QtUi::BeginWaitCursor() {
    if (waitDepth_++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtUi::EndWaitCursor() {
    if (waitDepth_ == 0)
        return;
    if (--waitDepth_ == 0)
        QApplication::restoreOverrideCursor();
}

void QtUi::SetStatusText(const std::string& text) {
    if (statusSink_)
        statusSink_(QString::fromStdString(text));
}

void QtUi::ProcessPendingEvents() {
    QApplication::processEvents();
}

int QtUi::ExecDialog(QDialog& dialog) {
    return dialog.exec();
}

QAction* QtUi::ExecMenu(QMenu& menu, const QPoint& globalPos) {
    return menu.exec(globalPos);
}

}  // namespace qel
