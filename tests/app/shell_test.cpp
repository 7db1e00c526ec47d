// Start-up, shutdown and opening files in the whole application.
#include <QMdiArea>

#include "shell_fixture.h"

namespace qel {
namespace {

using test::ShellTest;

TEST_F(ShellTest, AFirstRunWritesEverySectionInShutdownOrder) {
    Start();
    EXPECT_TRUE(Close());
    Stop();
    const std::string text = ProfileText();
    // "WindowPos" at the close request, then shutdown: recent files, settings, extensions,
    // the maximised-children flag.
    const size_t windowPos = text.find("WindowPos=0,1,-1,-1,-1,-1,");
    const size_t general = text.find("[General]");
    const size_t perPar = text.find("PerPar=5,2");
    const size_t extensions = text.find(
        "[Extensiones]\nUltimaExtension=0\nNumeroExtensiones=1\n"
        "Extension1=Tiempo / Mag,djm\n");
    const size_t maximise = text.find("MaximizaHijos=0");
    ASSERT_NE(windowPos, std::string::npos) << text;
    ASSERT_NE(perPar, std::string::npos) << text;
    ASSERT_NE(extensions, std::string::npos) << text;
    ASSERT_NE(maximise, std::string::npos) << text;
    EXPECT_LT(general, windowPos);
    EXPECT_LT(general, extensions);
    EXPECT_LT(maximise, extensions);  // in section "General", which comes first in the file
    EXPECT_EQ(text.find("Recent File List"), std::string::npos);  // nothing was opened
}

TEST_F(ShellTest, OpensFilesOfAnyNameAndBringsAnOpenOneForward) {
    Start();
    const std::string a = Data("a.txt", "2450001.5 12.5\n2450000.5 12.3\n");
    const std::string b = Data("b b.djm", "2450000.5 11.0\n");
    Document* docA = app->OpenDocumentFile(a);
    ASSERT_NE(docA, nullptr);
    EXPECT_EQ(docA->Title(), QStringLiteral("a.txt"));
    EXPECT_EQ(static_cast<CQelDoc*>(docA)->Series().Count(), 2);
    EXPECT_EQ(Frame().ActiveChild()->Caption(), QStringLiteral("a.txt, (2 puntos)"));
    ASSERT_NE(app->OpenDocumentFile(b), nullptr);
    EXPECT_EQ(Frame().ChildCount(), 2);

    // The file changes on disk; opening it again shows the open document, not the new text.
    test::WriteFile(a, "1 1\n");
    EXPECT_EQ(app->OpenDocumentFile(a), docA);
    EXPECT_EQ(Frame().ChildCount(), 2);
    EXPECT_EQ(ActiveDoc(), docA);
    EXPECT_EQ(static_cast<CQelDoc*>(docA)->Series().Count(), 2);
}

TEST_F(ShellTest, AFileThatCannotBeReadShowsTheMessageAndNoWindow) {
    Start();
    const std::string unreadable = Data("locked.djm", "1 2\n");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    std::FILE* probe = std::fopen(unreadable.c_str(), "r");
    const bool canStillRead = probe != nullptr;
    if (probe)
        std::fclose(probe);
    for (const std::string& path : {dir.File("missing.djm"), dir.Path().string(), unreadable}) {
        if (path == unreadable && canStillRead)
            continue;  // running as a user who reads everything
        ui.messages.clear();
        EXPECT_EQ(app->OpenDocumentFile(path), nullptr) << path;
        ASSERT_EQ(ui.messages.size(), 1u) << path;
        EXPECT_EQ(ui.messages[0].text, "Failed to open document.");
        EXPECT_EQ(Frame().ChildCount(), 0);
        EXPECT_TRUE(app->Documents().empty());
    }
    EXPECT_TRUE(app->RecentFiles().Files().empty());
}

}  // namespace
}  // namespace qel
