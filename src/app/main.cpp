// Entry point of the Qel desktop program.
#include <QApplication>
#include <QStandardPaths>

#include "app/application.h"
#include "app/frames.h"
#include "platform/profile.h"
#include "platform/qt/qt_ui.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qel"));
    QApplication::setDesktopFileName(QStringLiteral("qel"));
    const std::string configDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    qel::Profile profile(qel::ProfilePath(configDir));
    qel::QtUi ui;
    int status = 1;
    {
        qel::CQelApp qelApp(ui, profile);
        QStringList words = QApplication::arguments();
        words.removeFirst();
        if (qelApp.InitInstance(words)) {
            status = QApplication::exec();
            qelApp.ExitInstance();
        }
    }
    return status;
}
