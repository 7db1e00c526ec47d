// Atomic replacement of files.
#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace qel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(AtomicFile, ReplacesKeepingPermissionsAndFollowingLinks) {
    TempDir dir;
    const std::string real = dir.File("real.djm");
    const std::string link = dir.File("link.djm");
    WriteFile(real, "old\n");
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    AtomicFile f;
    ASSERT_TRUE(f.Open(link));
    ASSERT_TRUE(f.Write("new\n"));
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(ReadFile(real), "new\n");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFile, DiscardedWriteLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("a.djm");
    WriteFile(path, "old\n");
    {
        AtomicFile f;
        ASSERT_TRUE(f.Open(path));
        f.Write("partial");
    }
    EXPECT_EQ(ReadFile(path), "old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(AtomicFile, UnwritableFolderFails) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    TempDir dir;
    chmod(dir.Path().c_str(), 0500);
    AtomicFile f;
    EXPECT_FALSE(f.Open(dir.File("x")));
    chmod(dir.Path().c_str(), 0700);
}

}  // namespace
}  // namespace qel
