// qel-batch commands on eclipse minima: one timing, the search night by night, and the O-C.
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "analysis/minima_file.h"
#include "analysis/minima_search.h"
#include "analysis/nights.h"
#include "cli/batch.h"
#include "platform/cformat.h"
#include "series/textfile.h"

namespace qel::batch {
namespace {

// The file and the --name value pairs of a command line; false with the reason on a word that
// is not one of the options allowed.
struct Parsed {
    std::string file;
    std::map<std::string, std::string> options;
};

bool ParseWords(const Args& args, std::initializer_list<const char*> allowed, Parsed& parsed,
                std::string& problem) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word.rfind("--", 0) != 0) {
            if (!parsed.file.empty()) {
                problem = "more than one file: " + word;
                return false;
            }
            parsed.file = word;
            continue;
        }
        bool known = false;
        for (const char* name : allowed)
            known = known || word == name;
        if (!known) {
            problem = "unknown option " + word;
            return false;
        }
        if (i + 1 >= args.size()) {
            problem = word + " needs a value";
            return false;
        }
        parsed.options[word] = args[++i];
    }
    if (parsed.file.empty()) {
        problem = "no file named";
        return false;
    }
    return true;
}

// A whole word as a finite number, whatever the locale.
template <typename T>
std::optional<T> Number(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return std::nullopt;
    }
    return value;
}

// The value of an option: the fallback when absent; false (after a usage message) when the
// text is not a number.
template <typename T>
bool OptionValue(const Parsed& parsed, const char* name, std::optional<T> fallback, T& value,
                 int& status) {
    const auto it = parsed.options.find(name);
    if (it == parsed.options.end()) {
        if (!fallback) {
            status = UsageError(std::string(name) + " is required");
            return false;
        }
        value = *fallback;
        return true;
    }
    const std::optional<T> number = Number<T>(it->second);
    if (!number) {
        status = UsageError(std::string(name) + " takes a number, not " + it->second);
        return false;
    }
    value = *number;
    return true;
}

// The observations of a file as the graph windows' points; false when reading reported a
// failure (the message is already on standard error).
bool ReadPoints(const std::string& path, bool sortByTime, Context& context,
                std::vector<GraphPoint>& points, ObsSeries& series) {
    double origin = 0.0;
    if (!ReadObservations(path, series, origin, context.ui) || context.ui.failures > 0)
        return false;
    if (sortByTime)
        series.SortByTime();
    series.FillGraphPoints(points);
    return true;
}

int RunMinimum(const Args& args, Context& context) {
    Parsed parsed;
    std::string problem;
    if (!ParseWords(args, {"--from", "--to"}, parsed, problem))
        return UsageError(problem);
    int status = 0;
    double from = 0.0;
    double to = 0.0;
    if (!OptionValue<double>(parsed, "--from", std::nullopt, from, status) ||
        !OptionValue<double>(parsed, "--to", std::nullopt, to, status))
        return status;
    ObsSeries series;
    std::vector<GraphPoint> points;
    if (!ReadPoints(parsed.file, true, context, points, series))
        return 1;
    const std::optional<MinimumRecord> minimum = ComputeMinimumBetween(
        points, from, to, MinimumAlgorithmAt(context.settings.minAlgoritmo).routine, context.ui);
    if (!minimum)
        return 1;
    std::fputs(Format("%lf %f %f\n", minimum->time, static_cast<double>(minimum->error),
                      static_cast<double>(minimum->magnitude))
                   .c_str(),
               stdout);
    return 0;
}

int RunMinima(const Args& args, Context& context) {
    Parsed parsed;
    std::string problem;
    if (!ParseWords(args, {"--threshold", "--min-points", "--gap"}, parsed, problem))
        return UsageError(problem);
    int status = 0;
    float threshold = 0.0f;
    int minPoints = 0;
    float gap = 0.0f;
    if (!OptionValue<float>(parsed, "--threshold", std::nullopt, threshold, status) ||
        !OptionValue<int>(parsed, "--min-points", context.settings.minPuntos, minPoints, status) ||
        !OptionValue<float>(parsed, "--gap", context.settings.sepNoches, gap, status))
        return status;
    ObsSeries series;
    std::vector<GraphPoint> points;
    if (!ReadPoints(parsed.file, false, context, points, series))
        return 1;
    // A run whose timing fails is reported on standard error and the search goes on.
    const std::vector<Night> nights = BuildNights(points, gap);
    const std::vector<MinimumRecord> minima =
        ComputeAllMinima(points, nights, threshold, minPoints,
                         MinimumAlgorithmAt(context.settings.minAlgoritmo).routine, context.ui);
    std::fputs(FormatMinimaFile(minima).c_str(), stdout);
    return 0;
}

int RunOc(const Args& args, Context& context) {
    Parsed parsed;
    std::string problem;
    if (!ParseWords(args, {"--epoch", "--period", "--kind"}, parsed, problem))
        return UsageError(problem);
    int status = 0;
    double epoch = 0.0;
    float period = 0.0f;
    if (!OptionValue<double>(parsed, "--epoch", std::nullopt, epoch, status) ||
        !OptionValue<float>(parsed, "--period", std::nullopt, period, status))
        return status;
    EclipseChoice choice = EclipseChoice::Primary;
    if (const auto it = parsed.options.find("--kind"); it != parsed.options.end()) {
        if (it->second == "primary")
            choice = EclipseChoice::Primary;
        else if (it->second == "secondary")
            choice = EclipseChoice::Secondary;
        else if (it->second == "both")
            choice = EclipseChoice::Both;
        else
            return UsageError("--kind is primary, secondary or both, not " + it->second);
    }
    std::vector<MinimumRecord> minima;
    if (!ReadMinimaFile(parsed.file, minima, context.ui))
        return 1;
    const OcResult oc = ComputeOc(minima, epoch, period, choice);
    if (oc.failure) {
        context.ui.Stop(oc.failure);
        return 1;
    }
    std::string text;
    for (const OcPoint& p : oc.points)
        text += Format("%lf %lf\r\n", p.time, static_cast<double>(p.oc));
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

std::vector<Command> MinimumCommands() {
    return {
        {"minimum",
         "  minimum FILE --from X1 --to X2\n"
         "      time of minimum of the observations between two times (sorted by time):\n"
         "      prints \"time error magnitude\"",
         RunMinimum},
        {"minima",
         "  minima FILE --threshold M [--min-points K] [--gap D]\n"
         "      times every eclipse fainter than M night by night (defaults: MinPuntos and\n"
         "      SepNoches of the profile); prints a minima file",
         RunMinima},
        {"oc",
         "  oc MINFILE --epoch E0 --period P [--kind primary|secondary|both]\n"
         "      O-C of a minima file against E0 + E*P (default primary); prints \"time O-C\"",
         RunOc},
    };
}

}  // namespace qel::batch
