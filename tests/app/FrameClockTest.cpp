/*
 * Checks that clampFrameDt turns elapsed milliseconds into a step in seconds kept between 1 ms and
 * 1/45 s, and that clampFrameDtSeconds applies the upper bound to seconds.
 */
#include <gtest/gtest.h>

#include "app/FrameClock.h"

TEST(FrameClock, ElapsedTimeIsClampedToTheStepRange) {
    struct ClampCase {
        const char* name;
        uint32_t elapsedMs;
        float expectedDt;
    };
    const ClampCase cases[] = {
        {"slow frame advances 1/45 s", 100, 0.022222223f},
        {"no elapsed time advances 1 ms", 0, 0.001f},
        {"a normal frame advances its own time", 16, 0.016f},
        {"just under the upper limit", 22, 0.022f},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(clampFrameDt(c.elapsedMs), c.expectedDt);
    }
    // A wrap of the 32-bit millisecond counter is harmless: the unsigned difference is small.
    uint32_t last = 0xFFFFFFF0u;
    uint32_t now = 4;
    // Unsigned subtraction gives 4 - 0xFFFFFFF0 = 20 modulo 2^32, so the step is 0.020 s.
    EXPECT_FLOAT_EQ(clampFrameDt(now - last), 0.020f);
    EXPECT_FLOAT_EQ(clampFrameDtSeconds(1.0f), kMaxFrameDt);
    EXPECT_FLOAT_EQ(clampFrameDtSeconds(1.0f / 60.0f), 1.0f / 60.0f);
}
