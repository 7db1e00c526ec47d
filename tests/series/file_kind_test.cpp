// Which reader a file gets, from its name and first bytes.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

#include "series/file_kind.h"

namespace qel {
namespace {

TEST(FileKind, ComesFromTheContentAndTheExtension) {
    const struct {
        const char* name;
        std::string head;
        FileKind kind;
    } cases[] = {
        {"a.djm", "# h\n2450000.5 12.3\n", FileKind::Observations},
        {"a.txt", "2450000.5 12.3 0.01\n2450001.5 12.4 0.01\n", FileKind::Observations},
        {"noext", "time,mag\n1,2\n", FileKind::Observations},
        // The own extension and the unknown ones read as always, whatever their lines.
        {"a.djm", "time,mag\n1,2\n", FileKind::Observations},
        {"a.csv", "1,2\n", FileKind::Table},
        {"A.TSV", "1\t2\n", FileKind::Table},
        {"a.csv", "2450000.5 12.3\n", FileKind::Table},
        {"a.txt", "time,mag\n1,2\n", FileKind::Table},
        {"a.dat", "t m\n1 2\n", FileKind::Table},
        {"a.tab", "1;2\n", FileKind::Table},
        // Decimal commas are offered by the own reader; bytes that give no row stay its to tell.
        {"a.txt", "2450000,5 12,3\n2450001,5 12,4\n", FileKind::Observations},
        {"a.txt",
         "\x7f"
         "ELF\x01\x02\n",
         FileKind::Observations},
        {"a.txt", "JD,Magnitude,Band\n2459000.5,8.5,V\n", FileKind::Aavso},
        {"a.djm", "\n\"JD\"\t\"Magnitude\"\t\"Band\"\n", FileKind::Aavso},
        {"a.csv", "SIMPLE  =                    T", FileKind::Fits},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectFileKind(c.name, c.head), c.kind) << c.name << ": " << c.head;
}

TEST(FileKind, AProbeCutInsideALineIsNotABadLine) {
    std::string head;
    while (head.size() < kKindProbeBytes)
        head += "2450000.123456 12.345678\n";
    head.resize(kKindProbeBytes);
    ASSERT_NE(head.back(), '\n');
    EXPECT_EQ(DetectFileKind("big.txt", head), FileKind::Observations);
}

TEST(FileKind, OnlyARegularFileIsLookedInto) {
    test::TempDir dir;
    const std::string big = dir.File("big.djm");
    test::WriteFile(big, std::string(kKindProbeBytes + 10, '1'));
    EXPECT_EQ(ReadFileHead(big), std::string(kKindProbeBytes, '1'));
    // A pipe nobody writes to would block the open, and what it gives belongs to the reader.
    const std::string pipe = dir.File("pipe.csv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileHead(pipe), "");
    EXPECT_EQ(DetectFileKindOf(pipe), FileKind::Observations);
    EXPECT_EQ(ReadFileHead(dir.Path().string()), "");
    EXPECT_EQ(ReadFileHead(dir.File("missing.csv")), "");
}

TEST(FileKind, ExtensionsAreLowerCaseWithoutTheDot) {
    EXPECT_EQ(LowerExtension("/data/Star.CSV"), "csv");
    EXPECT_EQ(LowerExtension("/data.d/star"), "");
    EXPECT_EQ(LowerExtension(".hidden"), "");
    EXPECT_EQ(LowerExtension("a.b.Dat"), "dat");
}

}  // namespace
}  // namespace qel
