// Time systems and the light-travel-time corrections, on ERFA's ephemeris and time scales.
#include "analysis/time_system.h"

#include <erfa.h>
#include <erfam.h>

#include <charconv>
#include <cmath>
#include <vector>

namespace qel {
namespace {

// Two-part dates as ERFA wants them: the half day that starts the day, and the rest.
void Split(double jd, double& d1, double& d2) {
    d1 = std::floor(jd - 0.5) + 0.5;
    d2 = jd - d1;
}

struct Place {
    bool ok = false;
    double tt1 = 0.0, tt2 = 0.0;    // TT
    double tdb1 = 0.0, tdb2 = 0.0;  // TDB
    double heliocentric[3] = {};    // the observer from the Sun's centre, au
    double barycentric[3] = {};     // the observer from the barycentre, au
};

Place Locate(double jdUtc, const Observatory& site) {
    Place place;
    double utc1, utc2, tai1, tai2;
    Split(jdUtc, utc1, utc2);
    // 1: a year past the leap seconds ERFA knows, converted all the same.
    if (eraUtctai(utc1, utc2, &tai1, &tai2) < 0 ||
        eraTaitt(tai1, tai2, &place.tt1, &place.tt2) != 0)
        return place;
    double itrs[3] = {0.0, 0.0, 0.0};  // metres
    if (!site.geocentric && eraGd2gc(ERFA_WGS84, site.longitude * ERFA_DD2R,
                                     site.latitude * ERFA_DD2R, site.height, itrs) != 0)
        return place;
    // The observer's distances from the Earth's axis and its equatorial plane, km.
    const double u = std::hypot(itrs[0], itrs[1]) / 1000.0;
    const double v = itrs[2] / 1000.0;
    const double ut = std::fmod(utc2 + 0.5, 1.0);  // UT1 taken as UTC, fraction of its day
    const double dtdb = eraDtdb(place.tt1, place.tt2, ut, site.longitude * ERFA_DD2R, u, v);
    place.tdb1 = place.tt1;
    place.tdb2 = place.tt2 + dtdb / ERFA_DAYSEC;
    double pvh[2][3], pvb[2][3];
    if (eraEpv00(place.tdb1, place.tdb2, pvh, pvb) < 0)
        return place;
    double rc2t[3][3];
    eraC2t06a(place.tt1, place.tt2, utc1, utc2, 0.0, 0.0, rc2t);
    double gcrs[3];
    eraTrxp(rc2t, itrs, gcrs);
    for (int i = 0; i < 3; ++i) {
        place.heliocentric[i] = pvh[0][i] + gcrs[i] / ERFA_DAU;
        place.barycentric[i] = pvb[0][i] + gcrs[i] / ERFA_DAU;
    }
    place.ok = true;
    return place;
}

bool Coordinates(double ra, double dec, double star[3]) {
    if (!std::isfinite(ra) || !std::isfinite(dec) || std::fabs(dec) > 90.0)
        return false;
    eraS2c(ra * ERFA_DD2R, dec * ERFA_DD2R, star);
    return true;
}

bool SiteOk(const Observatory& site) {
    return site.geocentric || (std::isfinite(site.longitude) && std::isfinite(site.latitude) &&
                               std::fabs(site.latitude) <= 90.0 && std::isfinite(site.height) &&
                               std::fabs(site.height) < 1.0e5);
}

}  // namespace

BarycentricTime ToHeliocentric(double jdUtc, double ra, double dec, const Observatory& site) {
    double star[3];
    if (!Coordinates(ra, dec, star) || !SiteOk(site))
        return {BarycentricFailure::Coordinates, 0.0};
    if (!std::isfinite(jdUtc))
        return {BarycentricFailure::Date, 0.0};
    const Place place = Locate(jdUtc, site);
    if (!place.ok)
        return {BarycentricFailure::Date, 0.0};
    // The light reaches the Sun's centre earlier by the observer's distance along the line
    // of sight; the time scale stays UTC.
    double heliocentric[3] = {place.heliocentric[0], place.heliocentric[1], place.heliocentric[2]};
    return {BarycentricFailure::None, jdUtc + eraPdp(heliocentric, star) * ERFA_AULT / ERFA_DAYSEC};
}

BarycentricTime ToBarycentric(double jdUtc, double ra, double dec, const Observatory& site) {
    double star[3];
    if (!Coordinates(ra, dec, star) || !SiteOk(site))
        return {BarycentricFailure::Coordinates, 0.0};
    if (!std::isfinite(jdUtc))
        return {BarycentricFailure::Date, 0.0};
    Place place = Locate(jdUtc, site);
    if (!place.ok)
        return {BarycentricFailure::Date, 0.0};
    const double delay = eraPdp(place.barycentric, star) * ERFA_AULT / ERFA_DAYSEC;
    return {BarycentricFailure::None, (place.tdb1 + place.tdb2) + delay};
}

namespace {

std::optional<double> Number(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The value of "[sign]a[:b[:c]]" (a decimal number alone is one field), in units of the first
// field; minutes and seconds below 60, only the last field with decimals.
std::optional<double> Sexagesimal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ':' && text[i] != ' ')
            continue;
        if (i > start)
            fields.push_back(text.substr(start, i - start));
        else if (i < text.size() && text[i] == ':')
            return std::nullopt;  // an empty field
        start = i + 1;
    }
    if (fields.empty() || fields.size() > 3)
        return std::nullopt;
    double value = 0.0;
    double unit = 1.0;
    for (size_t k = 0; k < fields.size(); ++k) {
        // A sign belongs before the first field only.
        if (fields[k].front() == '-' || fields[k].front() == '+')
            return std::nullopt;
        const std::optional<double> field = Number(fields[k]);
        if (!field || (k + 1 < fields.size() && *field != std::floor(*field)) ||
            (k > 0 && *field >= 60.0))
            return std::nullopt;
        value += *field * unit;
        unit /= 60.0;
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<double> ParseRightAscension(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    // Fields are hours; one decimal number alone is degrees.
    const bool hours =
        first != std::string_view::npos &&
        text.substr(first, last - first + 1).find_first_of(": ") != std::string_view::npos;
    const std::optional<double> value = Sexagesimal(text);
    if (!value)
        return std::nullopt;
    const double degrees = hours ? *value * 15.0 : *value;
    if (!(degrees >= 0.0 && degrees < 360.0))
        return std::nullopt;
    return degrees;
}

std::optional<double> ParseDeclination(std::string_view text) {
    const std::optional<double> value = Sexagesimal(text);
    if (!value || !(*value >= -90.0 && *value <= 90.0))
        return std::nullopt;
    return value;
}

}  // namespace qel
