// The search values in the profile.
#include "settings/search_values.h"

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
}

}  // namespace qel
