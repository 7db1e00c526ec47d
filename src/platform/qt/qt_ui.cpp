// The user-interface services on Qt widgets.
#include "platform/qt/qt_ui.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>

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

void QtUi::BeginBusy(std::function<void()> stop) {
    busyStop_ = std::move(stop);
}

void QtUi::EndBusy() {
    busyStop_ = nullptr;
    // Posted, so they run when the computation's caller has returned to the event loop.
    for (auto& [context, then] : afterBusy_)
        if (context)
            QTimer::singleShot(0, context.data(), std::move(then));
    afterBusy_.clear();
}

void QtUi::StopBusyThen(QObject* context, std::function<void()> then) {
    if (!busyStop_) {
        then();
        return;
    }
    afterBusy_.emplace_back(context, std::move(then));
    busyStop_();
}

void FitDialogToTitle(QDialog& dialog) {
    QFont font = dialog.font();
    font.setBold(true);
    // A title bar's font can be a little larger than the program's; the room of the icon,
    // the three buttons and the borders of a common one.
    constexpr int kTitleBarRoom = 150;
    const int text = QFontMetrics(font).horizontalAdvance(dialog.windowTitle());
    int wanted = text + text / 4 + kTitleBarRoom;
    if (const QScreen* screen = dialog.screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (dialog.minimumWidth() < wanted)
        dialog.setMinimumWidth(wanted);
}

int QtUi::ExecDialog(QDialog& dialog) {
    FitDialogToTitle(dialog);
    return dialog.exec();
}

QAction* QtUi::ExecMenu(QMenu& menu, const QPoint& globalPos) {
    return menu.exec(globalPos);
}

FileDialogResult QtUi::RunFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(mainWindow_, request.caption, request.directory);
    // Our own dialog on every desktop: the filter descriptions then read exactly as given and
    // the run goes through ExecDialog like every other modal run.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);  // ChooseFiles asks
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save       ? QFileDialog::AnyFile
                       : request.multiple ? QFileDialog::ExistingFiles
                                          : QFileDialog::ExistingFile);
    // With the details hidden the dialog shows the text before the last parenthesis, so the
    // description keeps its own "(*.djm)" and the pattern list follows it.
    QStringList filters;
    for (const FileFilter& f : request.filters)
        filters << f.description + QStringLiteral(" (") + f.patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    dialog.setNameFilters(filters);
    // With the details hidden, selectNameFilter looks for the patterns among the descriptions
    // and finds nothing; the filter list itself is chosen from, as a person does.
    auto* filterList = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (request.selectedFilter > 0 && request.selectedFilter < filters.size()) {
        if (filterList) {
            filterList->setCurrentIndex(request.selectedFilter);
            emit filterList->activated(request.selectedFilter);
        } else {
            dialog.selectNameFilter(filters[request.selectedFilter]);
        }
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    FileDialogResult result;
    result.accepted = ExecDialog(dialog) == QDialog::Accepted;
    result.selectedFilter =
        std::max(0, filterList ? filterList->currentIndex()
                               : static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    if (result.accepted)
        result.files = dialog.selectedFiles();
    if (result.files.isEmpty())
        result.accepted = false;
    return result;
}

namespace {

// The screen's logical resolution, which turns the dialog's points into the pixels a negative
// height asks for.
double ScreenDpiY(const QWidget* window) {
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0.0 ? dpi : 96.0;
}

}  // namespace

FontSpec FontSpecFromChoice(const QFont& chosen, const FontSpec& initial, double dpiY) {
    FontSpec spec = initial;
    int pixels = chosen.pixelSize();
    if (pixels <= 0)
        pixels = static_cast<int>(
            std::lround(std::clamp(chosen.pointSizeF(), 1.0, 1000.0) * dpiY / 72.0));
    spec.height = -std::max(pixels, 1);
    spec.width = 0;
    spec.weight = chosen.weight();
    spec.italic = chosen.italic() ? 1 : 0;
    spec.faceName = chosen.family().left(FontSpec::kMaxFaceName).toStdString();
    return spec;
}

std::optional<FontSpec> QtUi::ChooseFont(const FontSpec& initial) {
    const double dpiY = ScreenDpiY(mainWindow_);
    QFont shown(QString::fromStdString(initial.faceName));
    const int pixels = std::clamp(std::abs(initial.height), 1, 10000);
    shown.setPointSizeF(initial.height == 0 ? 9.0 : pixels * 72.0 / dpiY);
    if (initial.weight > 0)
        shown.setWeight(static_cast<QFont::Weight>(std::clamp(initial.weight, 100, 900)));
    shown.setItalic(initial.italic != 0);

    QFontDialog dialog(shown, mainWindow_);
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    dialog.setOption(QFontDialog::ScalableFonts, true);
    // Underline and strike-out are the dialog's only check boxes, in its effects group: a
    // graph's fonts have no effects, so the group is not offered.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget()))
            group->hide();
        else
            box->hide();
    }
    if (ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return FontSpecFromChoice(dialog.currentFont(), initial, dpiY);
}

std::optional<Rgb> QtUi::ChooseColour(Rgb initial) {
    QColorDialog dialog(QColor(initial.r, initial.g, initial.b), mainWindow_);
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QColor c = dialog.currentColor().toRgb();
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

FileDialogResult QtUi::ChooseFiles(const FileDialogRequest& request) {
    FileDialogRequest next = request;
    for (;;) {
        FileDialogResult result = RunFileDialog(next);
        if (!result.accepted || !request.save || !QFileInfo::exists(result.files.front()))
            return result;
        const QString question =
            result.files.front() +
            QStringLiteral("\nThis file already exists.\nReplace existing file?");
        if (Message(question.toStdString(), Icon::Exclamation, Buttons::YesNo) == Answer::Yes)
            return result;
        const QFileInfo chosen(result.files.front());
        next.directory = chosen.absolutePath();
        next.fileName = chosen.fileName();
        next.selectedFilter = result.selectedFilter;
    }
}

bool QtUi::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace qel
