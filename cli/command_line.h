// What the qel-batch commands share: their options, numbers read from the command line and
// the reading of an observation file.
#pragma once

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/period_search.h"
#include "cli/batch.h"
#include "cli/output.h"
#include "series/obs_series.h"
#include "series/open_curve.h"
#include "settings/search_values.h"

namespace qel::batch {

// A whole word as a finite number of type T, whatever the user's locale; an optional leading
// "+" is accepted.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    return value;
}

// The words of a command line split into file names and options. Options are "--name value",
// "--name=value" or a flag "--name"; "-o" is "--output"; "--" ends the options. Any other word
// starting with "-" (but "-" itself, a file name) is an error.
class Options {
  public:
    Options(const Args& args, const std::vector<std::string_view>& valued,
            std::initializer_list<std::string_view> flags);

    // Why the words could not be read; empty when they could.
    const std::string& Error() const { return error_; }
    const std::vector<std::string>& Files() const { return files_; }
    bool Flag(std::string_view name) const;
    // The value given last for the option, or nullptr when it was not given.
    const std::string* Value(std::string_view name) const;

    // Reads the option into value when it was given (and keeps value when not); false after a
    // text that is not a finite number of that kind, with the error set, or when the words
    // already had an error (the first one is kept).
    template <typename Number>
    bool Read(std::string_view name, Number& value) {
        if (!error_.empty())
            return false;
        const std::string* text = Value(name);
        if (text == nullptr)
            return true;
        const std::optional<Number> parsed = ParseNumber<Number>(*text);
        if (!parsed) {
            error_ = "--" + std::string(name) + " needs a " +
                     (std::is_floating_point_v<Number> ? "number" : "whole number") + ", not " +
                     *text;
            return false;
        }
        value = *parsed;
        return true;
    }

    // Reads an option whose value must be one of choices: index receives its place in the list
    // (and is kept when the option was not given); false with the error set after another text.
    bool ReadChoice(std::string_view name, std::initializer_list<std::string_view> choices,
                    int& index);

    // Reads --format (text, csv or json) into format. A command whose -o file is one of the
    // program's observation files takes another format only for standard output.
    bool ReadFormat(TableFormat& format, bool hasOutputFile = false);

    // Reads an option that must be given; false with the error set when it was not.
    template <typename Number>
    bool ReadRequired(std::string_view name, Number& value) {
        if (error_.empty() && Value(name) == nullptr) {
            error_ = "--" + std::string(name) + " is required";
            return false;
        }
        return Read(name, value);
    }

    // Sets the error when the words have none yet; returns false.
    bool Fail(std::string error) {
        if (error_.empty())
            error_ = std::move(error);
        return false;
    }

  private:
    std::vector<std::string> files_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flags_;
    std::string error_;
};

// The options that set a period search's values, followed by a command's own valued options.
std::vector<std::string_view> WithSearchOptions(std::initializer_list<std::string_view> own);
// Reads the search options given into values (the profile's search, as the dialog proposes
// it); false with the options' error set. --points asks for the counted grid, --auto (a flag
// the command must accept) or --oversampling for the grid set from the data.
bool ReadSearchOptions(Options& options, SearchValues& values);

// The format --format asked for, once ReadFormat has accepted it.
TableFormat OutputFormat(const Options& options);

// Observations on standard output: as text the program's "%lf %lf" lines ended by a line feed;
// as CSV or JSON a table of xName and "magnitude" with every digit, the fields named in the
// JSON object first. Returns 0: a failed write is reported by FinishOutput.
int PrintObservations(std::span<const GraphPoint> points, TableFormat format,
                      const std::string& xName,
                      const std::vector<std::pair<std::string, std::string>>& fields = {});
int PrintObservations(std::span<const ObsPoint> points, TableFormat format,
                      const std::string& xName,
                      const std::vector<std::pair<std::string, std::string>>& fields = {});

// The valued options of a command that reads light curves: its own and the import options,
// which say how to read a file of another format (as convert takes them):
// --band B, --time-col N, --mag-col N or --flux-col N, --band-col N, --flag-col N, --err-col N and
// --flux-column NAME.
std::vector<std::string_view> WithImportOptions(std::vector<std::string_view> valued);
// The usage lines of the import options, for the commands' help.
inline constexpr const char* kImportOptionsUsage =
    "[--band B] [--time-col N (--mag-col N | --flux-col N)] [--band-col N]\n"
    "                 [--flag-col N] [--err-col N] [--flux-column NAME]";

// Reads the light curve at path as the program opens it, with the import options given, and
// tells on standard error what the windows tell once it is open (the unread lines, the rows
// read, used and left out). Returns 0 when it was read completely; 1 when it could not be, or
// not completely (what was read is kept; why is on standard error); 2 when the file needs an
// import option that was not given or takes none of those given (the message names it).
int ReadLightCurve(const Options& options, const std::string& path, ObsSeries& series,
                   double& origin, Context& context);

// Says on standard error when the request's grid is too coarse for the observations.
void WarnCoarseGrid(std::span<const ObsPoint> observations, const SearchValues& request);

}  // namespace qel::batch
