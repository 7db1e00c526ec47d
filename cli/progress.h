// A progress bar for long qel-batch work, on standard error when it is a terminal.
#pragma once

#include <chrono>
#include <csignal>
#include <cstddef>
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
    // Whether the bar may show at all (Ctrl+C is caught either way while a terminal watches).
    void Arm(bool armed) { armed_ = armed; }

  private:
    void Draw(int done);
    bool shown_ = false;  // standard error is a terminal
    bool armed_ = true;
    bool drawn_ = false;
    int steps_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
    struct sigaction previous_ {};
    bool handlerInstalled_ = false;
    bool interruptedSeen_ = false;  // kept once the handler is gone
};

// The progress of a command that works on observations (reading, computing, writing), as one
// bar over those phases. It shows only once the command's input holds over a million
// observations and the work has lasted half a second, so short runs never flash a bar. The
// command's steps report to the one running now, if any; while one runs, Ctrl+C stops the
// command between its phases or between two blocks of written lines.
class CommandProgress {
  public:
    struct Stopped {};  // thrown by the phases' reports once Ctrl+C was pressed

    CommandProgress();
    ~CommandProgress();
    CommandProgress(const CommandProgress&) = delete;
    CommandProgress& operator=(const CommandProgress&) = delete;

    // An input of so many observations has been read.
    static void Read(size_t observations);
    // The computing, then the writing, starts.
    static void Compute();
    static void Write();
    // Lines written so far out of total; false once Ctrl+C asks the writing to stop. All of
    // them written (an -o file in place) makes the command complete: a Ctrl+C after it, as
    // during the file's final rename, no longer stops it.
    static bool Lines(size_t written, size_t total);
    // Whether Ctrl+C stopped the command; the bar is gone once this says so.
    bool Interrupted();

  private:
    void Phase(int phase);
    TerminalProgress bar_;
    size_t observations_ = 0;
    int phase_ = 0;
    bool complete_ = false;
};

// Says on standard error that Ctrl+C stopped the command and gives its exit status, 130.
int Interruption();

}  // namespace qel::batch
