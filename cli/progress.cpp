// The progress bar of long qel-batch work.
#include "cli/progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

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
    Draw(0);
}

bool TerminalProgress::Step(int index) {
    if (shown_) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastDraw_ >= std::chrono::milliseconds(100)) {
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
    if (shown_ && steps_ > 0) {
        // The line is cleared, so what follows starts on a clean line.
        std::fputs("\r\033[K", stderr);
        steps_ = 0;
    }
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
    if (steps_ <= 0)
        return;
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

}  // namespace qel::batch
