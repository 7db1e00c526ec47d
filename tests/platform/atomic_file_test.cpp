// Atomic replacement of files.
#include "platform/atomic_file.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "platform/temporary_files.h"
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

std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, OnlyARegularFileOrANewNameIsReplaced) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink("loop-b", dir.File("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", dir.File("loop-b").c_str()), 0);
    ASSERT_EQ(symlink("self", dir.File("self").c_str()), 0);
    ASSERT_EQ(symlink("fifo", dir.File("to-fifo").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.File("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(sock);
    struct Case {
        std::string name;
        std::string reason;
        mode_t type;
    };
    std::vector<Case> cases = {
        {"fifo", "Not a regular file", S_IFIFO},
        {"to-fifo", "Not a regular file", S_IFLNK},
        {"socket", "Not a regular file", S_IFSOCK},
        {"folder", "Is a directory", S_IFDIR},
        {"loop-a", "Too many levels of symbolic links", S_IFLNK},
        {"self", "Too many levels of symbolic links", S_IFLNK},
    };
    // The administrator can make a device node like the one "-o /dev/null" names.
    if (mknod(dir.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({"null", "Not a regular file", S_IFCHR});
    const std::vector<std::string> before = Names(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtomicFile f;
        EXPECT_FALSE(f.Open(dir.File(c.name)));
        EXPECT_TRUE(f.Refused());
        EXPECT_FALSE(f.RefusedReadOnly());
        EXPECT_EQ(f.ErrorText(), c.reason);
        struct stat st;
        ASSERT_EQ(lstat(dir.File(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
    EXPECT_EQ(Names(dir), before);
    // A link to a name that does not exist yet still makes the file it names.
    ASSERT_EQ(symlink("new.djm", dir.File("to-new").c_str()), 0);
    AtomicFile f;
    ASSERT_TRUE(f.Open(dir.File("to-new")));
    ASSERT_TRUE(f.Write("x"));
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(ReadFile(dir.File("new.djm")), "x");
}

// A whole-file read (the profile, a minima file, a table) of a named pipe without a writer
// returns at once with nothing, as the observation reader does; a device or a folder is
// refused.
TEST(ReadWholeFile, ReadsFilesAndPipesAndRefusesDevices) {
    test::TempDir dir;
    const std::string file = dir.File("minima.txt");
    test::WriteFile(file, "2459000.5 0.001\r\n");
    std::string bytes = "old";
    ASSERT_TRUE(ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, "2459000.5 0.001\r\n");
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(ReadWholeFile(fifo, bytes));
    EXPECT_EQ(bytes, "");
    for (const std::string& refused :
         {std::string("/dev/zero"), dir.Path().string(), dir.File("none")}) {
        EXPECT_FALSE(ReadWholeFile(refused, bytes)) << refused;
        EXPECT_EQ(bytes, "") << refused;
    }
}

TEST(AtomicFile, AReadOnlyFileIsReplacedOnlyWhenAsked) {
    TempDir dir;
    const std::string path = dir.File("a.djm");
    WriteFile(path, "old\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    AtomicFile refused;
    EXPECT_FALSE(refused.Open(path));
    EXPECT_TRUE(refused.RefusedReadOnly());
    EXPECT_EQ(refused.ErrorText(), "Permission denied");
    EXPECT_EQ(ReadFile(path), "old\n");
    AtomicFile confirmed;
    ASSERT_TRUE(confirmed.Open(path, AtomicFile::ReadOnly::Replace));
    ASSERT_TRUE(confirmed.Write("new\n"));
    ASSERT_TRUE(confirmed.Commit());
    EXPECT_EQ(ReadFile(path), "new\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"a.djm"});
}

// A process id that no process has now.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(AtomicFile, ASaveRemovesTheTemporariesOfKilledSavesOfTheSameFile) {
    TempDir dir;
    const std::string path = dir.File("a.djm");
    WriteFile(path, "old\n");
    const std::string ended = std::to_string(EndedProcess());
    const std::string alive = std::to_string(getppid());
    for (const std::string& name :
         std::vector<std::string>{"a.djm.qel" + ended + ".Ab3xYz", "a.djm.qel" + alive + ".Ab3xYz",
                                  "a.djm.qel" + ended + ".Ab3xYz7", "a.djm.qel.Ab3xYz",
                                  "b.djm.qel" + ended + ".Ab3xYz", "a.djm.bak"})
        WriteFile(dir.File(name), "left over");
    AtomicFile f;
    ASSERT_TRUE(f.Open(path));
    ASSERT_TRUE(f.Write("new\n"));
    ASSERT_TRUE(f.Commit());
    // Only the name of a finished save of this very file goes; a running save's stays.
    std::vector<std::string> expected = {"a.djm",
                                         "a.djm.bak",
                                         "a.djm.qel" + alive + ".Ab3xYz",
                                         "a.djm.qel" + ended + ".Ab3xYz7",
                                         "a.djm.qel.Ab3xYz",
                                         "b.djm.qel" + ended + ".Ab3xYz"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);
}

TEST(AtomicFile, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    TempDir dir;
    const std::string path = dir.File("a.djm");
    const std::string first(300000, 'a');
    const std::string second(200000, 'b');
    WriteFile(path, first);
    std::mt19937 random(20261225);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 0;; ++i) {
                AtomicFile f;
                if (!f.Open(path))
                    _exit(1);
                const std::string& text = i % 2 == 0 ? second : first;
                for (size_t at = 0; at < text.size(); at += 1000)
                    f.Write(std::string_view(text).substr(at, 1000));
                if (!f.Commit())
                    _exit(2);
            }
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process failed: " << status;
        const std::string now = ReadFile(path);
        EXPECT_TRUE(now == first || now == second) << now.size() << " bytes";
    }
    // What the killed saves left behind goes with the next save.
    AtomicFile f;
    ASSERT_TRUE(f.Open(path));
    ASSERT_TRUE(f.Write("done"));
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(Names(dir), std::vector<std::string>{"a.djm"});
}

// Opens a save of path, writes part of it and raises the signal, as a kill in mid-save does.
void SaveInterruptedBy(const std::string& path, int signal) {
    AtomicFile f;
    if (!f.Open(path))
        _exit(3);
    f.Write("partial");
    raise(signal);
}

TEST(AtomicFileDeathTest, TerminationRemovesTheTemporaryOfASaveInProgress) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string path = dir.File("a.djm");
    WriteFile(path, "old\n");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                RemoveTemporariesOnTermination();
                SaveInterruptedBy(path, signal);
                _exit(4);
            },
            testing::KilledBySignal(signal), "");
        EXPECT_EQ(Names(dir), std::vector<std::string>{"a.djm"});
    }
    // A program that ends in order hears of the first request and ends at once at a second
    // one it has not served yet.
    EXPECT_EXIT(
        {
            int fds[2];
            if (pipe(fds) != 0)
                _exit(5);
            NotifyOnTermination(fds[1]);
            AtomicFile f;
            if (!f.Open(path))
                _exit(3);
            f.Write("partial");
            raise(SIGTERM);
            char byte = 0;
            if (read(fds[0], &byte, 1) != 1)
                _exit(6);
            raise(SIGTERM);
            _exit(4);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"a.djm"});
    EXPECT_EQ(ReadFile(path), "old\n");
}

}  // namespace
}  // namespace qel
