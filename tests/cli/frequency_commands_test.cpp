// Tests of qel-batch fit, prewhiten and window on real light curves.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qel {
namespace {

// The profile lies in the test's own directory, so the runs of one test share it and those of
// different tests do not.
test::ProgramRun Batch(const test::TempDir& dir, const std::string& words) {
    return test::RunProgram(QEL_BATCH, words, dir,
                            "QEL_PROFILE=" + test::ShellQuoted(dir.File("QEL.INI")));
}

// ASSERT macros need a function returning void, so a bad document is reported with EXPECT and
// yields an empty array. Check the size before indexing the result.
QJsonArray Rows(const test::ProgramRun& run, const char* name) {
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(run.out));
    EXPECT_TRUE(d.isObject()) << run.out << run.err;
    return d.object().value(QString::fromLatin1(name)).toArray();
}

double Value(const QJsonValue& row, const char* name) {
    return row.toObject().value(QString::fromLatin1(name)).toDouble();
}

// The path comes back quoted for the shell. It suits a command line, not ReadFile, which needs the
// plain path.
std::string Data(const char* name) {
    return test::ShellQuoted(test::DataFile(name));
}

// Prewhitening finds the two modes of the double-mode stars, not the alias that stands third
// in TU Cas' periodogram (1.878 d), each within three of its errors of the catalogue.
TEST(BatchPrewhiten, FindsBothModesOfDoubleModeStars) {
    test::TempDir dir;
    const struct {
        const char* file;
        double f0, f1;
        double tolerance;  // besides three errors: the catalogue's periods have four digits
    } stars[] = {
        {"tucas_V.djm", 1.0 / 2.139, 1.0 / 1.519, 0.0015},
        {"vxhya_V.djm", 4.476495, 5.789730, 0.0},
    };
    for (const auto& star : stars) {
        SCOPED_TRACE(star.file);
        const test::ProgramRun run =
            Batch(dir, "prewhiten " + Data(star.file) + " --count 2 --format json");
        ASSERT_EQ(run.status, 0) << run.err;
        const QJsonArray rows = Rows(run, "frequencies");
        ASSERT_EQ(rows.size(), 2);
        // The order matters: the first frequency removed must be f0 and the second f1, not just
        // both in either order.
        const double expected[] = {star.f0, star.f1};
        for (int i = 0; i < 2; ++i) {
            const double f = Value(rows[i], "frequency");
            EXPECT_NEAR(f, expected[i], 3 * Value(rows[i], "frequency_error") + star.tolerance)
                << run.out;
            EXPECT_GT(Value(rows[i], "amplitude"), 0.05);
            EXPECT_GT(Value(rows[i], "amplitude_error"), 0.0);
            EXPECT_GT(Value(rows[i], "phase_error"), 0.0);
            // Phases are in cycles, from 0 up to but not including 1.
            EXPECT_GE(Value(rows[i], "phase"), 0.0);
            EXPECT_LT(Value(rows[i], "phase"), 1.0);
            EXPECT_GT(Value(rows[i], "snr"), 0.0);
            EXPECT_GT(std::fabs(1.0 / f - 1.878), 0.05);
        }
    }
}

// fit: the frequencies given, fixed or refined; the residuals as a light curve that keeps the
// errors; usage errors for what cannot be fitted.
TEST(BatchFit, FitsTheFrequenciesGivenAndWritesTheResiduals) {
    test::TempDir dir;
    // VX Hya with errors in a third column.
    std::string text;
    {
        const std::string source = test::ReadFile(test::DataFile("vxhya_V.djm"));
        size_t at = 0;
        while (at < source.size()) {
            // A last line without a newline ends at the end of the text; at then passes the size
            // and the loop stops.
            size_t end = source.find('\n', at);
            if (end == std::string::npos)
                end = source.size();
            std::string line = source.substr(at, end - at);
            // The carriage return has to go first, or the error would be added after it instead of
            // as a third field. Header lines get no error.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line[0] != '#')
                line += " 0.01";
            text += line + "\n";
            at = end + 1;
        }
    }
    test::WriteFile(dir.File("errors.djm"), text);
    const std::string file = test::ShellQuoted(dir.File("errors.djm"));
    const std::string residuals = dir.File("residuals.djm");
    // f1+f2 is a combination of the first two frequencies, 4.4765 + 5.7897 = 10.2662, and takes a
    // row of its own.
    const test::ProgramRun fixed =
        Batch(dir, "fit " + file + " --frequencies 4.4765,5.7897,f1+f2 --format json --residuals " +
                       test::ShellQuoted(residuals));
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_NE(fixed.err.find("ponderados por los errores"), std::string::npos) << fixed.err;
    EXPECT_NE(fixed.err.find("frecuencias fijas"), std::string::npos) << fixed.err;
    const QJsonArray rows = Rows(fixed, "frequencies");
    ASSERT_EQ(rows.size(), 3);
    // Exact equality is intended: without --refine the frequencies must come back as given, not
    // nearly so.
    EXPECT_EQ(Value(rows[0], "frequency"), 4.4765);
    EXPECT_EQ(Value(rows[2], "frequency"), 4.4765 + 5.7897);
    EXPECT_EQ(Value(rows[0], "significant"), 1.0);
    // Every observation's line has its residual and keeps its error.
    const std::string written = test::ReadFile(residuals);
    EXPECT_NE(written.find(" 0.010000\r\n"), std::string::npos);
    // Fitting the residuals again at the first frequency shows that its signal was really taken
    // out: what is left has an amplitude below 0.005.
    const test::ProgramRun again =
        Batch(dir, "fit " + test::ShellQuoted(residuals) + " --frequencies 4.4765 --format json");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_LT(Value(Rows(again, "frequencies")[0], "amplitude"), 0.005);

    // The starting values are slightly off the 4.4765 and 5.7897 used above, so there is something
    // to refine.
    const test::ProgramRun refined =
        Batch(dir, "fit " + file + " --frequencies 4.47,5.78 --harmonics 2 --refine --format csv");
    ASSERT_EQ(refined.status, 0) << refined.err;
    EXPECT_EQ(refined.out.substr(0, refined.out.find('\n')),
              "term,harmonic,frequency,frequency_error,amplitude,amplitude_error,phase,"
              "phase_error,snr,significant");
    EXPECT_NE(refined.err.find("frecuencias refinadas"), std::string::npos) << refined.err;

    // In turn: no frequencies, one that is not a number, a zero one, zero harmonics, no file, no
    // count and a zero count. The lone literal is wrapped in std::string so that the list has a
    // single element type.
    for (const std::string& words :
         {"fit " + file, "fit " + file + " --frequencies 1,x", "fit " + file + " --frequencies 0",
          "fit " + file + " --frequencies 1 --harmonics 0", std::string("fit --frequencies 1"),
          "prewhiten " + file, "prewhiten " + file + " --count 0"}) {
        const test::ProgramRun r = Batch(dir, words);
        EXPECT_EQ(r.status, 2) << words << r.err;
        EXPECT_EQ(r.out, "") << words;
    }
    // Two equal frequencies give the fit identical columns, so its equations have no single
    // solution. The words are valid and the failure appears only in solving, hence status 1.
    const test::ProgramRun singular = Batch(dir, "fit " + file + " --frequencies 3,3");
    EXPECT_EQ(singular.status, 1);
    EXPECT_NE(singular.err.find("singular"), std::string::npos) << singular.err;
}

// A table's error column (--err-col) reaches the fit: fluxes' errors as magnitudes' errors,
// 2.5 / ln 10 times the relative error, kept in the residuals' light curve.
TEST(BatchFit, ATablesErrorColumnWeightsTheFit) {
    test::TempDir dir;
    std::string table = "time,flux,flux_error\n";
    for (int i = 0; i < 60; ++i) {
        const double t = 2459000.0 + i * 0.37;
        // At the first time 1.3 * 2459000 is a whole number of cycles, so the sine is 0 and the
        // flux 1000. An error of 10 is then 1%, or 0.010857 magnitudes.
        const double flux = 1000.0 * (1.0 + 0.05 * std::sin(2.0 * M_PI * 1.3 * t));
        table += std::to_string(t) + "," + std::to_string(flux) + ",10\n";
    }
    test::WriteFile(dir.File("curve.csv"), table);
    const std::string residuals = dir.File("residuals.djm");
    const test::ProgramRun run =
        Batch(dir, "fit " + test::ShellQuoted(dir.File("curve.csv")) +
                       " --time-col 1 --flux-col 2 --err-col 3 --frequencies 1.3 --residuals " +
                       test::ShellQuoted(residuals));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("ponderados por los errores"), std::string::npos) << run.err;
    // The first flux is 1000 (a sine's zero at that time, to the table's digits): 0.010857.
    const std::string written = test::ReadFile(residuals);
    const std::string first = written.substr(0, written.find('\r'));
    // The error is the last field of the line. Six characters are compared, so the digits after
    // 0.0108 may differ.
    EXPECT_EQ(first.substr(first.rfind(' ') + 1).substr(0, 6), "0.0108") << first;
    // An error column without the time and flux columns does not describe the table, so it is a
    // usage error.
    EXPECT_EQ(Batch(dir, "fit " + test::ShellQuoted(dir.File("curve.csv")) +
                             " --err-col 3 --frequencies 1.3")
                  .status,
              2);
}

// The spectral window is 1 at frequency 0 and shows the daily alias of nightly observations.
TEST(BatchWindow, TheSpectralWindowShowsTheDailyAlias) {
    test::TempDir dir;
    // The limits are periods in days, so the frequencies run from 2 down to 0.01 cycles per day.
    const test::ProgramRun run =
        Batch(dir, "window " + Data("vxhya_V.djm") +
                       " --from 0.5 --to 100 --oversampling 20 --format json");
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonArray rows = Rows(run, "window");
    ASSERT_GT(rows.size(), 150);
    // Each start value is the one that fails its check below: if no row fell near 1 or 0.5 cycles
    // per day, 0 would not exceed 0.5 and 1 would not be under 0.3.
    double atOneCycle = 0.0, atHalf = 1.0, lowest = 1.0;
    for (const QJsonValue& row : rows) {
        const double f = Value(row, "frequency");
        EXPECT_NEAR(Value(row, "period") * f, 1.0, 1e-12);
        if (std::fabs(f - 1.0) < 0.05)
            atOneCycle = std::max(atOneCycle, Value(row, "window"));
        if (std::fabs(f - 0.5) < 0.02)
            atHalf = std::min(atHalf, Value(row, "window"));
        lowest = std::min(lowest, Value(row, "window"));
    }
    // The last row is the longest period, 100 days, as the rows go by increasing period.
    EXPECT_NEAR(Value(rows[rows.size() - 1], "window"), 1.0, 0.05);  // 0.01 c/d: near 0
    EXPECT_GT(atOneCycle, 0.5);
    EXPECT_LT(atHalf, 0.3);
    EXPECT_GE(lowest, 0.0);
}

}  // namespace
}  // namespace qel
