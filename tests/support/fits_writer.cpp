// FITS files for the tests.
#include "support/fits_writer.h"

#include <fitsio.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace qel::test {
namespace {

bool WriteKeys(fitsfile* f, const std::vector<FitsKey>& keys, int& status) {
    for (const FitsKey& key : keys) {
        if (const double* d = std::get_if<double>(&key.value)) {
            double v = *d;
            fits_write_key(f, TDOUBLE, key.name.c_str(), &v, nullptr, &status);
        } else if (const long long* n = std::get_if<long long>(&key.value)) {
            LONGLONG v = *n;
            fits_write_key(f, TLONGLONG, key.name.c_str(), &v, nullptr, &status);
        } else {
            fits_write_key(f, TSTRING, key.name.c_str(),
                           const_cast<char*>(std::get<std::string>(key.value).c_str()), nullptr,
                           &status);
        }
    }
    return status == 0;
}

}  // namespace

bool WriteFits(const std::string& path, const FitsSpec& spec) {
    std::remove(path.c_str());
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_create_diskfile(&f, path.c_str(), &status) != 0)
        return false;
    fits_create_img(f, 8, 0, nullptr, &status);
    WriteKeys(f, spec.primaryKeys, status);
    if (spec.table) {
        std::vector<char*> names, forms;
        for (const FitsColumnSpec& c : spec.columns) {
            names.push_back(const_cast<char*>(c.name.c_str()));
            forms.push_back(const_cast<char*>(c.form.c_str()));
        }
        const LONGLONG rows = spec.rows >= 0         ? spec.rows
                              : spec.columns.empty() ? 0
                                                     : spec.columns[0].values.size();
        fits_create_tbl(f, BINARY_TBL, rows, static_cast<int>(names.size()), names.data(),
                        forms.data(), nullptr, "LIGHTCURVE", &status);
        WriteKeys(f, spec.tableKeys, status);
        for (size_t c = 0; c < spec.columns.size(); ++c) {
            std::vector<double> values = spec.columns[c].values;
            if (!values.empty())
                fits_write_col(f, TDOUBLE, static_cast<int>(c + 1), 1, 1,
                               static_cast<LONGLONG>(values.size()), values.data(), &status);
        }
    }
    int closing = 0;
    fits_close_file(f, &closing);
    fits_clear_errmsg();
    return status == 0 && closing == 0;
}

FitsSpec TessLightCurve() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    FitsSpec spec;
    spec.primaryKeys = {{"TELESCOP", std::string("TESS")},
                        {"OBJECT", std::string("TIC 261136679")},
                        {"TICID", 261136679LL}};
    spec.tableKeys = {{"TIMEREF", std::string("SOLARSYSTEM")},
                      {"TIMESYS", std::string("TDB")},
                      {"BJDREFI", 2457000LL},
                      {"BJDREFF", 0.0},
                      {"TIMEUNIT", std::string("d")},
                      {"TICID", 261136679LL}};
    spec.columns = {
        {"TIME", "D", {1325.5, 1325.75, nan, 1326.0, 1326.25, 1326.5}},
        {"SAP_FLUX", "E", {1000.0, 1000.0, 1000.0, 100.0, 10.0, 1000.0}},
        {"SAP_FLUX_ERR", "E", {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
        {"PDCSAP_FLUX", "E", {100.0, 100.0, 100.0, nan, -3.0, 10000.0}},
        {"QUALITY", "J", {0, 4, 0, 0, 0, 0}},
    };
    return spec;
}

std::string Gzip(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(z.total_out);
    deflateEnd(&z);
    return done ? out : std::string();
}

}  // namespace qel::test
