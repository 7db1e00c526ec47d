// The search values in the profile.
#include "settings/search_values.h"

#include <cmath>
#include <string>

#include "platform/cformat.h"
#include "settings/settings.h"

namespace qel {

SearchValues LoadSearchValues(const Profile& p, std::string_view section) {
    const SearchValues d;
    SearchValues v;
    v.points = p.GetInt(section, "PerPuntos", d.points);
    v.start = ReadProfileFloat(p, section, "PerIni", d.start);
    v.end = ReadProfileFloat(p, section, "PerFin", d.end);
    v.method = p.GetInt(section, "PerAlg", d.method);
    v.parameter = p.GetString(section, "PerPar", d.parameter);
    v.autoGrid = ReadProfileBool(p, section, "PerAuto", d.autoGrid);
    v.oversampling = ReadProfileFloat(p, section, "PerSobremuestreo", d.oversampling);
    // A tolerance that is not a number of 0 or more is the default's.
    const std::string tolerance = p.GetString(section, "PerTolerancia", "");
    if (double t = 0.0; Scan(tolerance.c_str(), "%lf", &t) == 1 && t >= 0.0 && std::isfinite(t))
        v.tolerance = t;
    return v;
}

void SaveSearchValues(Profile& p, std::string_view section, const SearchValues& v) {
    p.WriteInt(section, "PerPuntos", v.points);
    WriteProfileFloat(p, section, "PerIni", v.start);
    WriteProfileFloat(p, section, "PerFin", v.end);
    p.WriteInt(section, "PerAlg", v.method);
    p.WriteString(section, "PerPar", v.parameter);
    WriteProfileBool(p, section, "PerAuto", v.autoGrid);
    WriteProfileFloat(p, section, "PerSobremuestreo", v.oversampling);
    p.WriteString(section, "PerTolerancia", Format("%.15g", v.tolerance));
}

}  // namespace qel
