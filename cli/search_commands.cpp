// qel-batch search: the periodogram of an observation file.
#include <charconv>
#include <string>

#include "analysis/period_search.h"
#include "cli/batch.h"
#include "platform/cformat.h"
#include "series/textfile.h"

namespace qel::batch {
namespace {

class SilentProgress : public SearchProgress {
  public:
    void Begin(const std::string&, const std::string&, int) override {}
    bool Step(int) override { return false; }
    void End() override {}
};

template <typename T>
bool ParseWhole(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

int Search(const Args& args, Context& context) {
    const Settings& s = context.settings;
    SearchRequest request{s.perIni, s.perFin, s.perPuntos, s.perAlg, s.perPar};
    std::string path;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == "--method" && hasValue)
            ok = ParseWhole(args[++i], request.algorithm);
        else if (a == "--from" && hasValue)
            ok = ParseWhole(args[++i], request.perIni);
        else if (a == "--to" && hasValue)
            ok = ParseWhole(args[++i], request.perFin);
        else if (a == "--points" && hasValue)
            ok = ParseWhole(args[++i], request.points);
        else if (a == "--param" && hasValue)
            request.parameter = args[++i];
        else if (a.starts_with("--") || !path.empty())
            return UsageError("search: unexpected " + a);
        else
            path = a;
        if (!ok)
            return UsageError("search: " + a + " takes a number, not " + args[i]);
    }
    if (path.empty())
        return UsageError("search: no observation file");

    ObsSeries series;
    double origin = 0.0;
    if (!ReadObservations(path, series, origin, context.ui) || context.ui.failures > 0)
        return 1;
    SilentProgress progress;
    const SearchOutcome outcome = SearchPeriods(series.Points(), request, progress);
    if (!outcome.failure.empty()) {
        context.ui.Stop(outcome.failure);
        return 1;
    }
    std::string text;
    for (const GraphPoint& p : outcome.points)
        text += Format("%lf %lf\n", p.x, static_cast<double>(p.y));
    std::fprintf(stderr, "%s\n", outcome.title.c_str());
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return 1;
    return 0;
}

}  // namespace

std::vector<Command> SearchCommands() {
    return {{"search",
             "  search FILE [--method N] [--from P] [--to P] [--points N] [--param TEXT]\n"
             "      prints the periodogram (trial period, statistic) of the observations; N is\n"
             "      0 polygonal length, 1 PDM, 2-5 the periodograms; defaults from the profile",
             Search}};
}

}  // namespace qel::batch
