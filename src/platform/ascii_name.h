// Names in files (profile keys, FITS keywords and columns, time systems) compared as their
// writers mean them: letters of either case alike, whatever locale the program runs in.
#pragma once

#include <string_view>

namespace qel {

inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool SameAsciiName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

}  // namespace qel
