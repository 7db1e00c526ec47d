// FITS light curves: the Julian days and magnitudes of the rows kept, the rows left out and
// why, the header lines, and the files that give no light curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "series/file_kind.h"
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

// The chosen flux's error column becomes the magnitude's error: 2.5 / ln 10 times the flux's
// relative error; a flux without an error column, or with an error that is no number above 0,
// gives none.
TEST(FitsImport, FluxErrorsBecomeMagnitudeErrors) {
    test::FitsSpec spec;
    spec.tableKeys = {{"BJDREFI", 2457000LL}, {"BJDREFF", 0.0}};
    spec.columns = {{"TIME", "D", {1.0, 2.0, 3.0}},
                    {"PDCSAP_FLUX", "E", {100.0, 200.0, 50.0}},
                    {"PDCSAP_FLUX_ERR", "E", {1.0, 4.0, -1.0}},
                    {"SAP_FLUX", "E", {100.0, 200.0, 50.0}}};
    const FitsLightCurve c = ImportFits(Bytes(spec));
    ASSERT_EQ(c.failure, FitsFailure::None) << c.detail;
    ASSERT_EQ(c.import.rows.size(), 3u);
    const double k = 2.5 / std::log(10.0);
    EXPECT_NEAR(c.import.rows[0].error, k * 0.01, 1e-12);
    EXPECT_NEAR(c.import.rows[1].error, k * 0.02, 1e-12);
    EXPECT_EQ(c.import.rows[2].error, 0.0);
    const FitsLightCurve sap = ImportFits(Bytes(spec), "sap_flux");
    ASSERT_EQ(sap.failure, FitsFailure::None) << sap.detail;
    EXPECT_EQ(sap.import.rows[0].error, 0.0);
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

// The card of keyword name in the header that starts at from, replaced by text.
std::string WithCard(std::string bytes, const std::string& name, const std::string& text,
                     size_t from = 2880) {
    std::string key = name;
    key.resize(8, ' ');
    for (size_t at = from; at + 80 <= bytes.size(); at += 80)
        if (bytes.compare(at, 8, key) == 0) {
            std::string card = text;
            card.resize(80, ' ');
            return bytes.replace(at, 80, card);
        }
    ADD_FAILURE() << name << " is not in the header";
    return bytes;
}

std::string Card(const std::string& name, const std::string& value) {
    std::string key = name;
    key.resize(8, ' ');
    return key + "= " + value;
}

// The keywords the library divides by, multiplies or copies into short buffers are checked
// before it reads them: a tile-compressed image part with a tile or RICE block of 0, layout
// keywords that are no whole number (the library would leave its column count unset) or that
// announce more data than any file, and long values of keywords read as numbers.
TEST(FitsImport, KeywordsTheLibraryTrustsAreCheckedFirst) {
    FitsSpec spec = test::TessLightCurve();
    // The light curve's table made a tile-compressed image of six one-pixel tiles, one a row.
    for (const char* key : {"ZIMAGE", "ZCMPTYPE", "ZBITPIX", "ZNAXIS", "ZNAXIS1", "ZTILE1",
                            "ZNAME1", "ZVAL1", "ZNAME2", "ZVAL2"})
        spec.tableKeys.push_back({key, std::string("placeholder")});
    std::string compressed = Bytes(spec);
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"ZIMAGE", "T"},
                                                          {"ZCMPTYPE", "'RICE_1  '"},
                                                          {"ZBITPIX", "32"},
                                                          {"ZNAXIS", "1"},
                                                          {"ZNAXIS1", "6"},
                                                          {"ZTILE1", "1"},
                                                          {"ZNAME1", "'BLOCKSIZE'"},
                                                          {"ZVAL1", "32"},
                                                          {"ZNAME2", "'BYTEPIX '"},
                                                          {"ZVAL2", "4"}})
        compressed = WithCard(compressed, name, Card(name, value));
    const std::string plain = Bytes(test::TessLightCurve());
    const std::string complex = "(1234567890123456, 1234567890123456)";
    struct Case {
        const std::string* bytes;
        const char* name;
        std::string value;
        const char* detail;  // nullptr: not refused before the library reads it
    };
    for (const Case& c : std::vector<Case>{
             {&compressed, "ZTILE1", "1", nullptr},
             {&compressed, "ZTILE1", "0", "the keyword ZTILE1 is not positive in part 2"},
             {&compressed, "ZVAL1", "0", "the RICE block size (ZVAL1) in part 2 is not positive"},
             {&compressed, "ZVAL1", "0.5", "the RICE block size (ZVAL1) in part 2 is not positive"},
             {&compressed, "ZVAL1", "'0'", "the RICE block size (ZVAL1) in part 2 is not positive"},
             {&compressed, "ZVAL2", complex,
              "the keyword ZVAL2 holds a value too long for a number in part 2"},
             {&compressed, "ZTILE1", "3037000500",
              "the compressed image in part 2 announces tiles larger than any file holds"},
             {&plain, "NAXIS1", "'wide'",
              "the keyword NAXIS1 does not hold a whole number in part 2"},
             {&plain, "NAXIS1", "-36", "the keyword NAXIS1 is not 0 or more in part 2"},
             {&plain, "NAXIS2", "1.5", "the keyword NAXIS2 does not hold a whole number in part 2"},
             {&plain, "NAXIS2", complex,
              "the keyword NAXIS2 does not hold a whole number in part 2"},
             {&plain, "TFIELDS", "'five'",
              "the keyword TFIELDS does not hold a whole number in part 2"},
             {&plain, "NAXIS2", "4611686018427387904",
              "part 2 announces more data than any file holds"},
             {&plain, "PCOUNT", "9223372036854775807",
              "part 2 announces more data than any file holds"},
             {&plain, "NAXIS2", "99999999999999999999",
              "the keyword NAXIS2 does not hold a whole number in part 2"}}) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        const FitsLightCurve r = ImportFits(WithCard(*c.bytes, c.name, Card(c.name, c.value)));
        if (c.detail) {
            EXPECT_EQ(r.failure, FitsFailure::Unreadable);
            EXPECT_EQ(r.detail, c.detail);
        } else {
            EXPECT_EQ(r.detail.find(" in part "), std::string::npos) << r.detail;
        }
    }
    // A table's layout keyword that is missing, or whose name runs on past its own.
    EXPECT_EQ(ImportFits(WithCard(plain, "NAXIS1", Card("NAXIS1\xff\xff", "36"))).detail,
              "the keyword NAXIS1 is missing or out of its place in part 2");
    // A layout keyword without a value, and one whose "=" follows the name at once.
    EXPECT_EQ(ImportFits(WithCard(plain, "NAXIS1", "NAXIS1")).detail,
              "the keyword NAXIS1 does not hold a whole number in part 2");
    EXPECT_EQ(ImportFits(WithCard(plain, "NAXIS2", "NAXIS2=-5")).detail,
              "the keyword NAXIS2 is not 0 or more in part 2");
    // The primary header is checked as well, and a sound file is still read.
    EXPECT_EQ(ImportFits(WithCard(plain, "NAXIS", Card("NAXIS", complex), 0)).detail,
              "the keyword NAXIS does not hold a whole number in part 1");
    EXPECT_EQ(ImportFits(plain).failure, FitsFailure::None);
}

// A gzip-compressed file (.fits.gz, as archives deliver many) is known by its bytes and read as
// the file it holds; a compressed stream cut short is refused.
TEST(FitsImport, GzipCompressedFilesAreReadAsTheFileTheyHold) {
    const std::string plain = Bytes(test::TessLightCurve());
    const std::string gz = test::Gzip(plain);
    ASSERT_FALSE(gz.empty());
    EXPECT_TRUE(LooksLikeFits(gz));
    EXPECT_TRUE(LooksLikeFits(gz.substr(0, 1000)));  // the head a probe sees
    EXPECT_EQ(DetectFileKind("lc.fits.gz", gz.substr(0, 1000)), FileKind::Fits);
    const FitsLightCurve fromGz = ImportFits(gz);
    const FitsLightCurve fromPlain = ImportFits(plain);
    ASSERT_EQ(fromGz.failure, FitsFailure::None) << fromGz.detail;
    EXPECT_EQ(fromGz.header, fromPlain.header);
    ASSERT_EQ(fromGz.import.rows.size(), fromPlain.import.rows.size());
    for (size_t i = 0; i < fromGz.import.rows.size(); ++i) {
        EXPECT_EQ(fromGz.import.rows[i].time, fromPlain.import.rows[i].time);
        EXPECT_EQ(fromGz.import.rows[i].value, fromPlain.import.rows[i].value);
    }
    // Two members, as concatenated gzip files are, make one file.
    const std::string half = plain.substr(0, 2880);
    EXPECT_EQ(ImportFits(test::Gzip(half) + test::Gzip(plain.substr(2880))).failure,
              FitsFailure::None);
    const FitsLightCurve cut = ImportFits(gz.substr(0, gz.size() / 2));
    EXPECT_EQ(cut.failure, FitsFailure::Unreadable);
    EXPECT_EQ(cut.detail.substr(0, 43), "the compressed file is damaged or cut short");
    // Compressed text is not FITS, and the fences see the inflated header.
    EXPECT_FALSE(LooksLikeFits(test::Gzip("2459000.5 8.1\n")));
    EXPECT_EQ(ImportFits(test::Gzip(WithCard(plain, "NAXIS1", "NAXIS1  = -1"))).detail,
              "the keyword NAXIS1 is not 0 or more in part 2");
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
