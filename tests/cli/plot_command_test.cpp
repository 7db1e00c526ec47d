// qel-batch plot, run as the built program: the graph in a PNG, SVG or PDF file.
#include <sys/wait.h>

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "support/test_support.h"

namespace qel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

struct PlotRun {
    int status = -1;
    std::string err;
};

// environment: words for env(1) before the program, such as "-u XDG_RUNTIME_DIR".
PlotRun Plot(const TempDir& dir, const std::string& words, const std::string& environment = "") {
    const std::string err = dir.File("stderr");
    const std::string command = "env " + environment + " QEL_PROFILE='" + dir.File("QEL.INI") +
                                "' '" + QEL_BATCH + "' plot " + words + " >/dev/null 2>'" + err +
                                "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(err)};
}

std::string Q(const std::string& path) {
    return "'" + path + "'";
}

TEST(BatchPlot, PngOfTheDefaultPageAndScaled) {
    TempDir dir;
    const std::string data = test::DataFile("cmdra_e7024_tess.djm");
    const std::string png = dir.File("graph.png");
    ASSERT_EQ(Plot(dir, Q(data) + " " + Q(png)).status, 0);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(436, 304));
    EXPECT_EQ(image.pixel(18, 100), qRgb(0, 0, 0));  // the frame
    EXPECT_EQ(image.pixel(200, 10), qRgb(255, 255, 255));

    const std::string big = dir.File("big.PNG");
    ASSERT_EQ(Plot(dir, "--scale 3 " + Q(data) + " " + Q(big)).status, 0);
    QImage scaled(QString::fromStdString(big));
    EXPECT_EQ(scaled.size(), QSize(3 * 436, 3 * 304));
    EXPECT_EQ(scaled.pixel(54, 300), qRgb(0, 0, 0));
}

// Without a desktop session (no runtime folder, no display) Qt has things to say; a batch
// user sees only the program's own messages.
TEST(BatchPlot, StandardErrorHoldsOnlyTheProgramsOwnMessages) {
    TempDir dir;
    const std::string data = Q(test::DataFile("cmdra_e7024_tess.djm"));
    const std::string bare = "-u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    for (const char* name : {"graph.png", "graph.svg", "graph.pdf"}) {
        const PlotRun run = Plot(dir, data + " " + Q(dir.File(name)), bare);
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.err, "") << name;
    }
    const PlotRun failed = Plot(dir, data + " " + Q(dir.File("no/such/folder.png")), bare);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.rfind("qel-batch: ", 0), 0u) << failed.err;
    EXPECT_EQ(failed.err.find("QStandardPaths"), std::string::npos) << failed.err;
    // A periodogram on a grid too coarse for the curve's peaks says so, as search does; the
    // grid set from the data does not.
    const std::string vx = Q(test::DataFile("vxhya_V.djm"));
    const PlotRun coarse = Plot(dir, vx + " " + Q(dir.File("p.png")) + " --periodogram", bare);
    EXPECT_EQ(coarse.status, 0);
    EXPECT_EQ(coarse.err.rfind("qel-batch: La rejilla es demasiado gruesa para esta serie: ", 0),
              0u)
        << coarse.err;
    const PlotRun fine = Plot(dir, vx + " " + Q(dir.File("p.png")) + " --periodogram --auto", bare);
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.err, "");
}

// Each window kind draws with its own stored style: sizes set apart in the profile tell them
// apart in the picture.
TEST(BatchPlot, EveryWindowKindDrawsWithItsOwnStoredStyle) {
    TempDir dir;
    WriteFile(dir.File("QEL.INI"),
              "[TM]\nTamX=300\n[Fases]\nTamX=310\n[Periodos]\nTamX=320\n[Calculo]\n"
              "TamX=330\n[Multiple]\nTamX=340\n");
    const std::string star = Q(test::DataFile("rrlyrae_s82_1729301_g.djm"));
    const struct {
        std::string words;
        int width;
    } cases[] = {
        {star, 336},
        {star + " --kind phase --period 0.513424783", 346},
        {star + " --kind periodogram --method 1 --param 10 --from 0.2 --to 1 --points 500", 356},
        {star + " --kind calc", 366},
        {"--kind overlay " + star + " " + Q(test::DataFile("rrlyrae_s82_1729301_r.djm")), 376},
    };
    for (const auto& c : cases) {
        const std::string png = dir.File("graph.png");
        std::remove(png.c_str());
        const PlotRun run = Plot(dir, c.words + " " + Q(png));
        ASSERT_EQ(run.status, 0) << c.words << "\n" << run.err;
        EXPECT_EQ(QImage(QString::fromStdString(png)).width(), c.width) << c.words;
    }
    // A phase diagram needs its period; a period of 0 folds nothing the window could show.
    const std::pair<const char*, int> refused[] = {{"--kind phase", 2},
                                                   {"--kind orbit", 2},
                                                   {"--kind phase --period 0", 1},
                                                   {"--kind oc --period 0.3", 2}};
    for (const auto& [words, status] : refused) {
        const std::string png = dir.File("refused.png");
        EXPECT_EQ(Plot(dir, std::string(words) + " " + star + " " + Q(png)).status, status)
            << words;
        EXPECT_TRUE(QImage(QString::fromStdString(png)).isNull()) << words;
    }
}

// The short forms draw exactly what the --kind they stand for draws; one kind at a time.
TEST(BatchPlot, ShortFormsOfTheWindowKinds) {
    TempDir dir;
    const std::string star = Q(test::DataFile("rrlyrae_s82_1729301_g.djm"));
    const std::string search = " --method 1 --param 10 --from 0.2 --to 1 --points 200";
    const std::pair<std::string, std::string> same[] = {
        {star + " --phase 0.513424783 --origin 2451000.5",
         star + " --kind phase --period 0.513424783 --origin 2451000.5"},
        {star + " --periodogram" + search, star + " --kind periodogram" + search},
    };
    for (const auto& [shortForm, longForm] : same) {
        ASSERT_EQ(Plot(dir, shortForm + " " + Q(dir.File("short.png"))).status, 0) << shortForm;
        ASSERT_EQ(Plot(dir, longForm + " " + Q(dir.File("long.png"))).status, 0) << longForm;
        EXPECT_EQ(ReadFile(dir.File("short.png")), ReadFile(dir.File("long.png"))) << shortForm;
    }
    WriteFile(dir.File("star.MIN"), "2457143.761900 0.000100\r\n2457144.700810 0.000100\r\n");
    const std::string minima = Q(dir.File("star.MIN")) + " --epoch 2457143.7619 --period 0.31297";
    ASSERT_EQ(Plot(dir, "--oc " + minima + " " + Q(dir.File("short.png"))).status, 0);
    ASSERT_EQ(Plot(dir, "--kind oc " + minima + " " + Q(dir.File("long.png"))).status, 0);
    EXPECT_EQ(ReadFile(dir.File("short.png")), ReadFile(dir.File("long.png")));

    for (const char* words : {"--phase 0.5 --periodogram", "--phase 0.5 --kind phase",
                              "--oc --kind tm", "--phase 0.5 --period 0.5", "--phase x"}) {
        const std::string png = dir.File("refused.png");
        EXPECT_EQ(Plot(dir, std::string(words) + " " + star + " " + Q(png)).status, 2) << words;
        EXPECT_TRUE(QImage(QString::fromStdString(png)).isNull()) << words;
    }
}

TEST(BatchPlot, UsesTheStoredTimeMagnitudeStyle) {
    TempDir dir;
    WriteFile(dir.File("QEL.INI"), "[TM]\nTamX=300\nTamY=200\n");
    const std::string png = dir.File("graph.png");
    ASSERT_EQ(Plot(dir, Q(test::DataFile("cmdra_e7024_tess.djm")) + " " + Q(png)).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(336, 254));
}

TEST(BatchPlot, VectorFiles) {
    TempDir dir;
    const std::string data = test::DataFile("nsvs896797_V.djm");
    ASSERT_EQ(Plot(dir, Q(data) + " " + Q(dir.File("g.pdf"))).status, 0);
    const std::string pdf = ReadFile(dir.File("g.pdf"));
    EXPECT_TRUE(pdf.starts_with("%PDF"));
    EXPECT_GT(pdf.size(), 2000u);
    ASSERT_EQ(Plot(dir, Q(data) + " " + Q(dir.File("g.svg"))).status, 0);
    const std::string svg = ReadFile(dir.File("g.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("0.447"), std::string::npos);  // the number of the bottom tick
}

TEST(BatchPlot, RefusalsAndFailures) {
    TempDir dir;
    const std::string data = test::DataFile("cmdra_e7024_tess.djm");
    EXPECT_EQ(Plot(dir, Q(data) + " " + Q(dir.File("g.gif"))).status, 2);
    EXPECT_EQ(Plot(dir, Q(data)).status, 2);
    EXPECT_EQ(Plot(dir, "--scale 0 " + Q(data) + " " + Q(dir.File("g.png"))).status, 2);
    EXPECT_EQ(Plot(dir, "--scale x " + Q(data) + " " + Q(dir.File("g.png"))).status, 2);
    EXPECT_EQ(Plot(dir, Q(dir.File("missing.djm")) + " " + Q(dir.File("g.png"))).status, 1);
    WriteFile(dir.File("one.djm"), "2450000.5 11.0\n");
    const PlotRun one = Plot(dir, Q(dir.File("one.djm")) + " " + Q(dir.File("one.png")));
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.err.find("La serie de puntos no es representable"), std::string::npos);
    EXPECT_EQ(Plot(dir, Q(data) + " " + Q(dir.File("no/such/folder/g.png"))).status, 1);
}

}  // namespace
}  // namespace qel
