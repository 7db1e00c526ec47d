// The threaded period search with its progress dialog.
#include "analysis/ui/search_runner.h"

#include <chrono>
#include <cmath>
#include <new>
#include <vector>

#include <QWidget>

#include "analysis/messages/messages.h"
#include "analysis/ui/progress_runner.h"
#include "platform/cformat.h"
#include "platform/qt/qt_ui.h"

namespace qel {
namespace {

// The search shows its dialog as soon as it has passed its checks: a refused search shows
// nothing, and the periodogram's search is what the user asked to watch.
ProgressOptions SearchDialog() {
    ProgressOptions options;
    options.waitForBegin = true;
    options.showAfter = std::chrono::milliseconds(0);
    return options;
}

}  // namespace

SearchOutcome RunPeriodSearch(QtUi& ui, QWidget* owner, std::span<const ObsPoint> observations,
                              const SearchValues& request, const SearchOptions& options) {
    SearchOutcome outcome;
    RunWithProgress(ui, owner, SearchDialog(), [&](SearchProgress& progress) {
        outcome = SearchPeriods(observations, request, progress, options);
    });
    return outcome;
}

SignificanceResult RunSignificance(QtUi& ui, QWidget* owner, std::span<const ObsPoint> observations,
                                   const SignificanceRequest& request,
                                   const SearchOptions& options) {
    SignificanceResult result;
    std::vector<ObsPoint> copy;
    try {
        copy.assign(observations.begin(), observations.end());
    } catch (const std::bad_alloc&) {
        result.failure = SignificanceFailure::Search;
        result.searchFailure = SearchFailure::NoMemory;
        return result;
    }
    RunWithProgress(ui, owner, SearchDialog(), [&](SearchProgress& progress) {
        result = PeriodSignificance(copy, request, progress, options);
    });
    return result;
}

void ShowSignificance(QtUi& ui, QWidget* owner, std::span<const ObsPoint> observations,
                      const SearchValues& search, const SignificanceValues& values) {
    SignificanceRequest request;
    request.search = search;
    request.permutations = values.permutations;
    request.seed = values.seed;
    const SignificanceResult r = RunSignificance(ui, owner, observations, request);
    UiServices& services = ui;
    if (r.failure == SignificanceFailure::Search ||
        r.failure == SignificanceFailure::NoPermutations) {
        services.Stop(SignificanceFailureMessage(r));
        return;
    }
    if (r.permutations == 0)
        return;  // cancelled before the first permutation ended
    std::string text = "Periodo " + FormatDecimals(r.bestPeriod, 6) + " (" + r.title + " " +
                       Format("%g", static_cast<double>(r.bestValue)) + ")\n" +
                       Format("Probabilidad de falsa alarma: %g ± %g (%d permutaciones)",
                              r.falseAlarm, r.falseAlarmError, r.permutations);
    if (!std::isnan(r.baluevLog10))
        text += r.baluev > 0.0 ? Format("\nBaluev (2008): %g", r.baluev)
                               : Format("\nBaluev (2008): 10^%.1f", r.baluevLog10);
    services.CaptionedMessage(text, "Significancia", UiServices::Icon::Information);
}

}  // namespace qel
