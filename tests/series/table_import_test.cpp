// The AAVSO and delimited-table importers: what each row becomes, and what is left out and why.
#include <gtest/gtest.h>

#include "series/table_import.h"

namespace qel {
namespace {

// A few rows in AAVSO's download layout, with a fainter-than estimate, a magnitude that is not
// a number, a short row and a quoted field holding the delimiter.
constexpr char kAavso[] =
    "JD,Magnitude,Uncertainty,HQuncertainty,Band,Observer Code,Comment Code(s)\r\n"
    "2459000.12345,8.1,0.01,,V,ABC,\r\n"
    "2459000.5,<11.0,,,V,ABC,\r\n"
    "2459001.0,8.3,,,Vis.,DEF,\"a, b\"\r\n"
    "2459001.5,faint,,,V,ABC,\r\n"
    "2459002.0,8.4,,,V,GHI,\r\n"
    "2459002.5,8.0\r\n";

TEST(AavsoImport, KeepsTheChosenBandAndCountsWhatItLeavesOut) {
    ASSERT_TRUE(LooksLikeAavso(kAavso));
    const ImportResult several = ImportAavso(kAavso, "");
    EXPECT_EQ(several.failure, ImportFailure::SeveralBands);
    // Each band with its rows, in the order found; the short row has no band.
    ASSERT_EQ(several.bands.size(), 3u);
    EXPECT_EQ(several.bands[0], (std::pair<std::string, int>{"V", 4}));
    EXPECT_EQ(several.bands[1], (std::pair<std::string, int>{"Vis.", 1}));
    EXPECT_EQ(several.bands[2], (std::pair<std::string, int>{"", 1}));
    // What each band would give: V loses its "<" estimate and its non-numeric magnitude.
    EXPECT_EQ(several.usableInBand, (std::vector<int>{2, 1, 0}));

    const ImportResult v = ImportAavso(kAavso, "V");
    EXPECT_EQ(v.failure, ImportFailure::None);
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[0].time, 2459000.12345);
    EXPECT_EQ(v.rows[0].value, 8.1);
    EXPECT_EQ(v.rows[1].time, 2459002.0);
    EXPECT_EQ(v.counts.read, 6);
    EXPECT_EQ(v.counts.used, 2);
    EXPECT_EQ(v.counts.fainterThan, 1);
    EXPECT_EQ(v.counts.notNumeric, 1);
    EXPECT_EQ(v.counts.otherBand, 2);

    EXPECT_EQ(ImportAavso(kAavso, "B").failure, ImportFailure::NoSuchBand);
    EXPECT_EQ(ImportAavso("JD\tMagnitude\tBand\n2459000.5\t<9\tV\n", "").failure,
              ImportFailure::NoData);
    EXPECT_FALSE(LooksLikeAavso("2459000.5 8.1\n"));
    EXPECT_EQ(ImportAavso("time,mag\n1,2\n", "").failure, ImportFailure::NotAavso);
}

// An AAVSO download's Uncertainty and a table's error column give each row its error where
// they hold a number above 0, and none elsewhere.
TEST(TableImport, ErrorsOfAavsoDownloadsAndTables) {
    const ImportResult v = ImportAavso(kAavso, "V");
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[0].error, 0.01);
    EXPECT_EQ(v.rows[1].error, 0.0);  // an empty Uncertainty

    const char table[] = "t,m,e\n1,10.0,0.02\n2,10.5,x\n3,11.0,-1\n4,11.5,0\n5,12.0\n";
    TableOptions o;
    o.errorColumn = 3;
    const ImportResult r = ImportTable(table, o);
    ASSERT_EQ(r.failure, ImportFailure::None);
    ASSERT_EQ(r.rows.size(), 5u);
    const double expected[] = {0.02, 0.0, 0.0, 0.0, 0.0};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(r.rows[i].error, expected[i]) << i;
    EXPECT_EQ(r.counts.used, 5);  // a row without an error is still an observation
    EXPECT_EQ(ImportTable(table, {}).rows[0].error, 0.0);  // no error column chosen
}

TEST(TableImport, DelimitersHeadersAndColumns) {
    struct Case {
        const char* name;
        const char* text;
        TableOptions options;
        std::vector<ImportedRow> rows;
        int headerLines;
        int notNumeric;
    } cases[] = {
        {"csv with a header",
         "time,flux,mag\n1.5,100,9.25\n2.5,101,9.5\n",
         {0, -1, 1, 3, false, 0, 0, ""},
         {{1.5, 9.25}, {2.5, 9.5}},
         1,
         0},
        {"tabs, comments, a bad row",
         "# star\n1\t2\n#x\n3\tnan\n4\t5\n",
         {0, -1, 1, 2, false, 0, 0, ""},
         {{1, 2}, {4, 5}},
         1,
         1},
        {"blanks",
         "  10   11.5  x\n 12 13 y\n",
         {0, -1, 1, 2, false, 0, 0, ""},
         {{10, 11.5}, {12, 13}},
         0,
         0},
        {"semicolons, quoted",
         "\"t\";\"m\"\n\"7\";\"8\"\n",
         {0, -1, 1, 2, false, 0, 0, ""},
         {{7, 8}},
         1,
         0},
        {"header lines given", "1 2\n3 4\n", {0, 1, 1, 2, false, 0, 0, ""}, {{3, 4}}, 1, 0},
        {"columns swapped", "1,2\n", {',', -1, 2, 1, false, 0, 0, ""}, {{2, 1}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult r = ImportTable(c.text, c.options);
        EXPECT_EQ(r.failure, ImportFailure::None);
        ASSERT_EQ(r.rows.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(r.rows[i].time, c.rows[i].time);
            EXPECT_EQ(r.rows[i].value, c.rows[i].value);
        }
        EXPECT_EQ(r.counts.headerLines, c.headerLines);
        EXPECT_EQ(r.counts.notNumeric, c.notNumeric);
        EXPECT_EQ(r.counts.used + r.counts.notNumeric + r.counts.notPositive, r.counts.read);
    }
}

TEST(TableImport, FluxesAndFailures) {
    TableOptions flux{0, -1, 1, 2, true, 0, 0, ""};
    const ImportResult f = ImportTable("1 100\n2 0\n3 -5\n4 1e2\n", flux);
    EXPECT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.counts.notPositive, 2);

    TableOptions far{0, -1, 1, 9, false, 0, 0, ""};
    EXPECT_EQ(ImportTable("1 2\n3 4\n", far).failure, ImportFailure::NoSuchColumn);
    EXPECT_EQ(ImportTable("", TableOptions{}).failure, ImportFailure::NoData);
    EXPECT_EQ(ImportTable("a b\nc d\n", TableOptions{}).failure, ImportFailure::NoData);
}

TEST(TableImport, SurveyExportsBandsFlagsLimitsAndMarkers) {
    // A ZTF-like export: a band column, catflags, a missing magnitude in the first data row.
    const std::string ztf =
        "oid,hjd,mag,catflags,filtercode\n"
        "1,2458000.1,,0,zg\n"
        "1,2458001.1,15.3,32768,zg\n"
        "1,2458002.1,15.2,0,zg\n"
        "1,2458003.1,15.0,0,zr\n"
        "1,2458004.1,>19.5,0,zr\n";
    TableOptions o{0, -1, 2, 3, false, 5, 4, ""};
    const ImportResult several = ImportTable(ztf, o);
    EXPECT_EQ(several.failure, ImportFailure::SeveralBands);
    ASSERT_EQ(several.bands.size(), 2u);
    // The usable rows of each band, as the band dialog and qel-batch list them.
    EXPECT_EQ(several.usableInBand, (std::vector<int>{1, 1}));
    o.band = "zg";
    const ImportResult g = ImportTable(ztf, o);
    ASSERT_EQ(g.failure, ImportFailure::None);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(g.rows[0].time, 2458002.1);
    // The row without a magnitude is data left out, not a header line.
    EXPECT_EQ(g.counts.headerLines, 1);
    EXPECT_EQ(g.counts.read, 5);
    EXPECT_EQ(g.counts.notNumeric, 1);
    EXPECT_EQ(g.counts.badQuality, 1);
    EXPECT_EQ(g.counts.otherBand, 2);
    o.band = "zr";
    const ImportResult r = ImportTable(ztf, o);
    EXPECT_EQ(r.counts.fainterThan, 1);  // ">19.5": a limit, not a magnitude
    o.band = "V";
    EXPECT_EQ(ImportTable(ztf, o).failure, ImportFailure::NoSuchBand);

    // The surveys' markers of no measurement are left out, however many zeros they end in; a
    // flux of the same value is a flux.
    const std::string asas =
        "# ASAS\n2450000.1 7.10\n2450001.1 29.999\n2450002.1 99.9990\n"
        "2450003.1 99.990\n2450004.1 29.99\n";
    const ImportResult m = ImportTable(asas, TableOptions{});
    EXPECT_EQ(m.counts.noMeasurement, 3);
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[1].value, 29.99);
    TableOptions flux;
    flux.flux = true;
    EXPECT_EQ(ImportTable(asas, flux).counts.noMeasurement, 0);
}

}  // namespace
}  // namespace qel
