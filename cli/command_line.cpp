// The options of the qel-batch commands and the reading of their observation files.
#include "cli/command_line.h"

#include "series/textfile.h"

namespace qel::batch {
namespace {

template <typename List>
bool Contains(const List& list, std::string_view name) {
    for (const auto& item : list)
        if (item == name)
            return true;
    return false;
}

}  // namespace

Options::Options(const Args& args, std::initializer_list<std::string_view> valued,
                 std::initializer_list<std::string_view> flags) {
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size() && error_.empty(); ++i) {
        std::string word = args[i];
        if (optionsEnd || word.size() < 2 || word[0] != '-') {
            files_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
            continue;
        }
        if (word == "-o")
            word = "--output";
        std::optional<std::string> inlineValue;
        if (const size_t eq = word.find('='); eq != std::string::npos) {
            inlineValue = word.substr(eq + 1);
            word.resize(eq);
        }
        const std::string_view name = std::string_view(word).substr(2);
        if (Contains(flags, name) && !inlineValue) {
            flags_.emplace_back(name);
        } else if (Contains(valued, name)) {
            if (inlineValue)
                values_.emplace_back(name, *inlineValue);
            else if (i + 1 < args.size())
                values_.emplace_back(name, args[++i]);
            else
                error_ = "option " + word + " needs a value";
        } else {
            error_ = "unknown option " + args[i];
        }
    }
}

bool Options::Flag(std::string_view name) const {
    return Contains(flags_, name);
}

const std::string* Options::Value(std::string_view name) const {
    const std::string* found = nullptr;
    for (const auto& [n, v] : values_)
        if (n == name)
            found = &v;  // the last one given wins
    return found;
}

bool ReadObservationFile(const std::string& path, ObsSeries& series, double& origin,
                         ConsoleUi& ui) {
    const int failuresBefore = ui.failures;
    return ReadObservations(path, series, origin, ui) && ui.failures == failuresBefore;
}

}  // namespace qel::batch
