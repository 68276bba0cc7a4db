// StressRandom: the stress test's own pseudo-random source of values in [0, 32767], a linear
// congruential generator (x = 1103515245 x + 12345 mod 2^32, value = bits 16 to 30 of x).
// It keeps its state in the application, so a seed gives the same sequence of pairs
// whatever else in the process draws random numbers.
#pragma once

#include <cstdint>

class StressRandom {
  public:
    /// Largest value of next().
    static constexpr int kMax = 32767;

    explicit StressRandom(uint32_t seed) : state(seed) {}
    int next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & static_cast<uint32_t>(kMax));
    }

  private:
    uint32_t state;  // the generator's last value
};
