// TimeScale: slow motion. Every frame's step is multiplied by a power of two between 1/16 and
// 1, after the frame loop's upper bound and before its lower one, so a slowed frame is
// still at least kMinFrameDt long and a slow frame still slows down. Powers of two scale a
// float exactly: at 1 every step is the one the loop measured, bit for bit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "app/FrameClock.h"

class TimeScale {
  public:
    /// Halvings down to the slowest scale: 4, 1/16.
    static constexpr int kMaxHalvings = 4;

    /// Halves the scale, down to 1/16.
    void slower() { halvings = std::min(halvings + 1, kMaxHalvings); }
    /// Doubles the scale, up to 1.
    void faster() { halvings = std::max(halvings - 1, 0); }
    /// The factor: 1, 1/2, 1/4, 1/8 or 1/16.
    float factor() const { return 1.0f / static_cast<float>(1 << halvings); }
    bool isOne() const { return halvings == 0; }
    /// dt, already clamped by the frame loop, times the factor, held at kMinFrameDt or above (s).
    float apply(float dt) const { return std::max(dt * factor(), kMinFrameDt); }
    /// The scale as the status line gives it: "1", "1/2", ... "1/16".
    void format(char* out, size_t size) const {
        if (halvings == 0) {
            std::snprintf(out, size, "1");
        } else {
            std::snprintf(out, size, "1/%i", 1 << halvings);
        }
    }

    int halvings = 0;  // the scale is 2^-halvings; 0 to kMaxHalvings
};
