/*
 * Turns millisecond readings or given seconds into a frame step clamped to [kMinFrameDt,
 * kMaxFrameDt], and reads steady_clock for the frame loop's clock.
 */
#include "app/FrameClock.h"

#include <chrono>

float clampFrameDtSeconds(float dt) {
    if (dt > kMaxFrameDt) {
        dt = kMaxFrameDt;
    }
    if (dt < kMinFrameDt) {
        dt = kMinFrameDt;
    }
    return dt;
}

float clampFrameDt(uint32_t elapsedMs) {
    // For example, 50 ms becomes 0.05 s, which is clamped to about 0.0222 s.
    return clampFrameDtSeconds(static_cast<float>(elapsedMs) * 0.001f);
}

uint32_t MonotonicClock::nowMs() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}
