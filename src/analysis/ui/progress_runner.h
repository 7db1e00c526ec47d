// Long work behind the progress dialog 104: the work runs on a worker thread and reports how far
// it has come; the interface stays responsive, the dialog appears only when the work lasts, and
// the caller gets the work's result back on the interface thread once it has ended.
//
//     std::optional<Result> r = RunForResult(ui, owner, {"Caption", "Text"},
//         [&](WorkProgress& p) { ... p.Fraction(done / total); if (p.Cancelled()) ...; });
//
// The work must not touch Qt and must leave the document alone: it reads (the interface changes
// nothing meanwhile, its input is held back and then disabled) and builds its result apart; the
// caller applies the result only when the run was not cancelled, so a cancelled command changes
// nothing.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "analysis/period_search.h"

class QWidget;

namespace qel {

class QtUi;

// What the work sees of its dialog. Every call is safe from the worker thread.
class WorkProgress : public SearchProgress {
  public:
    // Share of the work done, 0 to 1 (clamped), on the bar's range.
    virtual void Fraction(double done) = 0;
    // True once Cancel was pressed, or a window or the program is closing: the work should
    // return soon; its caller throws the result away.
    virtual bool Cancelled() const = 0;
};

struct ProgressOptions {
    ProgressOptions() = default;
    ProgressOptions(std::string caption_, std::string text_)
        : caption(std::move(caption_)), text(std::move(text_)) {}

    std::string caption;  // the dialog's title
    std::string text;     // the line above the bar (also the bar's accessible name)
    int steps = 1000;     // the bar's range; Fraction is mapped onto it
    // How long the work runs before the dialog shows; unset: the interface's progress delay
    // (QtUi::progressDelay).
    std::optional<std::chrono::milliseconds> showAfter;
    // The dialog waits for the work's own Begin, which gives caption, text and steps (work that
    // refuses to start then shows nothing).
    bool waitForBegin = false;
};

// Runs work on a worker thread and returns when it has ended: true when it ran to its end,
// false when a stop was asked for (Cancel, closing a window or the program). Until the dialog
// shows, the main window takes no input (it is still repainted); from then on it is disabled
// and Cancel stops the work. Closing meanwhile asks the work to stop first (QtUi's busy
// state). An exception of the work is thrown again here. Without a thread to spare the work
// runs on this thread and cannot be cancelled.
bool RunWithProgress(QtUi& ui, QWidget* owner, const ProgressOptions& options,
                     const std::function<void(WorkProgress&)>& work);

// The same for work that returns a result: nothing when the run was stopped.
template <typename Work>
auto RunForResult(QtUi& ui, QWidget* owner, const ProgressOptions& options, Work&& work)
    -> std::optional<std::invoke_result_t<Work&, WorkProgress&>> {
    std::optional<std::invoke_result_t<Work&, WorkProgress&>> result;
    const bool completed = RunWithProgress(
        ui, owner, options, [&](WorkProgress& progress) { result.emplace(work(progress)); });
    if (!completed)
        result.reset();
    return result;
}

}  // namespace qel
