// Time systems of light curves and the heliocentric and barycentric corrections.
#include "analysis/time_system.h"

#include <string>
#include <vector>

#include "support/test_support.h"

namespace qel {
namespace {

TEST(TimeSystem, HeaderLinesNameTheSystem) {
    struct Case {
        const char* line;
        std::optional<TimeSystem> system;
    };
    for (Case c :
         {Case{"# TIME: BJD_TDB", TimeSystem::BjdTdb},
          Case{"  #time:hjd_utc  ", TimeSystem::HjdUtc},
          Case{"# TIME: JD_UTC\r", TimeSystem::JdUtc},
          Case{"# TIME: desconocido", TimeSystem::Unknown}, Case{"# TIME: GPS", std::nullopt},
          Case{"# star: CM Dra", std::nullopt}, Case{"TIME: BJD_TDB", std::nullopt}}) {
        EXPECT_EQ(TimeSystemOfLine(c.line), c.system) << c.line;
    }
    EXPECT_EQ(TimeSystemOfHeader(std::vector<std::string>{}), TimeSystem::Unknown);
    EXPECT_EQ(TimeSystemOfHeader(
                  std::vector<std::string>{"# TIME: JD_UTC", "# band V", "# TIME: BJD_TDB"}),
              TimeSystem::BjdTdb);
    EXPECT_EQ(TimeSystemLine(TimeSystem::HjdUtc), "# TIME: HJD_UTC");
    EXPECT_EQ(TimeSystemLine(TimeSystem::Unknown), "# TIME: desconocido");
    for (TimeSystem s :
         {TimeSystem::Unknown, TimeSystem::JdUtc, TimeSystem::HjdUtc, TimeSystem::BjdTdb})
        EXPECT_EQ(TimeSystemOfLine(TimeSystemLine(s)), s);
}

// Reference: astropy 5.2.1 (its own ERFA, builtin ephemeris, IERS tables of the package),
// Time(jd, scale="utc", location) + light_travel_time(SkyCoord, "barycentric" /
// "heliocentric"), for δ Cep (RA 337.29277, Dec 58.41520) seen from La Palma (-17.8792 E,
// 28.7606 N, 2326 m) and from the Earth's centre, 2000 to 2030.
TEST(Barycentric, AgreesWithAstropyWithinAMillisecondFrom2000To2030) {
    struct Case {
        double jd;
        double bjd1, bjd2;
        double hjd1, hjd2;
    };
    const Observatory laPalma{false, -17.8792, 28.7606, 2326.0};
    const double ms = 0.001 / 86400.0;
    for (Case c :
         {Case{2451545.0, 2451545, 0.0010839602715904532, 2451545, 0.00036245541493298752},
          Case{2453737.193, 2453737, 0.19409563431187599, 2453737, 0.19332900108216522},
          Case{2455929.386, 2455929, 0.38705148518080368, 2455929, 0.38629568318805563},
          Case{2458121.579, 2458122, -0.41992740047896915, 2458122, -0.4207379795920283},
          Case{2460313.772, 2460314, -0.2269941964197362, 2460314, -0.22777120045587268},
          Case{2462505.965, 2462506, -0.034002065172992195, 2462506, -0.03480479086174651}}) {
        const BarycentricTime b = ToBarycentric(c.jd, 337.29277, 58.41520, laPalma);
        const BarycentricTime h = ToHeliocentric(c.jd, 337.29277, 58.41520, laPalma);
        ASSERT_TRUE(b.Ok() && h.Ok()) << c.jd;
        EXPECT_TRUE(test::Near((b.time - c.bjd1) - c.bjd2, 0.0, ms)) << c.jd;
        EXPECT_TRUE(test::Near((h.time - c.hjd1) - c.hjd2, 0.0, ms)) << c.jd;
    }
    const BarycentricTime g = ToBarycentric(2451910.3655, 337.29277, 58.41520, Observatory{});
    ASSERT_TRUE(g.Ok());
    EXPECT_TRUE(test::Near((g.time - 2451910) - 0.36658300634348878, 0.0, ms));
}

TEST(Barycentric, RefusesWhatIsNoPlaceOrDate) {
    const Observatory earth;
    EXPECT_EQ(ToBarycentric(2451545.0, 10.0, 91.0, earth).failure, BarycentricFailure::Coordinates);
    EXPECT_EQ(ToHeliocentric(2451545.0, 10.0, 0.0, Observatory{false, 0.0, 95.0, 0.0}).failure,
              BarycentricFailure::Coordinates);
    EXPECT_EQ(ToBarycentric(std::nan(""), 10.0, 0.0, earth).failure, BarycentricFailure::Date);
    EXPECT_EQ(ToBarycentric(-1.0e9, 10.0, 0.0, earth).failure, BarycentricFailure::Date);
}

// Coordinates as typed: degrees, or hours and degrees in fields; anything else, or out of its
// range, is refused.
TEST(StarCoordinates, DegreesOrSexagesimalFields) {
    struct Case {
        const char* text;
        std::optional<double> ra;
        std::optional<double> dec;
    };
    const std::optional<double> none;
    for (Case c : {Case{"337.29277", 337.29277, none},
                   Case{" 58.4152 ", 58.4152, 58.4152},
                   Case{"22:29:10.265", (22 + 29 / 60.0 + 10.265 / 3600.0) * 15.0,
                        22 + 29 / 60.0 + 10.265 / 3600.0},
                   Case{"+58 24 54.7", none, 58 + 24 / 60.0 + 54.7 / 3600.0},
                   Case{"2 30", 37.5, 2.5},
                   Case{"-00:30", none, -0.5},
                   Case{"-12.5", none, -12.5},
                   Case{"0", 0.0, 0.0},
                   Case{"360", none, none},
                   Case{"24:00:00", none, 24.0},
                   Case{"23:59:59.9", (23 + 59 / 60.0 + 59.9 / 3600.0) * 15.0,
                        23 + 59 / 60.0 + 59.9 / 3600.0},
                   Case{"90", 90.0, 90.0},
                   Case{"-90:00:01", none, none},
                   Case{"12:60", none, none},
                   Case{"12.5:30", none, none},
                   Case{"12::30", none, none},
                   Case{"12:-30", none, none},
                   Case{"1:2:3:4", none, none},
                   Case{"", none, none},
                   Case{"abc", none, none},
                   Case{"12,5", none, none},
                   Case{"nan", none, none}}) {
        const std::optional<double> ra = ParseRightAscension(c.text);
        const std::optional<double> dec = ParseDeclination(c.text);
        ASSERT_EQ(ra.has_value(), c.ra.has_value()) << c.text;
        if (ra) {
            EXPECT_DOUBLE_EQ(*ra, *c.ra) << c.text;
        }
        if (c.dec || dec) {
            ASSERT_EQ(dec.has_value(), c.dec.has_value()) << c.text;
            EXPECT_DOUBLE_EQ(*dec, *c.dec) << c.text;
        }
    }
}

}  // namespace
}  // namespace qel
