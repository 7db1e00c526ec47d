// The profile on any bytes: every typed getter the program uses, the settings, styles and
// extension table read from it, and a write read back unchanged.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "graph/graph_style.h"
#include "platform/profile.h"
#include "settings/extensions.h"
#include "settings/settings.h"

namespace {

// A name the profile keeps as it is: no brackets, equals signs, line ends or outer blanks.
bool PlainName(const std::string& name) {
    if (name.empty() || name.size() > 40 || name.front() == ' ' || name.back() == ' ')
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ' ' || c == '_'))
            return false;
    return true;
}

// A value a user can type: one line. Quotes and blanks at its ends are kept too.
bool PlainValue(const std::string& value) {
    for (const char c : value)
        if (c == '\n' || c == '\r' || c == '\0')
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = qel::fuzz::ScratchFile("QEL.INI");
    qel::fuzz::WriteBytes(path, input);
    {
        qel::Profile profile(path);
        const qel::Settings settings = qel::LoadSettings(profile);
        (void)settings;
        qel::StoredStyles styles;
        styles.LoadAll(profile);
        const qel::ExtensionTable extensions = qel::LoadExtensions(profile);
        (void)extensions;
        // The first line's words as a section and keys, whatever they are.
        const std::string first = input.substr(0, input.find('\n'));
        const std::string section = first.substr(0, first.find('='));
        const std::string key =
            first.substr(first.find('=') == std::string::npos ? 0 : first.find('=') + 1);
        for (const std::string& s : {section, key, std::string("General"), std::string("TM")}) {
            for (const std::string& k : profile.Keys(s)) {
                profile.GetString(s, k, "x");
                profile.GetInt(s, k, 7);
                qel::ReadProfileBool(profile, s, k, true);
                qel::ReadProfileFloat(profile, s, k, 0.5f);
                qel::ReadProfileFont(profile, s, k);
            }
            profile.GetInt(s, key, -1);
            qel::ReadProfileFloat(profile, s, key, 1.0f);
        }
        // What is written reads back, and the rest of the file keeps its values.
        const size_t half = input.size() / 2;
        const std::string name = input.substr(0, std::min<size_t>(half, 20));
        const std::string value = input.substr(half, 60);
        if (PlainName(name) && PlainValue(value)) {
            const std::string before = profile.GetString("General", "PerPar", "none");
            profile.WriteString(name, name, value);
            qel::fuzz::Check(profile.GetString(name, name, "") == value, "written value lost");
            profile.Flush();
            qel::Profile back(path);
            qel::fuzz::Check(back.GetString(name, name, "") == value, "value not read back");
            // The name is both section and key, so it cannot be "PerPar" of "General".
            qel::fuzz::Check(back.GetString("General", "PerPar", "none") == before,
                             "another key changed");
        }
        styles.SaveAll(profile);
        profile.Flush();
    }
    return 0;
}
