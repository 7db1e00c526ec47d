// The private profile file: sections of keys with text values, with the semantics the program
// relies on (case-insensitive names, the caller's default for anything missing, writes that
// replace one key's text and keep every other line).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qel {

class Profile {
  public:
    // Reads the file now; a missing or unreadable file is an empty profile.
    explicit Profile(std::string path);
    ~Profile();  // writes pending changes
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const std::string& Path() const { return path_; }

    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view fallback) const;
    // The leading decimal number of the text (0 when it has none); fallback when missing.
    int GetInt(std::string_view section, std::string_view key, int fallback) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInt(std::string_view section, std::string_view key, int value);
    // Removes the key's line; nothing happens when there is none.
    void DeleteKey(std::string_view section, std::string_view key);
    // Every key name of a section, in file order.
    std::vector<std::string> Keys(std::string_view section) const;

    // Writes the file atomically if anything changed. Failures are silent, as profile writes
    // are never checked; the return value is for tests.
    bool Flush();

  private:
    int FindSection(std::string_view section) const;
    int FindKey(int sectionLine, std::string_view key) const;

    std::string path_;
    std::vector<std::string> lines_;
    bool dirty_ = false;
};

// The profile's location: the file named by QEL_PROFILE when set, else QEL.INI in configDir.
std::string ProfilePath(const std::string& configDir);
// The user's configuration folder by the XDG rules, for programs without Qt.
std::string DefaultConfigDir();

}  // namespace qel
