// The threaded period search with its progress dialog.
#include "analysis/ui/search_runner.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "analysis/ui/search_progress_dialog.h"
#include "platform/cformat.h"
#include "platform/qt/qt_ui.h"
#include "resources/messages.h"
#include "series/textfile.h"

namespace qel {
namespace {

// Runs a function on the interface thread when another thread posts it a plain event: the
// search thread shares nothing with Qt but the thread-safe event queue.
class WakeTarget : public QObject {
  public:
    explicit WakeTarget(std::function<void()> onWake) : onWake_(std::move(onWake)) {}
    static constexpr QEvent::Type kWake = QEvent::User;

  protected:
    bool event(QEvent* e) override {
        if (e->type() != kWake)
            return QObject::event(e);
        onWake_();
        return true;
    }

  private:
    std::function<void()> onWake_;
};

// The progress as the search thread reports it, read by the interface thread.
class SearchRelay : public SearchProgress {
  public:
    // target is woken whenever the search has news that cannot wait for the next repaint (it
    // has begun, it has ended).
    explicit SearchRelay(QObject& target) : target_(target) {}

    void Begin(const std::string& caption, const std::string& text, int steps) override {
        {
            std::lock_guard lock(mutex_);
            caption_ = caption;
            text_ = text;
            steps_ = steps;
        }
        begun.store(true);
        Wake();
    }
    bool Step(int index) override {
        position.store(index, std::memory_order_relaxed);
        return stop.load(std::memory_order_relaxed);
    }
    void End() override {}
    bool StopRequested() override { return stop.load(std::memory_order_relaxed); }

    void Wake() { QCoreApplication::postEvent(&target_, new QEvent(WakeTarget::kWake)); }

    void Header(std::string& caption, std::string& text, int& steps) {
        std::lock_guard lock(mutex_);
        caption = caption_;
        text = text_;
        steps = steps_;
    }

    std::atomic<bool> begun{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> stop{false};
    std::atomic<int> position{0};

  private:
    QObject& target_;
    std::mutex mutex_;
    std::string caption_;
    std::string text_;
    int steps_ = 0;
};

// A search that never hears of a cancellation, for when no thread can be started.
class NoProgress : public SearchProgress {
  public:
    void Begin(const std::string&, const std::string&, int) override {}
    bool Step(int) override { return false; }
    void End() override {}
};

// Repaints per second at least: a bar that moves in steps of a tenth of a second reads as
// moving.
constexpr int kRepaintIntervalMs = 50;

// The work on another thread behind dialog 104; it reports through the progress it is given.
void RunWithProgress(QtUi& ui, QWidget* owner, const std::function<void(SearchProgress&)>& work) {
    QEventLoop loop;
    SearchProgressDialog dialog(ui.MainWindow(), owner);
    QTimer repaint;
    bool shown = false;
    std::unique_ptr<SearchRelay> relay;
    // One turn of the interface's side: show the dialog once the search has begun, move the
    // bar, and leave the loop when the phase it waits for is over.
    const auto tick = [&] {
        if (!shown && relay->begun.load()) {
            std::string caption, text;
            int steps = 0;
            relay->Header(caption, text, steps);
            dialog.Begin(caption, text, steps);
            shown = true;
        }
        if (shown) {
            if (dialog.Step(relay->position.load(std::memory_order_relaxed)))
                relay->stop.store(true);
            ui.ProgressShown(dialog);
        }
        if (relay->finished.load() || (shown && !repaint.isActive()))
            loop.quit();
    };
    WakeTarget wake(tick);
    relay = std::make_unique<SearchRelay>(wake);
    QObject::connect(&dialog, &SearchProgressDialog::CancelRequested, &loop,
                     [&relay] { relay->stop.store(true); });
    repaint.setInterval(kRepaintIntervalMs);
    QObject::connect(&repaint, &QTimer::timeout, &loop, tick);

    std::exception_ptr error;
    std::thread search;
    try {
        search = std::thread([&] {
            try {
                work(*relay);
            } catch (...) {
                error = std::current_exception();
            }
            relay->finished.store(true);
            relay->Wake();
        });
    } catch (const std::system_error&) {
        // No thread to spare: the search runs here, and the interface waits for it.
        NoProgress none;
        work(none);
        return;
    }
    ui.BeginBusy([&relay] { relay->stop.store(true); });
    // Every way out stops the search and waits for it, then gives the interface back.
    struct Finish {
        SearchRelay& relay;
        std::thread& search;
        QtUi& ui;
        ~Finish() {
            relay.stop.store(true);
            if (search.joinable())
                search.join();
            ui.EndBusy();
        }
    } finish{*relay, search, ui};

    // Until the search has passed its checks no dialog shows and the main window is still
    // enabled: input waits meanwhile, so nothing can start a second command under it.
    // A loop left for any other reason than the news it waits for means the program is quitting
    // (which ends every event loop): the search stops and is waited for without a loop.
    bool quitting = false;
    while (!relay->begun.load() && !relay->finished.load() && !quitting) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        quitting = !relay->begun.load() && !relay->finished.load();
    }
    if (relay->begun.load() && !quitting) {
        repaint.start();
        tick();
        while (!relay->finished.load() && !quitting) {
            loop.exec();
            quitting = !relay->finished.load();
        }
        if (quitting)
            relay->stop.store(true);
        repaint.stop();
        search.join();
        tick();  // the bar at its last position
        dialog.End();
    }
    if (quitting)
        relay->stop.store(true);
    if (search.joinable())
        search.join();
    if (error)
        std::rethrow_exception(error);
}

}  // namespace

SearchOutcome RunPeriodSearch(QtUi& ui, QWidget* owner, std::span<const ObsPoint> observations,
                              const SearchRequest& request, const SearchOptions& options) {
    SearchOutcome outcome;
    std::vector<ObsPoint> copy;
    try {
        copy.assign(observations.begin(), observations.end());
    } catch (const std::bad_alloc&) {
        outcome.title = AlgorithmTitle(request.algorithm, request.parameter);
        outcome.failure = SearchFailure::NoMemory;
        return outcome;
    }
    RunWithProgress(ui, owner, [&](SearchProgress& progress) {
        outcome = SearchPeriods(copy, request, progress, options);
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
    RunWithProgress(ui, owner, [&](SearchProgress& progress) {
        result = PeriodSignificance(copy, request, progress, options);
    });
    return result;
}

void ShowSignificance(QtUi& ui, QWidget* owner, std::span<const ObsPoint> observations,
                      const SearchRequest& search) {
    SignificanceRequest request;
    request.search = search;
    request.permutations = 1000;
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
