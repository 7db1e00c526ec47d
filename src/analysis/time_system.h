// The conversion of UTC Julian dates to heliocentric (UTC) and barycentric (TDB) Julian dates
// for a star and an observatory.
#pragma once

#include <optional>
#include <string_view>

#include "series/time_system.h"

namespace qel {

// Where the light was received: a place on the WGS84 ellipsoid (east longitude and latitude in
// degrees, height in metres) or the centre of the Earth.
struct Observatory {
    bool geocentric = true;
    double longitude = 0.0;
    double latitude = 0.0;
    double height = 0.0;
};

enum class BarycentricFailure { None, Coordinates, Date };

struct BarycentricTime {
    BarycentricFailure failure = BarycentricFailure::None;
    double time = 0.0;
    bool Ok() const { return failure == BarycentricFailure::None; }
};

// A UTC Julian date as it would have been received at the Sun's centre (HJD, still UTC) or at
// the solar system's barycentre in TDB (BJD_TDB), for a star at right ascension and
// declination ra, dec (degrees, ICRS; no proper motion, parallax or Shapiro delay). The
// Earth's place comes from ERFA's eraEpv00, the UTC-TAI-TT-TDB scales from ERFA's too (the
// Earth's rotation with UT1 taken as UTC and no polar motion: well under a millisecond).
BarycentricTime ToHeliocentric(double jdUtc, double ra, double dec, const Observatory& site);
BarycentricTime ToBarycentric(double jdUtc, double ra, double dec, const Observatory& site);

// A star's coordinates as the user writes them, in degrees: a decimal number of degrees, or
// sexagesimal fields "a:b:c" (or "a b c"; one to three fields, the last may have decimals),
// hours for the right ascension and degrees for the declination, a sign before the first.
// Nothing for a text that is neither, or outside [0, 360) degrees (24 h) and [-90, 90].
std::optional<double> ParseRightAscension(std::string_view text);
std::optional<double> ParseDeclination(std::string_view text);

}  // namespace qel
