// The import choices in the profile.
#include "settings/import_choices.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace qel {
namespace {

constexpr std::pair<char, const char*> kDelimiterNames[] = {
    {0, "automatico"}, {',', "coma"}, {'\t', "tabulador"}, {';', "puntoycoma"}, {' ', "blancos"}};

std::string Key(std::string_view extension, const char* name) {
    return (extension.empty() ? std::string("sin") : std::string(extension)) + "." + name;
}

// Columns from 1 up to a bound no table reaches, so a hand-edited profile cannot ask for
// nonsense.
constexpr int kMaxColumn = 9999;

}  // namespace

TableChoice LoadTableChoice(const Profile& profile, std::string_view extension) {
    TableChoice c;
    c.timeColumn = std::clamp(profile.GetInt(kImportSection, Key(extension, "ColumnaTiempo"), 1), 1,
                              kMaxColumn);
    c.valueColumn = std::clamp(profile.GetInt(kImportSection, Key(extension, "ColumnaValor"), 2), 1,
                               kMaxColumn);
    c.flux = profile.GetInt(kImportSection, Key(extension, "Flujo"), 0) == 1;
    c.bandColumn = std::clamp(profile.GetInt(kImportSection, Key(extension, "ColumnaBanda"), 0), 0,
                              kMaxColumn);
    c.flagColumn = std::clamp(profile.GetInt(kImportSection, Key(extension, "ColumnaIndicador"), 0),
                              0, kMaxColumn);
    c.errorColumn = std::clamp(profile.GetInt(kImportSection, Key(extension, "ColumnaError"), 0), 0,
                               kMaxColumn);
    c.headerLines = std::clamp(profile.GetInt(kImportSection, Key(extension, "LineasCabecera"), -1),
                               -1, INT_MAX);
    const std::string delimiter =
        profile.GetString(kImportSection, Key(extension, "Separador"), "automatico");
    for (const auto& [ch, name] : kDelimiterNames)
        if (delimiter == name)
            c.delimiter = ch;
    return c;
}

void SaveTableChoice(Profile& profile, std::string_view extension, const TableChoice& choice) {
    profile.WriteInt(kImportSection, Key(extension, "ColumnaTiempo"), choice.timeColumn);
    profile.WriteInt(kImportSection, Key(extension, "ColumnaValor"), choice.valueColumn);
    profile.WriteInt(kImportSection, Key(extension, "Flujo"), choice.flux ? 1 : 0);
    profile.WriteInt(kImportSection, Key(extension, "ColumnaBanda"), choice.bandColumn);
    profile.WriteInt(kImportSection, Key(extension, "ColumnaIndicador"), choice.flagColumn);
    profile.WriteInt(kImportSection, Key(extension, "ColumnaError"), choice.errorColumn);
    for (const auto& [ch, name] : kDelimiterNames)
        if (choice.delimiter == ch)
            profile.WriteString(kImportSection, Key(extension, "Separador"), name);
    profile.WriteInt(kImportSection, Key(extension, "LineasCabecera"), choice.headerLines);
}

std::string LoadBandChoice(const Profile& profile, std::string_view extension) {
    return profile.GetString(kImportSection, Key(extension, "Banda"), "");
}

void SaveBandChoice(Profile& profile, std::string_view extension, const std::string& band) {
    profile.WriteString(kImportSection, Key(extension, "Banda"), band);
}

std::string LoadFluxColumnChoice(const Profile& profile, std::string_view extension) {
    return profile.GetString(kImportSection, Key(extension, "ColumnaFlujo"), "");
}

void SaveFluxColumnChoice(Profile& profile, std::string_view extension, const std::string& column) {
    profile.WriteString(kImportSection, Key(extension, "ColumnaFlujo"), column);
}

}  // namespace qel
