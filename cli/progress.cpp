// The progress bar of long qel-batch work.
#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace qel::batch {
namespace {

std::atomic<bool> interrupted{false};

void OnInterrupt(int) {
    interrupted.store(true);
}

std::string Clock(double seconds) {
    const long whole = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// How long work lasts before its bar shows, and from how many observations a command's bar
// shows; the tests shorten both through the environment.
long EnvironmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 ? value : fallback;
}

std::chrono::milliseconds ShowAfter() {
    static const long ms = EnvironmentNumber("QEL_BATCH_BAR_AFTER_MS", 500);
    return std::chrono::milliseconds(ms);
}

size_t BarFrom() {
    static const long count = EnvironmentNumber("QEL_BATCH_BAR_FROM", 1000001);
    return static_cast<size_t>(count);
}

CommandProgress* current = nullptr;

// The steps of a command's bar: a thousand for each of reading, computing and writing.
constexpr int kPhaseSteps = 1000;
constexpr int kPhases = 3;

}  // namespace

TerminalProgress::TerminalProgress() : shown_(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    End();
}

void TerminalProgress::Begin(const std::string&, const std::string&, int steps) {
    steps_ = steps;
    start_ = lastDraw_ = std::chrono::steady_clock::now();
    if (!shown_ || handlerInstalled_)
        return;
    interrupted.store(false);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    handlerInstalled_ = sigaction(SIGINT, &action, &previous_) == 0;
    if (ShowAfter().count() == 0)
        Draw(0);
}

bool TerminalProgress::Step(int index) {
    if (shown_) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastDraw_ >= std::chrono::milliseconds(100) && now - start_ >= ShowAfter()) {
            lastDraw_ = now;
            Draw(index + 1);
        }
    }
    return Interrupted();
}

bool TerminalProgress::StopRequested() {
    return Interrupted();
}

bool TerminalProgress::Interrupted() const {
    return interruptedSeen_ || (handlerInstalled_ && interrupted.load());
}

void TerminalProgress::End() {
    if (drawn_) {
        // The line is cleared, so what follows starts on a clean line.
        std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }
    steps_ = 0;
    if (handlerInstalled_) {
        interruptedSeen_ = interrupted.load();
        sigaction(SIGINT, &previous_, nullptr);
        handlerInstalled_ = false;
    }
}

int Interruption() {
    std::fprintf(stderr, "qel-batch: interrupted\n");
    return 130;
}

void TerminalProgress::Draw(int done) {
    if (steps_ <= 0 || !armed_)
        return;
    drawn_ = true;
    constexpr int kWidth = 30;
    const double share = static_cast<double>(done) / steps_;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string bar(static_cast<size_t>(share * kWidth), '#');
    bar.resize(kWidth, '.');
    const std::string left = done > 0 ? Clock(elapsed / share - elapsed) : std::string("?");
    std::fprintf(stderr, "\r[%s] %3d%%  %s elapsed, %s left", bar.c_str(),
                 static_cast<int>(share * 100.0), Clock(elapsed).c_str(), left.c_str());
    std::fflush(stderr);
}

CommandProgress::CommandProgress() {
    current = this;
    bar_.Arm(BarFrom() == 0);
    bar_.Begin("", "", kPhases * kPhaseSteps);
}

CommandProgress::~CommandProgress() {
    bar_.End();
    if (current == this)
        current = nullptr;
}

void CommandProgress::Read(size_t observations) {
    if (current == nullptr)
        return;
    current->observations_ += observations;
    current->bar_.Arm(current->observations_ >= BarFrom());
    current->Phase(0);
}

void CommandProgress::Compute() {
    if (current != nullptr)
        current->Phase(1);
}

void CommandProgress::Write() {
    if (current != nullptr)
        current->Phase(2);
}

bool CommandProgress::Lines(size_t written, size_t total) {
    if (current == nullptr)
        return true;
    if (written == total && total > 0) {
        current->complete_ = true;
        return true;
    }
    const double share = total == 0 ? 1.0 : static_cast<double>(written) / total;
    return !current->bar_.Step(current->phase_ * kPhaseSteps +
                               static_cast<int>(share * (kPhaseSteps - 1)));
}

bool CommandProgress::Interrupted() {
    if (complete_ || !bar_.Interrupted())
        return false;
    bar_.End();
    return true;
}

void CommandProgress::Phase(int phase) {
    phase_ = std::max(phase_, phase);
    if (bar_.Step(phase_ * kPhaseSteps - 1))
        throw Stopped{};
}

}  // namespace qel::batch
