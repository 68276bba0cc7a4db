// ScopedTimer: adds the wall-clock time of a scope to a running total, so that a phase is
// timed by opening a block instead of by pairs of clock readings:
//
//     { ScopedTimer timer(figures.solveMs); solve(...); }
//
// The total is in milliseconds and only ever added to: a phase run twice counts twice.
#pragma once

#include <chrono>

class ScopedTimer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ScopedTimer(double& totalMs) : totalMs(totalMs), start(Clock::now()) {}
    ~ScopedTimer() { totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

  private:
    double& totalMs;          // the field the elapsed time is added to (ms)
    Clock::time_point start;  // when the scope opened
};
