// The private profile file.
#include "platform/profile.h"

#include <sys/stat.h>
#include <cstdlib>

#include "platform/ascii_name.h"
#include "platform/atomic_file.h"

namespace qel {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// "[name]" gives name; anything else is not a section header.
bool SectionName(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

}  // namespace

Profile::Profile(std::string path) : path_(std::move(path)) {
    std::string bytes;
    if (!ReadWholeFile(path_, bytes))
        return;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

Profile::~Profile() {
    Flush();
}

int Profile::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (SectionName(lines_[i], name) && SameAsciiName(name, section))
            return static_cast<int>(i);
    }
    return -1;
}

int Profile::FindKey(int sectionLine, std::string_view key) const {
    for (size_t i = static_cast<size_t>(sectionLine) + 1; i < lines_.size(); ++i) {
        std::string_view name, k, v;
        if (SectionName(lines_[i], name))
            break;
        if (KeyValue(lines_[i], k, v) && SameAsciiName(k, key))
            return static_cast<int>(i);
    }
    return -1;
}

bool Profile::HasKey(std::string_view section, std::string_view key) const {
    const int s = FindSection(section);
    return s >= 0 && FindKey(s, key) >= 0;
}

std::string Profile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
    const int s = FindSection(section);
    const int k = s < 0 ? -1 : FindKey(s, key);
    if (k < 0)
        return std::string(fallback);
    std::string_view name, value;
    KeyValue(lines_[static_cast<size_t>(k)], name, value);
    // Quotes around a whole value are not part of it.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

int Profile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    if (!HasKey(section, key))
        return fallback;
    const std::string text = GetString(section, key, "");
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2147483648LL)
            value = 2147483648LL;  // saturate instead of wrapping
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        value = 2147483647LL;
    return static_cast<int>(value);
}

std::vector<std::string> Profile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const int s = FindSection(section);
    if (s < 0)
        return keys;
    for (size_t i = static_cast<size_t>(s) + 1; i < lines_.size(); ++i) {
        std::string_view name, k, v;
        if (SectionName(lines_[i], name))
            break;
        if (KeyValue(lines_[i], k, v))
            keys.emplace_back(k);
    }
    return keys;
}

void Profile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // The reader trims blanks around a value and takes off one pair of quotes around a whole
    // value; a value that either would change is written inside quotes, so that it reads back
    // as it was. Every other value is written bare, as profiles have always had it.
    const bool quoted =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                           (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
    std::string line =
        std::string(key) + "=" + (quoted ? "\"" + std::string(value) + "\"" : std::string(value));
    int s = FindSection(section);
    if (s < 0) {
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            lines_.emplace_back();
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::move(line));
        dirty_ = true;
        return;
    }
    const int k = FindKey(s, key);
    if (k >= 0) {
        if (lines_[static_cast<size_t>(k)] != line) {
            lines_[static_cast<size_t>(k)] = std::move(line);
            dirty_ = true;
        }
        return;
    }
    // After the section's last key, before the blank lines that separate it from the next one.
    size_t insert = static_cast<size_t>(s) + 1;
    for (size_t i = insert; i < lines_.size(); ++i) {
        std::string_view name;
        if (SectionName(lines_[i], name))
            break;
        if (!Trim(lines_[i]).empty())
            insert = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), std::move(line));
    dirty_ = true;
}

void Profile::WriteInt(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void Profile::DeleteKey(std::string_view section, std::string_view key) {
    const int s = FindSection(section);
    const int k = s < 0 ? -1 : FindKey(s, key);
    if (k < 0)
        return;
    lines_.erase(lines_.begin() + k);
    dirty_ = true;
}

bool Profile::Flush() {
    if (!dirty_)
        return true;
    std::string bytes;
    for (const std::string& line : lines_) {
        bytes += line;
        bytes += '\n';
    }
    // The configuration folder may not exist yet on a first run.
    if (const size_t slash = path_.rfind('/'); slash != std::string::npos && slash > 0)
        mkdir(path_.substr(0, slash).c_str(), 0777);
    AtomicFile file;
    if (!file.Open(path_) || !file.Write(bytes) || !file.Commit())
        return false;
    dirty_ = false;
    return true;
}

std::string ProfilePath(const std::string& configDir) {
    if (const char* named = std::getenv("QEL_PROFILE"); named != nullptr && *named != '\0')
        return named;
    return configDir + "/QEL.INI";
}

std::string DefaultConfigDir() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config";
}

}  // namespace qel
