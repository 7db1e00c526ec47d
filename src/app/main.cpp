// Entry point of the Qel desktop program.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QWidget>

#include "app/application.h"
#include "app/frames.h"
#include "app/qt_translation.h"
#include "app/shell_open.h"
#include "platform/profile.h"
#include "platform/qt/qt_ui.h"
#include "platform/temporary_files.h"

namespace {

int signalPipe[2] = {-1, -1};

// Before the event loop runs, a dialog of the start-up (a message about the file named on the
// command line, "Columna de Flujo") holds the program in its own loop: a request to end that
// comes then closes that dialog and every later one of the start-up, and the program ends as
// soon as its start is over instead of showing its window.
class StartupEnd : public QObject {
  public:
    bool requested = false;

    void Request() {
        if (!requested)
            QApplication::instance()->installEventFilter(this);
        requested = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
    }
    void Over() { QApplication::instance()->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(object); w && w->isWindow() && w->isModal())
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
};

// A request to end (the session ending, a kill) closes the main window as "&Salir" does, so
// the settings are written as at every normal end. A second request while the first waits (the
// program is busy, or a question holds the close) ends it at once, without leaving the
// temporary file of a save in progress.
void CloseOnTerminate(qel::CQelApp& app, QObject* context, const bool& started,
                      StartupEnd& startupEnd) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [&app, &started, &startupEnd] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (!started)
            startupEnd.Request();
        else if (app.MainWnd())
            app.MainWnd()->close();
        qel::TerminationServed();
    });
    qel::NotifyOnTermination(signalPipe[1]);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qel"));
    QApplication::setDesktopFileName(QStringLiteral("qel"));
    qel::InstallQtSpanish(app);
    const std::string configDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    const std::string profilePath = qel::ProfilePath(configDir);
    QStringList words = QApplication::arguments();
    words.removeFirst();

    // A file opened from the desktop while Qel runs with the same settings goes there.
    const QString shellName = qel::ShellOpenName(profilePath);
    const std::string fileName = qel::CommandLineFileName(words);
    if (!fileName.empty() && qel::HandToRunningProgram(shellName, fileName))
        return 0;

    qel::Profile profile(profilePath);
    qel::QtUi ui;
    int status = 1;
    {
        qel::CQelApp qelApp(ui, profile);
        bool started = false;
        StartupEnd startupEnd;
        CloseOnTerminate(qelApp, &app, started, startupEnd);
        qel::ShellOpenServer shellOpen;
        QObject::connect(&shellOpen, &qel::ShellOpenServer::FileRequested, &app,
                         [&qelApp](const QString& file) {
                             qelApp.OpenDocumentFile(file.toStdString());
                             if (qel::CMainFrame* frame = qelApp.MainWnd()) {
                                 frame->raise();
                                 frame->activateWindow();
                             }
                         });
        if (qelApp.InitInstance(words)) {
            startupEnd.Over();
            started = true;
            if (startupEnd.requested) {
                status = 0;
            } else {
                shellOpen.Listen(shellName);
                status = QApplication::exec();
            }
            qelApp.ExitInstance();
        }
    }
    return status;
}
