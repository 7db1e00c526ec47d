// The search progress dialog.
#include "analysis/ui/search_progress_dialog.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/ui/progress_bar.h"

namespace qel {

SearchProgressDialog::SearchProgressDialog(QWidget* mainWindow, QWidget* owner)
    : QDialog(mainWindow),
      mainWindow_(mainWindow),
      owner_(owner),
      text_(new QLabel(QStringLiteral("Buscando periodos"), this)),
      bar_(new ProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancelar"), this)) {
    setWindowTitle(QStringLiteral("Exploración de Periodos"));
    setModal(false);
    text_->setObjectName(QStringLiteral("1046"));
    bar_->setObjectName(QStringLiteral("1006"));
    cancel_->setObjectName(QStringLiteral("2"));
    cancel_->setDefault(true);
    text_->setAlignment(Qt::AlignCenter);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    connect(cancel_, &QPushButton::clicked, this, &SearchProgressDialog::RequestCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(buttons);
}

SearchProgressDialog::~SearchProgressDialog() {
    // A dialog that goes without its End still gives the main window back.
    if (begun_ && mainWindow_)
        mainWindow_->setEnabled(true);
}

void SearchProgressDialog::Begin(const std::string& caption, const std::string& text, int steps) {
    begun_ = true;
    cancelled_ = false;
    // Disabling the main window takes the focus from its active document window; without it
    // the document area, activated again, would bring another window to the front.
    if (!focus_)
        focus_ = QApplication::focusWidget() ? QApplication::focusWidget() : owner_.data();
    if (mainWindow_)
        mainWindow_->setEnabled(false);
    // Disabling a window disables its dialogs too; this one must take the Cancel.
    setEnabled(true);
    setWindowTitle(QString::fromStdString(caption));
    text_->setText(QString::fromStdString(text));
    bar_->setAccessibleName(QString::fromStdString(text));
    bar_->SetRange(steps);
    bar_->SetPosition(0);
    show();
    // A window not yet shown (a periodogram searching before it first appears) has no place:
    // the dialog goes over the main window then.
    QWidget* over = owner_ && owner_->isVisible() ? owner_.data() : mainWindow_.data();
    if (over) {
        const QPoint centre = over->mapToGlobal(QPoint(over->width() / 2, over->height() / 2));
        const QRect outer = frameGeometry();
        move(centre - QPoint(outer.width() / 2, outer.height() / 2));
    }
    raise();
    activateWindow();
    cancel_->setFocus();
}

bool SearchProgressDialog::Step(int index) {
    bar_->SetPosition(std::min(index, bar_->State().range));
    bar_->repaint();
    return cancelled_;
}

void SearchProgressDialog::End() {
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    begun_ = false;
    hide();
    // The window that had the keyboard gets it back, and with it its place at the front.
    if (QWidget* focus = std::exchange(focus_, nullptr); focus && focus->isVisible()) {
        focus->activateWindow();
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void SearchProgressDialog::RequestCancel() {
    if (cancelled_)
        return;
    cancelled_ = true;
    emit CancelRequested();
}

void SearchProgressDialog::reject() {
    RequestCancel();
}

void SearchProgressDialog::closeEvent(QCloseEvent* event) {
    RequestCancel();
    event->ignore();
}

}  // namespace qel
