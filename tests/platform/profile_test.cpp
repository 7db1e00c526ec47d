// The private profile file semantics.
#include "platform/profile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace qel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    TempDir dir;
    Profile missing(dir.File("none.ini"));
    EXPECT_EQ(missing.GetString("General", "PerPar", "5,2"), "5,2");
    EXPECT_EQ(missing.GetInt("General", "PerPuntos", 300), 300);

    WriteFile(dir.File("p.ini"), "[General]\nA=1\n");
    Profile p(dir.File("p.ini"));
    EXPECT_EQ(p.GetInt("Other", "A", 7), 7);
    EXPECT_EQ(p.GetInt("General", "B", 8), 8);
}

TEST(Profile, NamesAreCaseInsensitive) {
    TempDir dir;
    WriteFile(dir.File("p.ini"), "[general]\r\n  sepnoches = 0.5 \r\n");
    Profile p(dir.File("p.ini"));
    EXPECT_EQ(p.GetString("GENERAL", "SepNoches", "x"), "0.5");
}

TEST(Profile, IntegerReadTakesTheLeadingNumber) {
    TempDir dir;
    WriteFile(dir.File("p.ini"), "[S]\na=12abc\nb=abc\nc=-4\nd=\ne=99999999999\n");
    Profile p(dir.File("p.ini"));
    EXPECT_EQ(p.GetInt("S", "a", 1), 12);
    EXPECT_EQ(p.GetInt("S", "b", 1), 0);
    EXPECT_EQ(p.GetInt("S", "c", 1), -4);
    EXPECT_EQ(p.GetInt("S", "d", 1), 0);
    EXPECT_EQ(p.GetInt("S", "e", 1), 2147483647);  // saturates, never wraps
}

TEST(Profile, WriteReplacesOneKeyAndKeepsEveryOtherLine) {
    TempDir dir;
    const std::string path = dir.File("p.ini");
    WriteFile(path, "; comment\n[Unknown]\nx=1\n\n[General]\nPerIni=0.1\nOther=keep\n\n[Z]\nq=2\n");
    {
        Profile p(path);
        p.WriteString("general", "perini", "0.250000");
        p.WriteString("General", "New", "v");
        p.WriteString("Fresh", "k", "1");
        EXPECT_TRUE(p.Flush());
    }
    EXPECT_EQ(ReadFile(path),
              "; comment\n[Unknown]\nx=1\n\n[General]\nperini=0.250000\nOther=keep\nNew=v\n\n[Z]\n"
              "q=2\n\n[Fresh]\nk=1\n");
}

// Whatever a user types in a field (a title, a folder, a band) is a stored value: quotes,
// blanks at either end, equals signs, brackets, semicolons, non-ASCII letters and long texts
// must read back exactly, from the same profile and after the file was written and read again.
TEST(Profile, EveryTypedValueReadsBackAfterASave) {
    const std::vector<std::string> values = {"\"\"",
                                             "\"\"\"\"\"",
                                             "\"quoted\"",
                                             "\"a\" and \"b\"",
                                             "\"",
                                             "\"open",
                                             "close\"",
                                             " leading",
                                             "trailing ",
                                             "  both  ",
                                             "\t tab",
                                             "a=b=c",
                                             "[Section]",
                                             "; not a comment",
                                             "=",
                                             "Observación ñ € 東京",
                                             std::string(2000, 'x'),
                                             "\" blank inside quotes \"",
                                             "",
                                             "plain"};
    TempDir dir;
    const std::string path = dir.File("p.ini");
    {
        Profile p(path);
        for (size_t i = 0; i < values.size(); ++i) {
            p.WriteString("Typed", "k" + std::to_string(i), values[i]);
            EXPECT_EQ(p.GetString("Typed", "k" + std::to_string(i), "missing"), values[i]);
        }
        EXPECT_TRUE(p.Flush());
    }
    Profile back(path);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(back.GetString("Typed", "k" + std::to_string(i), "missing"), values[i]) << i;
    // A value that needs no quotes is written as it always was, so old profiles stay alike.
    EXPECT_NE(ReadFile(path).find("\nk" + std::to_string(values.size() - 1) + "=plain\n"),
              std::string::npos);
}

TEST(Profile, FailedWriteIsSilentAndKeepsTheOldFile) {
    TempDir dir;
    Profile p(dir.File("missing-folder/deeper/p.ini"));
    p.WriteString("S", "k", "v");
    EXPECT_FALSE(p.Flush());
    // A profile the user made read-only stays as it is, without a question.
    const std::string path = dir.File("read-only.ini");
    WriteFile(path, "[S]\nk=old\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    Profile readOnly(path);
    readOnly.WriteString("S", "k", "new");
    EXPECT_FALSE(readOnly.Flush());
    EXPECT_EQ(ReadFile(path), "[S]\nk=old\n");
}

TEST(Profile, PathComesFromTheEnvironmentWhenSet) {
    const char* saved = std::getenv("QEL_PROFILE");
    const std::string keep = saved ? saved : "";
    setenv("QEL_PROFILE", "/tmp/x/named.ini", 1);
    EXPECT_EQ(ProfilePath("/home/u/.config"), "/tmp/x/named.ini");
    unsetenv("QEL_PROFILE");
    EXPECT_EQ(ProfilePath("/home/u/.config"), "/home/u/.config/QEL.INI");
    if (saved)
        setenv("QEL_PROFILE", keep.c_str(), 1);
}

}  // namespace
}  // namespace qel
