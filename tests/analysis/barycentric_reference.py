#!/usr/bin/python3
# Prints the reference corrections of the barycentric tests in barycentric_test.cpp. Run once
# with Debian 12's python3-astropy 5.2.1 (its own ERFA, its builtin ephemeris, no download):
#   /usr/bin/python3 tests/analysis/barycentric_reference.py
# UT1 is taken as UTC here, as the program takes it; each correction is the converted date
# minus the UTC one, in seconds, from astropy's two-part dates so that no digit is lost.
import warnings

from astropy.utils import iers

iers.conf.auto_download = False
warnings.simplefilter("ignore")

import astropy.units as u  # noqa: E402
from astropy.coordinates import EarthLocation, SkyCoord  # noqa: E402
from astropy.time import Time  # noqa: E402

star = SkyCoord(337.29277 * u.deg, 58.41520 * u.deg, frame="icrs")  # delta Cep
la_palma = EarthLocation.from_geodetic(-17.8792 * u.deg, 28.7606 * u.deg, 2326 * u.m)
centre = EarthLocation.from_geocentric(0 * u.m, 0 * u.m, 0 * u.m)


def seconds(t, converted):
    return ((converted.jd1 - t.jd1) + (converted.jd2 - t.jd2)) * 86400.0


for name, site in (("La Palma", la_palma), ("centre", centre)):
    for jd in (2451545.0, 2453737.193, 2455929.386, 2458121.579, 2460313.772, 2462505.965,
               2457754.75, 2457755.25, 2451910.3655):
        t = Time(jd, format="jd", scale="utc", location=site)
        t.delta_ut1_utc = 0.0
        b = t.tdb + t.light_travel_time(star, "barycentric")
        h = t.utc + t.light_travel_time(star, "heliocentric")
        print(f"{name}: Case{{{jd!r}, {seconds(t, b)!r}, {seconds(t, h)!r}}},")
