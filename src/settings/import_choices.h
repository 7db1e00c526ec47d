// The choices last made when importing a file of each extension, kept in the profile's section
// "Importar" so that the next file of that extension starts from them.
//
// Keys, for the extension EXT in lower case without its dot ("sin" for a file without one):
// "EXT.Banda" the AAVSO band; "EXT.ColumnaTiempo", "EXT.ColumnaValor" the columns, counted
// from 1; "EXT.ColumnaBanda", "EXT.ColumnaIndicador" the band and flag columns, 0 for none;
// "EXT.Flujo" 1 when the value column holds fluxes; "EXT.Separador" "automatico",
// "coma", "tabulador", "puntoycoma" or "blancos"; "EXT.LineasCabecera" the lines before the
// data, -1 for those found by the reader; "EXT.ColumnaFlujo" the flux column of a FITS light
// curve.
#pragma once

#include <string>
#include <string_view>

#include "platform/profile.h"

namespace qel {

inline constexpr const char* kImportSection = "Importar";

struct TableChoice {
    char delimiter = 0;  // ',', '\t', ';', ' ' or 0 for the one the reader finds
    int headerLines = -1;
    int timeColumn = 1;
    int valueColumn = 2;
    bool flux = false;
    int bandColumn = 0;   // the band (filter) of each row; 0: none
    int flagColumn = 0;   // rows whose flag is not 0 are left out; 0: none
    int errorColumn = 0;  // the value's error; 0: none
    bool operator==(const TableChoice&) const = default;
};

// What a file with this extension was last read with; the defaults when never.
TableChoice LoadTableChoice(const Profile& profile, std::string_view extension);
void SaveTableChoice(Profile& profile, std::string_view extension, const TableChoice& choice);
// The band last chosen in an AAVSO download with this extension; empty when none.
std::string LoadBandChoice(const Profile& profile, std::string_view extension);
void SaveBandChoice(Profile& profile, std::string_view extension, const std::string& band);
// The flux column last chosen in a FITS light curve with this extension; empty when none.
std::string LoadFluxColumnChoice(const Profile& profile, std::string_view extension);
void SaveFluxColumnChoice(Profile& profile, std::string_view extension, const std::string& column);

}  // namespace qel
