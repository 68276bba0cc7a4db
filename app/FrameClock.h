// The frame loop's time step: elapsed milliseconds of a monotonic clock, clamped so that a
// slow frame slows simulated time down instead of taking a larger step.
#pragma once

#include <cstdint>

/// Longest step a frame may take (s): 1/45.
inline constexpr float kMaxFrameDt = 0.022222223f;
/// Shortest step a frame may take (s).
inline constexpr float kMinFrameDt = 0.001f;
/// The step of a single-step request (s): 1/60.
inline constexpr float kSingleStepDt = 0.016666668f;

/// Milliseconds between two readings of a wrapping 32-bit clock, as a clamped step in seconds.
float clampFrameDt(uint32_t elapsedMs);
/// A step given in seconds (the --dt option), clamped the same way.
float clampFrameDtSeconds(float dt);

/// A millisecond clock; the frame loop reads it once per idle pass.
class FrameClock {
  public:
    virtual uint32_t nowMs() = 0;

  protected:
    ~FrameClock() = default;
};

/// std::chrono::steady_clock in wrapping milliseconds.
class MonotonicClock final : public FrameClock {
  public:
    uint32_t nowMs() override;
};
