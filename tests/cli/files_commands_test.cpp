// qel-batch info and convert, run as the built program.
#include <cmath>
#include <sstream>

#include "support/fits_writer.h"
#include "support/test_support.h"

namespace qel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs qel-batch with the words given (already quoted for the shell) and an optional
// environment assignment in front.
test::ProgramRun Batch(const TempDir& dir, const std::string& words, const std::string& env = "") {
    return test::RunProgram(QEL_BATCH, words, dir, env);
}

TEST(BatchFiles, InfoPrintsWhatTheReaderMade) {
    TempDir dir;
    const std::string in = dir.File("in.djm");
    WriteFile(in, "# star X\n   # band V\n2450003.5 12.5\n2450001.25 11.75\r\n\n2450002 nan\n");
    const std::string expected =
        "Observations: 3\n"
        "Sorted: no\n"
        "Ephemeris origin: 2450001.25\n"
        "First time: 2450003.5\n"
        "Last time: 2450002\n"
        "Smallest magnitude: 11.75\n"
        "Largest magnitude: 12.5\n"
        "Header lines: 2\n"
        "# star X\n"
        "# band V\n";
    const test::ProgramRun r = Batch(dir, "info " + test::ShellQuoted(in));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    // The user's locale changes nothing.
    const test::ProgramRun spanish =
        Batch(dir, "info " + test::ShellQuoted(in), "LC_ALL=es_ES.UTF-8");
    EXPECT_EQ(spanish.out, expected);

    const std::string empty = dir.File("empty.djm");
    WriteFile(empty, "# nothing but a header\n");
    const test::ProgramRun e = Batch(dir, "info " + test::ShellQuoted(empty));
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.out,
              "Observations: 0\n"
              "Sorted: yes\n"
              "Ephemeris origin: 1e+10\n"
              "First time: none\n"
              "Last time: none\n"
              "Smallest magnitude: none\n"
              "Largest magnitude: none\n"
              "Header lines: 1\n"
              "# nothing but a header\n");
}

TEST(BatchFiles, ConvertWritesTheProgramsFormat) {
    TempDir dir;
    const std::string in = dir.File("in.txt");
    const std::string out = dir.File("out.djm");
    WriteFile(in, "# header\n  2450000.5\t12.3 V\n2450001,5 13\n1e1 0x1p1");
    const test::ProgramRun r =
        Batch(dir, "convert " + test::ShellQuoted(in) + " " + test::ShellQuoted(out),
              "LC_ALL=es_ES.UTF-8");
    EXPECT_EQ(r.status, 0) << r.err;
    // What the windows say of the line that is not two numbers; the header line is kept, as
    // "Guardar" keeps it.
    EXPECT_EQ(r.err, "qel-batch: 1 de 3 líneas de datos de " + in +
                         " no se leen como dos números (tiempo y magnitud); lo que no se lee vale "
                         "0.\n\nPrimera, línea 3:\n2450001,5 13\n");
    EXPECT_EQ(ReadFile(out),
              "# header\r\n"
              "2450000.500000 12.300000\r\n"
              "2450001.000000 0.000000\r\n"
              "10.000000 2.000000\r\n");
    // Converting a file onto itself is safe.
    EXPECT_EQ(Batch(dir, "convert " + test::ShellQuoted(out) + " " + test::ShellQuoted(out)).status,
              0);
    EXPECT_EQ(ReadFile(out),
              "# header\r\n"
              "2450000.500000 12.300000\r\n"
              "2450001.000000 0.000000\r\n"
              "10.000000 2.000000\r\n");
}

TEST(BatchFiles, ConvertImportsAavsoDownloadsAndTables) {
    TempDir dir;
    const std::string aavso = dir.File("star.csv");
    WriteFile(aavso,
              "JD,Magnitude,Uncertainty,Band,Observer Code\n"
              "2459000.5,8.1,0.01,V,ABC\n2459001.5,<11.0,,V,ABC\n2459002.5,9.5,,B,DEF\n");
    const std::string out = dir.File("out.djm");
    const std::string io = " " + test::ShellQuoted(aavso) + " " + test::ShellQuoted(out);
    // Several bands and none chosen: the bands are listed with the observations each gives, as
    // "Elegir Banda" lists them, and nothing is written.
    const test::ProgramRun several = Batch(dir, "convert" + io);
    EXPECT_EQ(several.status, 2);
    EXPECT_NE(several.err.find("choose one with --band: V 1, B 1"), std::string::npos)
        << several.err;
    const test::ProgramRun v = Batch(dir, "convert --band V" + io);
    EXPECT_EQ(v.status, 0) << v.err;
    // The download's Uncertainty is kept as the magnitude's error.
    EXPECT_EQ(ReadFile(out), "# TIME: JD_UTC\r\n2459000.500000 8.100000 0.010000\r\n");
    EXPECT_EQ(v.err, "qel-batch: " + aavso +
                         ": 3 filas leídas, 1 usada, 2 descartadas (1 estimación \"<\" (más débil "
                         "que), 1 de otra banda).\n");

    // A download is known by its header line whatever its name, as File > Open knows it; a
    // .txt table the own reader cannot read asks for its columns rather than being read as zeros.
    const std::string download = dir.File("download.txt");
    WriteFile(download, "JD,Magnitude,Uncertainty,Band\n2459000.5,8.1,0.01,V\n2459001.5,8.2,,V\n");
    const test::ProgramRun txt =
        Batch(dir, "convert " + test::ShellQuoted(download) + " " + test::ShellQuoted(out));
    EXPECT_EQ(txt.status, 0) << txt.err;
    EXPECT_EQ(ReadFile(out),
              "# TIME: JD_UTC\r\n2459000.500000 8.100000 0.010000\r\n"
              "2459001.500000 8.200000\r\n");
    const std::string words = dir.File("words.txt");
    WriteFile(words, "time;value;note\n10.5;1.5;a\n11.5;2.5;b\n");
    EXPECT_EQ(
        Batch(dir, "convert " + test::ShellQuoted(words) + " " + test::ShellQuoted(out)).status, 2);

    // A table of fluxes: magnitudes as the series operation makes them.
    const std::string table = dir.File("flux.tsv");
    WriteFile(table, "time\tflux\n10.5\t100\n11.5\t-1\n");
    const std::string tio = " " + test::ShellQuoted(table) + " " + test::ShellQuoted(out);
    EXPECT_EQ(Batch(dir, "convert" + tio).status, 2);  // a table, but which columns?
    EXPECT_EQ(Batch(dir, "convert --time-col 1" + tio).status, 2);
    EXPECT_EQ(Batch(dir, "convert --time-col 1 --mag-col 2 --flux-col 2" + tio).status, 2);
    const test::ProgramRun f = Batch(dir, "convert --time-col 1 --flux-col 2" + tio);
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(ReadFile(out), "10.500000 -5.000000\r\n");
    EXPECT_NE(f.err.find("2 filas leídas, 1 usada, 1 descartada (1 flujo no positivo)."),
              std::string::npos)
        << f.err;
    const test::ProgramRun far = Batch(dir, "convert --time-col 1 --mag-col 7" + tio);
    EXPECT_EQ(far.status, 1);
    EXPECT_NE(far.err.find("llega a las columnas elegidas"), std::string::npos) << far.err;
}

TEST(BatchFiles, ConvertReadsFitsLightCurvesByTheirContent) {
    TempDir dir;
    const std::string fits = dir.File("tess_lc.dat");  // no .fits: the bytes tell
    ASSERT_TRUE(test::WriteFits(fits, test::TessLightCurve()));
    const std::string out = dir.File("out.djm");
    const std::string io = " " + test::ShellQuoted(fits) + " " + test::ShellQuoted(out);
    const std::string header =
        "# OBJECT: TIC 261136679\r\n# TICID: 261136679\r\n# TIME: BJD_TDB\r\n";
    const test::ProgramRun pdc = Batch(dir, "convert" + io, "LC_ALL=es_ES.UTF-8");
    EXPECT_EQ(pdc.status, 0) << pdc.err;
    EXPECT_EQ(ReadFile(out), header + "2458325.500000 -5.000000\r\n2458326.500000 -10.000000\r\n");
    EXPECT_NE(pdc.err.find("6 filas leídas, 2 usadas, 4 descartadas (1 marcada por su calidad, 2 "
                           "sin número válido, 1 flujo no positivo)."),
              std::string::npos)
        << pdc.err;
    const test::ProgramRun sap = Batch(dir, "convert --flux-column SAP_FLUX" + io);
    EXPECT_EQ(sap.status, 0) << sap.err;
    // SAP_FLUX_ERR gives the magnitudes' errors: 2.5 / ln 10 times the relative error.
    EXPECT_EQ(ReadFile(out), header +
                                 "2458325.500000 -7.500000 0.001086\r\n"
                                 "2458326.000000 -5.000000 0.010857\r\n"
                                 "2458326.250000 -2.500000 0.108574\r\n"
                                 "2458326.500000 -7.500000 0.001086\r\n");

    // A flux gives the same magnitude from a FITS table as from a text table.
    test::FitsSpec one = test::TessLightCurve();
    for (test::FitsColumnSpec& c : one.columns)
        c.values.resize(1);
    one.columns[3].values[0] = 1234.567;
    ASSERT_TRUE(test::WriteFits(fits, one));
    ASSERT_EQ(Batch(dir, "convert" + io).status, 0);
    const std::string fromFits = ReadFile(out).substr(header.size());
    const std::string table = dir.File("flux.txt");
    WriteFile(table, "2458325.5 1234.567\n");
    ASSERT_EQ(Batch(dir, "convert --time-col 1 --flux-col 2 " + test::ShellQuoted(table) + " " +
                             test::ShellQuoted(out))
                  .status,
              0);
    EXPECT_EQ(fromFits, ReadFile(out));
    EXPECT_EQ(fromFits.substr(0, 15), "2458325.500000 ");

    // A gzip-compressed light curve is read as the file it holds.
    ASSERT_TRUE(test::WriteFits(fits, test::TessLightCurve()));
    const std::string gz = dir.File("tess_lc.fits.gz");
    WriteFile(gz, test::Gzip(ReadFile(fits)));
    ASSERT_EQ(Batch(dir, "convert " + test::ShellQuoted(gz) + " " + test::ShellQuoted(out)).status,
              0);
    EXPECT_EQ(ReadFile(out), header + "2458325.500000 -5.000000\r\n2458326.500000 -10.000000\r\n");

    // Refusals: a column the table lacks, table options, a FITS option on another file, a file
    // cut short.
    const test::ProgramRun none = Batch(dir, "convert --flux-column KSPSAP_FLUX" + io);
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no tiene ninguna columna numérica KSPSAP_FLUX; sus columnas de flujo "
                            "son SAP_FLUX, PDCSAP_FLUX."),
              std::string::npos)
        << none.err;
    EXPECT_EQ(Batch(dir, "convert --band V" + io).status, 2);
    EXPECT_EQ(Batch(dir, "convert --flux-column SAP_FLUX " + test::ShellQuoted(table) + " " +
                             test::ShellQuoted(out))
                  .status,
              2);
    ASSERT_TRUE(test::WriteFits(fits, test::TessLightCurve()));
    const std::string bytes = ReadFile(fits);
    WriteFile(fits, bytes.substr(0, bytes.size() - 2880 + 100));  // inside the rows
    WriteFile(out, "kept\n");
    const test::ProgramRun cut = Batch(dir, "convert" + io);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("No se puede leer el fichero FITS"), std::string::npos) << cut.err;
    EXPECT_EQ(ReadFile(out), "kept\n");
}

TEST(BatchFiles, ARealTessEclipseThroughFitsKeepsItsTimeOfMinimum) {
    // CM Dra's eclipse 7024 as TESS delivers it: days from BJD 2457000 and normalised fluxes.
    test::FitsSpec spec = test::TessLightCurve();
    for (test::FitsColumnSpec& c : spec.columns)
        c.values.clear();
    std::istringstream lines(ReadFile(test::DataFile("cmdra_e7024_tess.djm")));
    lines.imbue(std::locale::classic());
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        double jd = 0.0, mag = 0.0;
        ASSERT_TRUE(fields >> jd >> mag) << line;
        spec.columns[0].values.push_back(jd - 2457000.0);
        spec.columns[1].values.push_back(std::pow(10.0, -0.4 * mag));
        spec.columns[2].values.push_back(0.001);
        spec.columns[3].values.push_back(std::pow(10.0, -0.4 * mag));
        spec.columns[4].values.push_back(0.0);
    }
    ASSERT_EQ(spec.columns[0].values.size(), 30u);
    TempDir dir;
    const std::string fits = dir.File("cmdra.fits");
    ASSERT_TRUE(test::WriteFits(fits, spec));
    const std::string out = dir.File("cmdra.djm");
    ASSERT_EQ(
        Batch(dir, "convert " + test::ShellQuoted(fits) + " " + test::ShellQuoted(out)).status, 0);
    const test::ProgramRun m =
        Batch(dir, "minimum " + test::ShellQuoted(out) + " --from 2458739.9085 --to 2458739.9487");
    ASSERT_EQ(m.status, 0) << m.err;
    // The published time, within its error.
    EXPECT_TRUE(test::Near(std::stod(m.out), 2458739.9291169, 0.0000125)) << m.out;
}

TEST(BatchFiles, ErrorsGoToStandardErrorWithAFailingStatus) {
    TempDir dir;
    const std::string in = dir.File("in.djm");
    WriteFile(in, "1 2\n");
    struct Case {
        std::string words;
        std::string message;
        int status;
    };
    for (const Case& c : {
             Case{"info " + test::ShellQuoted(dir.File("missing.djm")), "Failed to open document.",
                  1},
             Case{"info " + test::ShellQuoted(dir.Path().string()), "Failed to open document.", 1},
             Case{"convert " + test::ShellQuoted(dir.File("missing.djm")) + " " +
                      test::ShellQuoted(dir.File("o")),
                  "Failed to open document.", 1},
             Case{"convert " + test::ShellQuoted(in) + " " +
                      test::ShellQuoted(dir.File("no/such/dir.djm")),
                  "Failed to open document.", 1},
             Case{"info", "info takes one observation file", 2},
             Case{"info a b", "info takes one observation file", 2},
             Case{"convert " + test::ShellQuoted(in), "convert takes an input and an output file",
                  2},
         }) {
        SCOPED_TRACE(c.words);
        const test::ProgramRun r = Batch(dir, c.words);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("o")));
}

TEST(BatchFiles, HelpDescribesEveryCommand) {
    TempDir dir;
    const test::ProgramRun r = Batch(dir, "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("info FILE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("convert IN OUT"), std::string::npos) << r.out;
    const test::ProgramRun one = Batch(dir, "convert --help");
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("convert IN OUT"), std::string::npos) << one.out;
}

}  // namespace
}  // namespace qel
