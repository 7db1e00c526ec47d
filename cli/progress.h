// A progress bar for long qel-batch work, on standard error when it is a terminal.
#pragma once

#include <chrono>
#include <csignal>
#include <string>

#include "analysis/period_search.h"

namespace qel::batch {

// Draws "[#####.....]  45%  0:03 elapsed, 0:04 left" on standard error at most ten times a
// second while a terminal watches, and nothing otherwise. While it is shown, Ctrl+C asks the
// work to stop instead of killing the program, so the line is ended and nothing half-done is
// printed; Interrupted() tells the caller.
class TerminalProgress : public SearchProgress {
  public:
    TerminalProgress();
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Begin(const std::string& caption, const std::string& text, int steps) override;
    bool Step(int index) override;
    void End() override;
    bool StopRequested() override;
    bool Interrupted() const;

  private:
    void Draw(int done);
    bool shown_ = false;
    int steps_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
    struct sigaction previous_ {};
    bool handlerInstalled_ = false;
    bool interruptedSeen_ = false;  // kept once the handler is gone
};

// Says on standard error that Ctrl+C stopped the command and gives its exit status, 130.
int Interruption();

}  // namespace qel::batch
