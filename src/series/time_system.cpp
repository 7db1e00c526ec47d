// The time-system line of observation files.
#include "series/time_system.h"

#include <cctype>

#include "platform/ascii_name.h"

namespace qel {
namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

}  // namespace

const char* TimeSystemName(TimeSystem system) {
    switch (system) {
        case TimeSystem::JdUtc:
            return "JD_UTC";
        case TimeSystem::HjdUtc:
            return "HJD_UTC";
        case TimeSystem::BjdTdb:
            return "BJD_TDB";
        case TimeSystem::Unknown:
            break;
    }
    return "desconocido";
}

std::optional<TimeSystem> TimeSystemOfLine(std::string_view line) {
    line = Trimmed(line);
    if (line.empty() || line.front() != '#')
        return std::nullopt;
    line = Trimmed(line.substr(1));
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !SameAsciiName(Trimmed(line.substr(0, colon)), "TIME"))
        return std::nullopt;
    const std::string_view name = Trimmed(line.substr(colon + 1));
    for (TimeSystem s :
         {TimeSystem::JdUtc, TimeSystem::HjdUtc, TimeSystem::BjdTdb, TimeSystem::Unknown})
        if (SameAsciiName(name, TimeSystemName(s)))
            return s;
    return std::nullopt;
}

TimeSystem TimeSystemOfHeader(std::span<const std::string> header) {
    TimeSystem system = TimeSystem::Unknown;
    for (const std::string& line : header)
        if (const std::optional<TimeSystem> s = TimeSystemOfLine(line))
            system = *s;
    return system;
}

std::string TimeSystemLine(TimeSystem system) {
    return std::string("# TIME: ") + TimeSystemName(system);
}

}  // namespace qel
