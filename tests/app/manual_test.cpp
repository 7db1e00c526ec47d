// "Ayuda ▸ Manual" and F1: the manual found beside the program, handed to the browser.
#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include "app/manual.h"
#include "resources/command_ids.h"
#include "shell_fixture.h"

namespace qel {
namespace {

using test::ShellTest;

class ManualTest : public ShellTest {
  protected:
    ~ManualTest() override { qunsetenv("QEL_MANUAL"); }
};

TEST_F(ManualTest, TheInstalledPageComesFirstAndAMarkdownTextIsMadeIntoAPage) {
    const QString bin = QString::fromStdString(dir.File("usr/bin"));
    const QString installed = QString::fromStdString(dir.File("usr/share/qel/manual"));
    QDir().mkpath(bin);
    QDir().mkpath(installed);
    const QString cache = QString::fromStdString(dir.File("cache"));
    EXPECT_TRUE(ManualPage(bin, cache).isEmpty());

    test::WriteFile((installed + QStringLiteral("/manual.md")).toStdString(),
                    "# Manual de Qel\n\nAbrir un *archivo* de observaciones.\n\n"
                    "![Ventana](figures/ventana.png)\n");
    const QString made = ManualPage(bin, cache);
    EXPECT_EQ(made, cache + QStringLiteral("/manual.html"));
    const std::string html = test::ReadFile(made.toStdString());
    EXPECT_NE(html.find("Manual de Qel"), std::string::npos);
    EXPECT_NE(html.find("<html"), std::string::npos);
    // The page is in the cache; its picture is still the one beside the text.
    const std::string picture =
        QUrl::fromLocalFile(installed + QStringLiteral("/figures/ventana.png"))
            .toString()
            .toStdString();
    EXPECT_NE(html.find("src=\"" + picture + "\""), std::string::npos) << html;

    // A page, where there is one, is opened as it is.
    test::WriteFile((installed + QStringLiteral("/manual.html")).toStdString(), "<html></html>");
    EXPECT_EQ(ManualPage(bin, cache), installed + QStringLiteral("/manual.html"));
}

// Started from the build tree (scripts/run.sh), the program finds the manual beside it.
TEST_F(ManualTest, TheProgramInTheBuildTreeFindsTheManual) {
    const QString program = QFileInfo(QStringLiteral(QEL_PROGRAM)).absolutePath();
    const QString page = ManualPage(program, QString::fromStdString(dir.File("cache")));
    ASSERT_FALSE(page.isEmpty());
    const std::string html = test::ReadFile(page.toStdString());
    EXPECT_NE(html.find("Qel"), std::string::npos);
    EXPECT_TRUE(QFileInfo::exists(program + QStringLiteral("/figures/time_magnitude.png")));
}

TEST_F(ManualTest, TheCommandAndF1OpenTheManualInTheBrowser) {
    Start();
    const std::string page = Data("guide.html", "<html><body>Qel</body></html>");
    qputenv("QEL_MANUAL", QByteArray::fromStdString(page));
    EXPECT_TRUE(Frame().QueryCommand(cmd::kHelpManual).enabled);
    ASSERT_TRUE(Frame().RouteCommand(cmd::kHelpManual));
    QTest::keyClick(&Frame(), Qt::Key_F1);
    ASSERT_EQ(ui.urlsOpened.size(), 2u);
    for (const QUrl& url : ui.urlsOpened)
        EXPECT_EQ(url, QUrl::fromLocalFile(QString::fromStdString(page)));
    EXPECT_TRUE(ui.messages.empty());

    // No manual anywhere: said so, nothing opened.
    qputenv("QEL_MANUAL", QByteArray::fromStdString(dir.File("none.html")));
    ASSERT_TRUE(Frame().RouteCommand(cmd::kHelpManual));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "No se encuentra el manual del programa.");
    EXPECT_EQ(ui.urlsOpened.size(), 2u);
}

}  // namespace
}  // namespace qel
