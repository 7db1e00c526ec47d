// qel-batch search: the periodogram of an observation file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/messages/messages.h"
#include "analysis/period_search.h"
#include "analysis/significance.h"
#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "platform/cformat.h"
#include "series/textfile.h"

namespace qel::batch {
namespace {

// The K best trial periods: the deepest local minima of a statistic that is smallest at the
// period (polygonal length, PDM), the highest local maxima of a periodogram; best first, equal
// values in the order of the trials. A flat run counts once, at its first trial.
std::vector<size_t> BestTrials(const std::vector<GraphPoint>& points, bool smallestIsBest,
                               size_t count) {
    const auto better = [smallestIsBest](float a, float b) {
        return smallestIsBest ? a < b : a > b;
    };
    std::vector<size_t> extremes;
    for (size_t i = 0; i < points.size(); ++i) {
        const float y = points[i].y;
        // The first trial of a flat run stands for it: the run must end better than what
        // follows it and start better than what precedes it.
        if (i > 0 && !better(y, points[i - 1].y))
            continue;
        size_t j = i;
        while (j + 1 < points.size() && points[j + 1].y == y)
            ++j;
        if (j + 1 < points.size() && !better(y, points[j + 1].y))
            continue;
        extremes.push_back(i);
    }
    std::stable_sort(extremes.begin(), extremes.end(),
                     [&](size_t a, size_t b) { return better(points[a].y, points[b].y); });
    if (extremes.size() > count)
        extremes.resize(count);
    return extremes;
}

int Search(const Args& args, Context& context) {
    SearchValues request = context.settings.search;
    Options options(args, WithImportOptions(WithSearchOptions({"best", "format"})), {});
    int best = 0;
    int format = 0;
    if (!ReadSearchOptions(options, request) || !options.Read("best", best) ||
        !options.ReadChoice("format", {"text", "csv", "json"}, format) || !options.Error().empty())
        return UsageError("search: " + options.Error());
    if (options.Value("best") != nullptr && best < 1)
        return UsageError("search: --best takes a whole number from 1");
    if (options.Files().size() != 1)
        return UsageError("search takes one observation file");
    const std::string& path = options.Files()[0];

    ObsSeries series;
    double origin = 0.0;
    if (const int status = ReadLightCurve(options, path, series, origin, context); status != 0)
        return status;
    TerminalProgress progress;
    const SearchOutcome outcome = SearchPeriods(series.Points(), request, progress);
    progress.End();
    // Stopped by Ctrl+C: nothing of a periodogram only partly computed is printed.
    if (progress.Interrupted())
        return Interruption();
    if (outcome.failure != SearchFailure::None) {
        context.ui.Stop(SearchFailureMessage(outcome.failure));
        return 1;
    }
    std::fprintf(stderr, "%s\n", outcome.title.c_str());
    Table table(static_cast<TableFormat>(format), {"period", "statistic"},
                best > 0 ? "best" : "periodogram");
    table.Field("method", outcome.title);
    if (best > 0) {
        // Polygonal length and PDM are smallest at the period, the periodograms largest.
        const bool smallestIsBest = request.method <= 1;
        for (const size_t i : BestTrials(outcome.points, smallestIsBest, static_cast<size_t>(best)))
            if (!table.Row({Number(outcome.points[i].x), Number(outcome.points[i].y)}))
                break;
    } else {
        // Row by row: a long periodogram is never held twice in memory.
        for (const GraphPoint& p : outcome.points)
            if (!table.Row({Number(p.x), Number(p.y)}))
                break;
    }
    table.End();
    return 0;
}

int Significance(const Args& args, Context& context) {
    SignificanceRequest request;
    request.search = context.settings.search;
    Options options(args, WithImportOptions(WithSearchOptions({"permutations", "seed", "format"})),
                    {});
    TableFormat format = TableFormat::Text;
    if (!options.ReadFormat(format) || !ReadSearchOptions(options, request.search) ||
        !options.ReadRequired("permutations", request.permutations) ||
        !options.Read("seed", request.seed) || !options.Error().empty())
        return UsageError("significance: " + options.Error());
    if (request.permutations < 1)
        return UsageError("significance: --permutations needs at least 1");
    if (options.Files().size() != 1)
        return UsageError("significance takes one observation file");
    ObsSeries series;
    double origin = 0.0;
    if (const int status = ReadLightCurve(options, options.Files()[0], series, origin, context);
        status != 0)
        return status;
    // The bar and Ctrl+C from the start: the search of the data comes before the permutations
    // the bar then counts, and a long one is stopped as well.
    TerminalProgress progress;
    progress.Begin("", "", request.permutations);
    const SignificanceResult r = PeriodSignificance(series.Points(), request, progress);
    progress.End();
    if (progress.Interrupted())
        return Interruption();
    if (r.failure == SignificanceFailure::Search) {
        context.ui.Stop(SignificanceFailureMessage(r));
        return 1;
    }
    std::fprintf(stderr, "%s\n", r.title.c_str());
    std::vector<std::string> columns = {"period", "statistic", "fap", "fap_error", "permutations"};
    std::vector<std::string> values = {Number(r.bestPeriod), Number(r.bestValue),
                                       Number(r.falseAlarm), Number(r.falseAlarmError),
                                       std::to_string(r.permutations)};
    // A Baluev probability below the smallest double is 0 as a number, and its logarithm
    // beside it tells how small it is, in every format.
    if (!std::isnan(r.baluevLog10)) {
        columns.insert(columns.end(), {"baluev", "baluev_log10"});
        values.push_back(Number(r.baluev));
        values.push_back(Number(r.baluevLog10));
    }
    if (format != TableFormat::Text) {
        Table table(format, columns, "");
        table.Field("method", r.title);
        table.Row(values);
        table.End();
        return 0;
    }
    // As text one "name value" line each.
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += columns[i] + " " + values[i] + "\n";
    Print(text);
    return 0;
}

}  // namespace

std::vector<Command> SearchCommands() {
    return {{"search",
             "  search FILE [--method N] [--from P] [--to P] [--points N] [--param TEXT]\n"
             "        [--best K] [--format text|csv|json]\n"
             "      prints the periodogram (trial period, statistic) of the observations; N is\n"
             "      0 polygonal length, 1 PDM, 2-5 the periodograms, 6 the generalised and 7\n"
             "      the classical Lomb-Scargle power in double precision; defaults from the\n"
             "      profile; --best K prints only the K deepest minima (0, 1) or highest peaks\n"
             "      (2-7), best first",
             Search},
            {"significance",
             "  significance FILE [search options] --permutations N [--seed S]\n"
             "        [--format text|csv|json]\n"
             "      the best trial period of the search, its statistic and its false-alarm\n"
             "      probability by N permutations of the magnitudes over the same times, with\n"
             "      its uncertainty (and the Baluev 2008 estimate for Scargle, --method 4)",
             Significance}};
}

}  // namespace qel::batch
