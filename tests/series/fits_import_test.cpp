// FITS light curves: the Julian days and magnitudes of the rows kept, the rows left out and
// why, the header lines, and the files that give no light curve.
#include <gtest/gtest.h>

#include <limits>

#include "series/fits_import.h"
#include "support/fits_writer.h"
#include "support/test_support.h"

namespace qel {
namespace {

using test::FitsSpec;

std::string Bytes(const FitsSpec& spec) {
    test::TempDir dir;
    const std::string path = dir.File("lc.fits");
    EXPECT_TRUE(test::WriteFits(path, spec));
    return test::ReadFile(path);
}

TEST(FitsImport, TessRowsKeptAndLeftOutForEachFluxColumn) {
    const std::string bytes = Bytes(test::TessLightCurve());
    ASSERT_TRUE(LooksLikeFits(bytes));

    const FitsLightCurve pdc = ImportFits(bytes);
    ASSERT_EQ(pdc.failure, FitsFailure::None) << pdc.detail;
    EXPECT_EQ(pdc.column, "PDCSAP_FLUX");
    ASSERT_EQ(pdc.import.rows.size(), 2u);
    EXPECT_EQ(pdc.import.rows[0].time, 2458325.5);
    EXPECT_EQ(pdc.import.rows[0].value, -5.0);
    EXPECT_EQ(pdc.import.rows[1].time, 2458326.5);
    EXPECT_EQ(pdc.import.rows[1].value, -10.0);
    const ImportCounts& c = pdc.import.counts;
    EXPECT_EQ(c.read, 6);
    EXPECT_EQ(c.used, 2);
    EXPECT_EQ(c.badQuality, 1);
    EXPECT_EQ(c.notNumeric, 2);  // the row without a time and the one without a flux
    EXPECT_EQ(c.notPositive, 1);
    EXPECT_EQ(ImportSummary(c),
              "read 6, used 2, left out 4 (1 flagged by its quality, 2 not numbers, 1 flux not "
              "positive)");
    EXPECT_EQ(pdc.header, (std::vector<std::string>{"# OBJECT: TIC 261136679", "# TICID: 261136679",
                                                    "# TIME: BJD_TDB"}));
    // Every flux column with the rows it would give; errors are no fluxes.
    ASSERT_EQ(pdc.fluxColumns.size(), 2u);
    EXPECT_EQ(pdc.fluxColumns[0].name, "SAP_FLUX");
    EXPECT_EQ(pdc.fluxColumns[0].usable, 4);
    EXPECT_EQ(pdc.fluxColumns[1].name, "PDCSAP_FLUX");
    EXPECT_EQ(pdc.fluxColumns[1].usable, 2);

    // Any column by its name, whatever its case.
    const FitsLightCurve sap = ImportFits(bytes, "sap_flux");
    ASSERT_EQ(sap.failure, FitsFailure::None);
    EXPECT_EQ(sap.column, "SAP_FLUX");
    ASSERT_EQ(sap.import.rows.size(), 4u);
    const double magnitudes[] = {-7.5, -5.0, -2.5, -7.5};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(sap.import.rows[i].value, magnitudes[i]) << i;
    EXPECT_EQ(sap.import.rows[1].time, 2458326.0);
    EXPECT_EQ(sap.import.counts.badQuality, 1);
    EXPECT_EQ(sap.import.counts.notNumeric, 1);

    const FitsLightCurve err = ImportFits(bytes, "SAP_FLUX_ERR");
    EXPECT_EQ(err.failure, FitsFailure::None);
    EXPECT_EQ(err.import.counts.used, 4);
}

TEST(FitsImport, KeplerTimesKeepEveryDigitOfTheReference) {
    // Kepler's reference day with a fraction, and a time whose sum rounds differently when the
    // reference is added up first: 2455236.239898853 is the double nearest the exact sum.
    FitsSpec spec;
    spec.primaryKeys = {{"TELESCOP", std::string("Kepler")},
                        {"OBJECT", std::string("KIC 10544976")},
                        {"KEPLERID", 10544976LL}};
    spec.tableKeys = {{"BJDREFI", 2454833LL}, {"BJDREFF", 0.0007428703703703703}};
    spec.columns = {{"TIME", "D", {403.23915598285873, 500.0}},
                    {"PDCSAP_FLUX", "E", {1.0e5, 10.0}},
                    {"QUALITY", "J", {0, 0}}};
    const FitsLightCurve r = ImportFits(Bytes(spec));
    ASSERT_EQ(r.failure, FitsFailure::None) << r.detail;
    ASSERT_EQ(r.import.rows.size(), 2u);
    EXPECT_EQ(r.import.rows[0].time, 2455236.239898853);
    EXPECT_EQ(r.import.rows[0].value, -12.5);
    EXPECT_EQ(r.import.rows[1].time, 2455333.0007428704);
    EXPECT_EQ(r.header, (std::vector<std::string>{"# OBJECT: KIC 10544976", "# TIME: BJD_TDB"}));

    // One reference key instead of the two, and no QUALITY column: every row is kept.
    spec.tableKeys = {{"BJDREF", 2454833.0}};
    spec.columns.pop_back();
    const FitsLightCurve single = ImportFits(Bytes(spec));
    ASSERT_EQ(single.failure, FitsFailure::None);
    EXPECT_EQ(single.import.rows[1].time, 2455333.0);
    EXPECT_EQ(single.import.counts.used, 2);
}

TEST(FitsImport, FilesThatGiveNoLightCurve) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const FitsSpec tess = test::TessLightCurve();
    struct Case {
        const char* name;
        FitsSpec spec;
        std::string column;
        FitsFailure failure;
    };
    std::vector<Case> cases;
    {
        FitsSpec s = tess;
        s.table = false;
        cases.push_back({"image only", s, kDefaultFluxColumn, FitsFailure::NoTable});
    }
    {
        FitsSpec s = tess;
        s.columns[0].name = "TSTART";
        cases.push_back({"no TIME column", s, kDefaultFluxColumn, FitsFailure::NoTime});
        s = tess;
        s.columns[0] = {"TIME", "2D", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
        s.rows = 6;
        cases.push_back({"TIME holds vectors", s, kDefaultFluxColumn, FitsFailure::NoTime});
    }
    {
        FitsSpec s = tess;
        s.tableKeys = {{"BJDREFI", 2457000LL}};  // the fraction missing
        cases.push_back({"no reference day", s, kDefaultFluxColumn, FitsFailure::NoReference});
        s.tableKeys = {{"BJDREFI", 2457000LL}, {"BJDREFF", 0.0}, {"TIMEUNIT", std::string("s")}};
        cases.push_back({"times in seconds", s, kDefaultFluxColumn, FitsFailure::TimeUnit});
    }
    cases.push_back({"no such column", tess, "KSPSAP_FLUX", FitsFailure::NoSuchColumn});
    cases.push_back({"a text column", tess, "TELESCOP", FitsFailure::NoSuchColumn});
    {
        FitsSpec s = tess;
        s.columns.push_back({"CENTROID", "2E", std::vector<double>(12, 1.0)});
        cases.push_back({"a vector column", s, "CENTROID", FitsFailure::NoSuchColumn});
        s = tess;
        s.columns[3].values.assign(6, nan);
        cases.push_back({"no usable row", s, kDefaultFluxColumn, FitsFailure::NoData});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FitsLightCurve r = ImportFits(Bytes(c.spec), c.column);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_TRUE(r.import.rows.empty());
    }
    // The column choice lists what there is to choose from.
    const FitsLightCurve missing = ImportFits(Bytes(tess), "KSPSAP_FLUX");
    EXPECT_EQ(missing.fluxColumns.size(), 2u);
    EXPECT_EQ(missing.detail, "KSPSAP_FLUX");
}

TEST(FitsImport, BrokenFilesAreRefusedWithTheLibrarysReason) {
    const std::string bytes = Bytes(test::TessLightCurve());
    // Cut inside the table's rows, and inside its header.
    for (size_t size : {bytes.size() - 2880 + 40, size_t{2880 + 100}}) {
        SCOPED_TRACE(size);
        const FitsLightCurve r = ImportFits(bytes.substr(0, size));
        EXPECT_EQ(r.failure, FitsFailure::Unreadable);
        EXPECT_FALSE(r.detail.empty());
    }
    // Cut just after the primary header, it is a whole FITS file without a table.
    EXPECT_EQ(ImportFits(bytes.substr(0, 2880)).failure, FitsFailure::NoTable);
    // A header that promises more rows than the file holds.
    std::string more = bytes;
    const size_t naxis2 = more.find("NAXIS2  =", 2880);
    ASSERT_NE(naxis2, std::string::npos);
    more.replace(naxis2 + 10, 20, "          1000000000");
    EXPECT_EQ(ImportFits(more).failure, FitsFailure::Unreadable);

    // A column's name that is no quoted text, long enough to overrun the library's buffers.
    std::string unquoted = bytes;
    const size_t ttype = unquoted.find("TTYPE2  = ");
    ASSERT_NE(ttype, std::string::npos);
    unquoted.replace(ttype + 9, 71, std::string(71, 'P'));
    const FitsLightCurve overrun = ImportFits(unquoted);
    EXPECT_EQ(overrun.failure, FitsFailure::Unreadable);
    EXPECT_EQ(overrun.detail, "a column keyword does not hold a quoted text");
    // The same with the "=" right after the name, which the library reads as that keyword too.
    std::string early = bytes;
    early.replace(ttype, 80, "TTYPE2=  " + std::string(71, 'S'));
    EXPECT_EQ(ImportFits(early).detail, "a column keyword does not hold a quoted text");
    // A quoted name with its "=" after the name stays readable to the check.
    std::string quotedEarly = bytes;
    quotedEarly.replace(ttype, 80, "TTYPE2= 'SAP_FLUX'" + std::string(62, ' '));
    EXPECT_NE(ImportFits(quotedEarly).detail, "a column keyword does not hold a quoted text");

    // A column count far past what a table can hold would make the library ask for gigabytes.
    std::string many = bytes;
    const size_t tfields = many.find("TFIELDS =");
    ASSERT_NE(tfields, std::string::npos);
    many.replace(tfields + 10, 20, "            61136679");
    EXPECT_EQ(ImportFits(many).detail, "a table announces more than 999 columns");
    // Also on the last card of a file cut inside it, which the library reads padded.
    EXPECT_EQ(ImportFits(many.substr(0, tfields + 30)).detail,
              "a table announces more than 999 columns");

    EXPECT_EQ(ImportFits("SIMPLE  = nonsense").failure, FitsFailure::Unreadable);
    EXPECT_EQ(ImportFits("2459000.5 8.1\n").failure, FitsFailure::Unreadable);
    EXPECT_FALSE(LooksLikeFits("2459000.5 8.1\n"));
    const FitsLightCurve none = ImportFitsFile("/nonexistent/lc.fits");
    EXPECT_EQ(none.failure, FitsFailure::Unreadable);
    EXPECT_FALSE(none.detail.empty());
}

TEST(FitsImport, AnotherTimeScaleLeavesTheSystemUnknown) {
    FitsSpec spec = test::TessLightCurve();
    spec.tableKeys[1].value = std::string("UTC");  // TIMESYS
    const FitsLightCurve r = ImportFits(Bytes(spec));
    ASSERT_EQ(r.failure, FitsFailure::None);
    EXPECT_EQ(r.header,
              (std::vector<std::string>{"# OBJECT: TIC 261136679", "# TICID: 261136679"}));
}

}  // namespace
}  // namespace qel
