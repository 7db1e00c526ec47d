// Tests of qel-batch search: the periodogram on standard output, the title on standard error.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "analysis/period_search.h"
#include "platform/cformat.h"
#include "platform/scripted_ui.h"
#include "series/textfile.h"
#include "support/test_support.h"

namespace qel {
namespace {

struct BatchRun {
    int status;
    std::string out;
    std::string err;
};

// Runs qel-batch search with the given words under a Spanish locale and a profile of its own.
BatchRun Search(const test::TempDir& dir, const std::string& words) {
    const std::string out = dir.File("out.txt");
    const std::string err = dir.File("err.txt");
    const std::string command = "LC_ALL=es_ES.UTF-8 QEL_PROFILE='" + dir.File("QEL.INI") + "' '" +
                                QEL_BATCH + "' search " + words + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(out), test::ReadFile(err)};
}

class NoProgress : public SearchProgress {
    void Begin(const std::string&, const std::string&, int) override {}
    bool Step(int) override { return false; }
    void End() override {}
};

// What the program itself computes for the file, in the two-column format.
std::string Expected(const std::string& path, const SearchRequest& request) {
    ObsSeries series;
    double origin = 0.0;
    ScriptedUi ui;
    EXPECT_TRUE(ReadObservations(path, series, origin, ui));
    NoProgress progress;
    const SearchOutcome r = SearchPeriods(series.Points(), request, progress);
    std::string text;
    for (const GraphPoint& p : r.points)
        text += Format("%lf %lf\n", p.x, static_cast<double>(p.y));
    return text;
}

TEST(BatchSearchTest, DefaultsComeFromTheProfileAndOptionsOverrideThem) {
    test::TempDir dir;
    test::WriteFile(dir.File("QEL.INI"),
                    "[General]\nPerPuntos=40\nPerIni=0.500000\nPerFin=0.520000\nPerAlg=1\n"
                    "PerPar=10\n");
    const std::string file = test::DataFile("rrlyrae_s82_1729301_g.djm");
    const BatchRun defaults = Search(dir, "'" + file + "'");
    EXPECT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_EQ(defaults.err, "PDM (10)\n");
    EXPECT_EQ(defaults.out, Expected(file, {0.5f, 0.52f, 40, 1, "10"}));
    EXPECT_EQ(defaults.out.substr(0, 9), "0.500000 ");

    const BatchRun options =
        Search(dir, "--method 0 --from 2.5 --to 3 --points 7 --param x '" + file + "'");
    EXPECT_EQ(options.status, 0) << options.err;
    EXPECT_EQ(options.err, "Poligonal Length\n");
    EXPECT_EQ(options.out, Expected(file, {2.5f, 3.0f, 7, 0, "x"}));
}

TEST(BatchSearchTest, FailuresWriteNothingAndExitNonZero) {
    test::TempDir dir;
    const std::string file = "'" + test::DataFile("deltacep_visual.djm") + "'";
    test::WriteFile(dir.File("empty.djm"), "# no observations\n");
    struct Case {
        std::string words;
        std::string message;  // empty: a usage error
    };
    const Case cases[] = {
        {"--points 0 " + file, "El número de puntos de la búsqueda debe ser al menos 1."},
        {"--from 0 " + file, "Los periodos de prueba deben ser números mayores que 0."},
        {"--method 9 " + file, "Método de búsqueda de periodo desconocido."},
        {"'" + dir.File("empty.djm") + "'", "La serie no tiene observaciones."},
        {"'" + dir.File("missing.djm") + "'", "Failed to open document."},
        {"--points many " + file, ""},
        {"--colour red " + file, ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const BatchRun r = Search(dir, c.words);
        EXPECT_NE(r.status, 0) << c.words;
        EXPECT_EQ(r.out, "") << c.words;
        if (!c.message.empty())
            EXPECT_EQ(r.err, "qel-batch: " + c.message + "\n") << c.words;
        else
            EXPECT_NE(r.err, "") << c.words;
    }
}

}  // namespace
}  // namespace qel
