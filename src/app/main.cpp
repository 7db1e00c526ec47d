// Entry point of the Qel desktop program.
#include <QApplication>
#include <QMainWindow>
#include <QStandardPaths>

#include "app/settings.h"
#include "platform/profile.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const std::string configDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    qel::Profile profile(qel::ProfilePath(configDir));
    qel::Settings settings = qel::LoadSettings(profile);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Qel"));
    window.resize(800, 600);
    window.show();
    const int status = app.exec();

    qel::SaveSettings(profile, settings);
    profile.Flush();
    return status;
}
