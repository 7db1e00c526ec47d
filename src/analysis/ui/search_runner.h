// A period search run for a window: the search works on other threads while dialog 104 shows
// its progress and the interface stays responsive; the caller gets the periodogram once the
// search has ended or was cancelled.
#pragma once

#include <span>

#include "analysis/period_search.h"
#include "analysis/significance.h"
#include "analysis/ui/significance_dialog.h"

class QWidget;

namespace qel {

class QtUi;

// Runs SearchPeriods over the observations and returns its outcome. The search reads them
// where they are, from another thread: the interface takes no input meanwhile, so nothing
// changes them (at survey size a copy would cost as much memory as the series). Meanwhile the
// progress dialog is repainted several times a second, Cancel stops the search after the trials
// under way, and closing a window or the program asks the search to stop first (QtUi's busy state).
// A search that is refused before it starts shows no dialog. Nothing is left running when this
// returns.
SearchOutcome RunPeriodSearch(QtUi& ui, QWidget* owner, std::span<const ObsPoint> observations,
                              const SearchValues& request, const SearchOptions& options = {});

// The significance of a search's best period the same way: the progress counts permutations.
SignificanceResult RunSignificance(QtUi& ui, QWidget* owner, std::span<const ObsPoint> observations,
                                   const SignificanceRequest& request,
                                   const SearchOptions& options = {});

// "Significancia" for a window: the significance of the search's best period by the chosen
// permutations behind the progress dialog, then the answer in an information box (or why
// there is none in a stop box; nothing after a cancellation before the first permutation).
void ShowSignificance(QtUi& ui, QWidget* owner, std::span<const ObsPoint> observations,
                      const SearchValues& search, const SignificanceValues& values);

}  // namespace qel
