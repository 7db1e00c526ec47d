// Work on a worker thread behind the progress dialog.
#include "analysis/ui/progress_runner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "analysis/ui/search_progress_dialog.h"
#include "platform/qt/qt_ui.h"

namespace qel {
namespace {

// Runs a function on the interface thread when another thread posts it a plain event: the
// worker shares nothing with Qt but the thread-safe event queue.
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

// The progress as the worker reports it, read by the interface thread.
class Relay : public WorkProgress {
  public:
    // target is woken whenever the work has news that cannot wait for the next repaint (it has
    // begun, it has ended).
    explicit Relay(QObject& target) : target_(target) {}

    void Begin(const std::string& caption, const std::string& text, int steps) override {
        {
            std::lock_guard lock(mutex_);
            caption_ = caption;
            text_ = text;
        }
        steps_.store(steps, std::memory_order_relaxed);
        begun.store(true);
        Wake();
    }
    bool Step(int index) override {
        position.store(index, std::memory_order_relaxed);
        return stop.load(std::memory_order_relaxed);
    }
    void End() override {}
    bool StopRequested() override { return stop.load(std::memory_order_relaxed); }
    void Fraction(double done) override {
        const double steps = steps_.load(std::memory_order_relaxed);
        // NaN and out-of-range shares land on the ends of the bar.
        const double at = std::isnan(done) ? 0.0 : std::clamp(done, 0.0, 1.0) * steps;
        position.store(static_cast<int>(at), std::memory_order_relaxed);
    }
    bool Cancelled() const override { return stop.load(std::memory_order_relaxed); }

    void Wake() { QCoreApplication::postEvent(&target_, new QEvent(WakeTarget::kWake)); }

    void Header(std::string& caption, std::string& text, int& steps) {
        std::lock_guard lock(mutex_);
        caption = caption_;
        text = text_;
        steps = steps_.load(std::memory_order_relaxed);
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
    std::atomic<int> steps_{0};
};

// Work that never hears of a cancellation, for when no thread can be started.
class NoProgress : public WorkProgress {
  public:
    void Begin(const std::string&, const std::string&, int) override {}
    bool Step(int) override { return false; }
    void End() override {}
    void Fraction(double) override {}
    bool Cancelled() const override { return false; }
};

// Repaints per second at least: a bar that moves in steps of a twentieth of a second reads as
// moving. The same interval looks whether the dialog is due yet.
constexpr int kRepaintIntervalMs = 50;

}  // namespace

bool RunWithProgress(QtUi& ui, QWidget* owner, const ProgressOptions& options,
                     const std::function<void(WorkProgress&)>& work) {
    const qint64 delayMs = options.showAfter.value_or(ui.progressDelay).count();
    QEventLoop loop;
    SearchProgressDialog dialog(ui.MainWindow(), owner);
    QTimer repaint;
    QElapsedTimer clock;
    bool shown = false;
    bool waiting = true;  // the dialog has not shown yet
    std::unique_ptr<Relay> relay;
    // One turn of the interface's side: show the dialog once the work has begun and lasted,
    // move the bar, and leave the loop when the phase it waits for is over.
    const auto tick = [&] {
        if (!shown && relay->begun.load() && clock.elapsed() >= delayMs) {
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
        if (relay->finished.load() || (waiting && shown))
            loop.quit();
    };
    WakeTarget wake(tick);
    relay = std::make_unique<Relay>(wake);
    if (!options.waitForBegin)
        relay->Begin(options.caption, options.text, options.steps);
    QObject::connect(&dialog, &SearchProgressDialog::CancelRequested, &loop,
                     [&relay] { relay->stop.store(true); });
    repaint.setInterval(kRepaintIntervalMs);
    QObject::connect(&repaint, &QTimer::timeout, &loop, tick);

    std::exception_ptr error;
    std::thread worker;
    clock.start();
    try {
        worker = std::thread([&] {
            try {
                work(*relay);
            } catch (...) {
                error = std::current_exception();
            }
            relay->finished.store(true);
            relay->Wake();
        });
    } catch (const std::system_error&) {
        // No thread to spare: the work runs here, and the interface waits for it.
        NoProgress none;
        work(none);
        return true;
    }
    ui.BeginBusy([&relay] { relay->stop.store(true); });
    // Every way out stops the work and waits for it, then gives the interface back.
    struct Finish {
        Relay& relay;
        std::thread& worker;
        QtUi& ui;
        ~Finish() {
            relay.stop.store(true);
            if (worker.joinable())
                worker.join();
            ui.EndBusy();
        }
    } finish{*relay, worker, ui};

    // Until the dialog shows the main window is still enabled: input waits meanwhile, so nothing
    // can start a second command under the work. A loop left for any other reason than the news
    // it waits for means the program is quitting (which ends every event loop): the work stops
    // and is waited for without a loop.
    bool quitting = false;
    const bool cursor = delayMs > 0;
    if (cursor)
        ui.BeginWaitCursor();
    repaint.start();
    tick();  // work that asks for its dialog at once has it, however soon it ends
    while (!shown && !relay->finished.load() && !quitting) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        quitting = !shown && !relay->finished.load();
    }
    waiting = false;
    if (cursor)
        ui.EndWaitCursor();
    if (shown && !quitting) {
        tick();
        while (!relay->finished.load() && !quitting) {
            loop.exec();
            quitting = !relay->finished.load();
        }
        if (quitting)
            relay->stop.store(true);
        repaint.stop();
        worker.join();
        tick();  // the bar at its last position
        dialog.End();
    }
    repaint.stop();
    if (quitting)
        relay->stop.store(true);
    if (worker.joinable())
        worker.join();
    if (error)
        std::rethrow_exception(error);
    return !relay->stop.load();
}

}  // namespace qel
