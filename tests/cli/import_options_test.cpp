// Every qel-batch command that reads a light curve reads it as convert does: the same import
// options, the same report on standard error, the same refusals.
#include <cmath>
#include <sstream>

#include "support/fits_writer.h"
#include "support/test_support.h"

namespace qel {
namespace {

using test::ReadFile;
using test::ShellQuoted;
using test::TempDir;
using test::WriteFile;

test::ProgramRun Batch(const TempDir& dir, const std::string& words) {
    return test::RunProgram(QEL_BATCH, words, dir);
}

struct Observation {
    double time = 0.0;
    double magnitude = 0.0;
};

// The observations of one of the real light curves in tests/data.
std::vector<Observation> RealCurve(const std::string& name) {
    std::vector<Observation> points;
    std::istringstream lines(ReadFile(test::DataFile(name)));
    lines.imbue(std::locale::classic());
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        Observation o;
        if (fields >> o.time >> o.magnitude)
            points.push_back(o);
    }
    return points;
}

std::string Fixed(double value, int decimals) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

// VX Hya's AAVSO V observations as a download saved as .txt, with visual estimates and
// fainter-than ones of other bands mixed in.
std::string AavsoDownload(const TempDir& dir) {
    std::string text = "JD,Magnitude,Uncertainty,HQuncertainty,Band,Observer Code\n";
    const std::vector<Observation> v = RealCurve("vxhya_V.djm");
    for (size_t i = 0; i < v.size(); ++i) {
        text += Fixed(v[i].time, 5) + "," + Fixed(v[i].magnitude, 3) + ",0.005,,V,DKS\n";
        if (i % 50 == 0)
            text += Fixed(v[i].time + 0.0001, 5) + ",10.9,,,Vis.,XYZ\n";
        if (i % 120 == 0)
            text += Fixed(v[i].time + 0.0002, 5) + ",<11.5,,,V,XYZ\n";
    }
    const std::string path = dir.File("vxhya_aavso.txt");
    WriteFile(path, text);
    return path;
}

// A ZTF-like export of a Stripe 82 RR Lyrae: both bands in one file, catflags, a missing
// magnitude.
std::string ZtfExport(const TempDir& dir) {
    std::string text = "oid,hjd,mag,magerr,catflags,filtercode\n";
    const std::vector<Observation> g = RealCurve("rrlyrae_s82_1729301_g.djm");
    const std::vector<Observation> r = RealCurve("rrlyrae_s82_1729301_r.djm");
    for (size_t i = 0; i < g.size(); ++i)
        text += "1729301," + Fixed(g[i].time, 6) + "," + (i == 3 ? "" : Fixed(g[i].magnitude, 3)) +
                ",0.02," + (i % 17 == 5 ? "32768" : "0") + ",zg\n";
    for (const Observation& o : r)
        text += "1729301," + Fixed(o.time, 6) + "," + Fixed(o.magnitude, 3) + ",0.02,0,zr\n";
    const std::string path = dir.File("ztf.csv");
    WriteFile(path, text);
    return path;
}

// CM Dra's eclipse as a Kepler long-cadence file lays it out: days from BJD 2454833, the flags
// in SAP_QUALITY (no QUALITY column), two flux columns.
std::string KeplerFile(const TempDir& dir, int& flagged) {
    test::FitsSpec spec;
    spec.primaryKeys = {{"TELESCOP", std::string("Kepler")},
                        {"OBJECT", std::string("KIC 8006161")},
                        {"KEPLERID", 8006161LL}};
    spec.tableKeys = {{"TIMEREF", std::string("SOLARSYSTEM")},
                      {"TIMESYS", std::string("TDB")},
                      {"BJDREFI", 2454833LL},
                      {"BJDREFF", 0.0},
                      {"TIMEUNIT", std::string("d")}};
    spec.columns = {{"TIME", "D", {}},
                    {"SAP_FLUX", "E", {}},
                    {"PDCSAP_FLUX", "E", {}},
                    {"SAP_QUALITY", "J", {}}};
    flagged = 0;
    const std::vector<Observation> curve = RealCurve("cmdra_e7024_tess.djm");
    for (size_t i = 0; i < curve.size(); ++i) {
        const double flux = 1.0e4 * std::pow(10.0, -0.4 * curve[i].magnitude);
        spec.columns[0].values.push_back(curve[i].time - 2454833.0);
        spec.columns[1].values.push_back(flux * 1.01);
        spec.columns[2].values.push_back(flux);
        // Manual excludes and Argabrightening, as a real quarter has them.
        const double quality = i % 7 == 2 ? 128.0 : i % 11 == 4 ? 16384.0 : 0.0;
        flagged += quality != 0.0;
        spec.columns[3].values.push_back(quality);
    }
    const std::string path = dir.File("kplr008006161_llc.fits");
    EXPECT_TRUE(test::WriteFits(path, spec));
    return path;
}

// δ Cep's visual curve in the program's own format with lines damaged.
std::string DamagedOwnFile(const TempDir& dir) {
    std::istringstream lines(ReadFile(test::DataFile("deltacep_visual.djm")));
    std::string damaged;
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        if (n == 40)
            damaged += "2451000,25 7,5\n";
        if (n == 900)
            damaged += "garbage\n";
        damaged += line + "\n";
    }
    const std::string path = dir.File("damaged.djm");
    WriteFile(path, damaged);
    return path;
}

TEST(ImportOptions, EveryCommandReadsAFileAsConvertThenTheCommandDoes) {
    TempDir dir;
    int flagged = 0;
    const std::string kepler = KeplerFile(dir, flagged);
    struct File {
        const char* name;
        std::string path;
        std::string options;
        std::string period;  // for fold
        std::string search;  // a short search that finds the curve's period
    } files[] = {
        {"AAVSO download", AavsoDownload(dir), "--band V", "0.223389", "--from 0.15 --to 0.3"},
        {"ZTF export", ZtfExport(dir),
         "--time-col 2 --mag-col 3 --flag-col 5 --band-col 6 --band zg", "0.5",
         "--from 0.3 --to 1"},
        {"Kepler FITS", kepler, "", "1.26839", "--from 0.01 --to 0.05"},
        {"damaged own format", DamagedOwnFile(dir), "", "5.366", "--from 4 --to 7"},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const std::string converted = dir.File("converted.djm");
        const test::ProgramRun convert = Batch(
            dir, "convert " + ShellQuoted(f.path) + " " + ShellQuoted(converted) + " " + f.options);
        ASSERT_EQ(convert.status, 0) << convert.err;
        // Something was read and something was told.
        EXPECT_NE(convert.err, "");
        for (const std::string& command :
             {std::string("info"), std::string("stats"), "search --points 400 --best 3 " + f.search,
              "fold --period " + f.period, std::string("minima --threshold 0.1")}) {
            SCOPED_TRACE(command);
            const test::ProgramRun direct =
                Batch(dir, command + " " + ShellQuoted(f.path) + " " + f.options);
            const test::ProgramRun after = Batch(dir, command + " " + ShellQuoted(converted));
            EXPECT_EQ(direct.status, after.status) << direct.err;
            // The own format holds times to six decimals, where a FITS file's TIME plus
            // BJDREFI has more: only what does not depend on the times' last digits is the
            // same then.
            if (std::string(f.name) != "Kepler FITS" || command == "stats") {
                EXPECT_EQ(direct.out, after.out);
            }
            EXPECT_EQ(direct.err, convert.err + after.err);
        }
    }

    // The Kepler file keeps exactly its unflagged cadences with a flux.
    const test::ProgramRun info = Batch(dir, "info " + ShellQuoted(kepler));
    const size_t cadences = RealCurve("cmdra_e7024_tess.djm").size();
    EXPECT_NE(info.out.find("Observations: " + std::to_string(cadences - flagged) + "\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.err.find(std::to_string(flagged) + " marcadas por su calidad"),
              std::string::npos)
        << info.err;
}

TEST(ImportOptions, AFileThatNeedsAnOptionIsRefusedNamingIt) {
    TempDir dir;
    const std::string ztf = ZtfExport(dir);
    const std::string aavso = AavsoDownload(dir);
    test::FitsSpec noDefault = test::TessLightCurve();
    noDefault.columns[3].name = "KSPSAP_FLUX";  // two flux columns, no PDCSAP_FLUX
    const std::string fits = dir.File("hlsp.fits");
    ASSERT_TRUE(test::WriteFits(fits, noDefault));
    struct Case {
        std::string words;
        std::string named;  // the option the message names
    };
    for (const std::string& command :
         {std::string("info"), std::string("stats"), std::string("search"),
          std::string("fold --period 0.5"), std::string("minima --threshold 0.1"),
          std::string("magnitude"), std::string("plot")}) {
        const std::string out = command == "plot" ? " " + ShellQuoted(dir.File("f.png")) : "";
        for (const Case& c : {
                 Case{ShellQuoted(ztf), "--time-col"},
                 Case{ShellQuoted(ztf) + " --time-col 2 --mag-col 3 --band-col 6", "--band"},
                 Case{ShellQuoted(ztf) + " --time-col 2 --mag-col 3 --band zg", "--band-col"},
                 Case{ShellQuoted(aavso), "--band"},
                 Case{ShellQuoted(fits), "--flux-column"},
                 Case{ShellQuoted(fits) + " --band V", "--flux-column"},
                 Case{ShellQuoted(aavso) + " --flux-column SAP_FLUX", "--flux-column"},
             }) {
            SCOPED_TRACE(command + " " + c.words);
            const test::ProgramRun r = Batch(dir, command + " " + c.words + out);
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
    // The bands are listed with the observations each would give: 128 rows of zg less 8 flagged
    // and one without a magnitude, all 129 of zr.
    const test::ProgramRun bands = Batch(
        dir, "stats --time-col 2 --mag-col 3 --band-col 6 " + ShellQuoted(ztf) + " --flag-col 5");
    EXPECT_NE(bands.err.find("zg 119, zr 129"), std::string::npos) << bands.err;
}

}  // namespace
}  // namespace qel
