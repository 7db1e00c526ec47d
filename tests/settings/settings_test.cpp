// The global settings of section "General".
#include "settings/settings.h"

#include <clocale>

#include "support/test_support.h"

namespace qel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(Settings, FirstRunUsesDefaultsAndWritesEveryKeyInOrder) {
    TempDir dir;
    const std::string path = dir.File("QEL.INI");
    {
        Profile p(path);
        const Settings s = LoadSettings(p);
        EXPECT_EQ(s.search.parameter, "5,2");
        EXPECT_EQ(s.sepNoches, 0.4f);
        EXPECT_EQ(s.search.start, 0.1f);
        EXPECT_TRUE(s.estMarcar);
        SaveSettings(p, s);
    }
    EXPECT_EQ(ReadFile(path),
              "[General]\nDirectorioInicial=\nDistanciaBusqueda=3.000000\nEstMaxIter=100\n"
              "EstNumSigmas=3.000000\nEstMarcar=1\nSepNoches=0.400000\nPerPuntos=300\n"
              "PerIni=0.100000\nPerFin=10.000000\nPerAlg=0\nPerPar=5,2\nPerAuto=0\n"
              "PerSobremuestreo=5.000000\nPerTolerancia=1e-09\nPromPuntos=100\n"
              "PromVentana=0.050000\nPromPeriodica=1\nMinAlg=0\nMinMostrar=1\nMinPuntos=3\n"
              "MinAlgoritmo=0\nMinUnirPuntos=0\nMinUnirTiempo=0.000000\nMinMaximos=0\n");
}

TEST(Settings, ValuesSurviveARoundTrip) {
    TempDir dir;
    const std::string path = dir.File("QEL.INI");
    WriteFile(path, "[General]\nEstMarcar=7\nMinAlg=5\nPerIni=0.25\nSepNoches=abc\n");
    {
        Profile p(path);
        const Settings s = LoadSettings(p);
        EXPECT_TRUE(s.estMarcar);
        EXPECT_EQ(s.minAlg, 5);
        EXPECT_EQ(s.search.start, 0.25f);
        EXPECT_EQ(s.sepNoches, 0.4f);  // a text that is no number reads as the default
        SaveSettings(p, s);
    }
    Profile again(path);
    EXPECT_EQ(again.GetString("General", "EstMarcar", ""), "1");
    EXPECT_EQ(again.GetString("General", "MinAlg", ""), "5");
    EXPECT_EQ(again.GetString("General", "PerIni", ""), "0.250000");
}

// The Lomb-Scargle tolerance: any number of 0 or more, 0 meaning the exact sums; anything else
// reads as the default.
TEST(Settings, SearchToleranceReadsOnlyNumbersOfZeroOrMore) {
    struct Case {
        const char* text;
        double expected;
    };
    for (const Case c : {Case{"1e-6", 1e-6}, Case{"0", 0.0}, Case{"0.25", 0.25}, Case{"-1", 1e-9},
                         Case{"nan", 1e-9}, Case{"abc", 1e-9}, Case{"inf", 1e-9}}) {
        TempDir dir;
        const std::string path = dir.File("QEL.INI");
        WriteFile(path, std::string("[General]\nPerTolerancia=") + c.text + "\n");
        Profile p(path);
        EXPECT_EQ(LoadSettings(p).search.tolerance, c.expected) << c.text;
    }
}

TEST(Settings, DecimalPointUnderASpanishLocale) {
    if (std::setlocale(LC_ALL, "es_ES.UTF-8") == nullptr)
        GTEST_SKIP() << "no es_ES locale";
    TempDir dir;
    const std::string path = dir.File("QEL.INI");
    WriteFile(path, "[General]\nSepNoches=0.75\n");
    {
        Profile p(path);
        Settings s = LoadSettings(p);
        EXPECT_EQ(s.sepNoches, 0.75f);
        s.search.end = 12.5f;
        SaveSettings(p, s);
    }
    std::setlocale(LC_ALL, "C");
    Profile again(path);
    EXPECT_EQ(again.GetString("General", "SepNoches", ""), "0.750000");
    EXPECT_EQ(again.GetString("General", "PerFin", ""), "12.500000");
}

}  // namespace
}  // namespace qel
