/*
 * Drives FrameLoop with a scripted clock and a FrameSteps recorder that logs each call as a
 * letter. The tests check the order of calls in a pass, the measured or fixed step handed to
 * update, the three ways a run ends, and how TimeScale slows the step. The loop reads the clock
 * and calls the steps, while the recorder decides when to quit and which TimeScale to give.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/FrameClock.h"
#include "app/FrameLoop.h"

namespace {

/// A clock that advances by a scripted amount at every reading.
class FakeClock final : public FrameClock {
  public:
    // Returns the time before advancing it, so the difference between two readings is the step
    // used up by the earlier one; once the steps run out, the clock stands still.
    uint32_t nowMs() override {
        uint32_t t = time;
        if (next < steps.size()) {
            time += steps[next++];
        }
        return t;
    }
    uint32_t time = 0;
    std::vector<uint32_t> steps;
    size_t next = 0;
};

/// Records the calls of the loop.
class RecordingSteps final : public FrameSteps {
  public:
    // Asks to quit once quitAfter updates have run; a negative quitAfter never quits.
    bool wantsQuit() override { return quitAfter >= 0 && static_cast<int>(updates.size()) >= quitAfter; }
    // Letters: p poll, u update, a afterUpdate, d draw, r present.
    void pollEvents() override { calls += 'p'; }
    void update(float dt) override {
        calls += 'u';
        updates.push_back(dt);
    }
    void afterUpdate() override { calls += 'a'; }
    void draw() override { calls += 'd'; }
    void present() override { calls += 'r'; }
    TimeScale timeScale() override { return scale; }

    int quitAfter = -1;
    TimeScale scale;
    std::vector<float> updates;
    std::string calls;
};

}  // namespace

TEST(FrameLoop, MeasuredTimeIsClampedPerPass) {
    FakeClock clock;
    clock.time = 0xFFFFFFF0u;  // the millisecond counter wraps during the run
    // Readings: start, then one per pass; each reading advances the clock by the next step.
    clock.steps = {100, 0, 16, 30, 10};
    RecordingSteps steps;
    FrameLoopSettings settings;
    settings.frameLimit = 4;
    FrameLoop loop(steps, clock, settings);
    // Readings return 0xFFFFFFF0, then 84 after wrapping past zero, then 84, 100 and 130, so the
    // passes see 100, 0, 16 and 30 ms.
    loop.run();
    ASSERT_EQ(steps.updates.size(), 4u);
    EXPECT_EQ(steps.updates[0], kMaxFrameDt);  // 100 ms after the start: 1/45 s
    EXPECT_EQ(steps.updates[1], kMinFrameDt);  // 0 ms: 1 ms
    EXPECT_FLOAT_EQ(steps.updates[2], 0.016f);
    EXPECT_EQ(steps.updates[3], kMaxFrameDt);  // 30 ms, across the wrap
    EXPECT_EQ(loop.framesRun, 4);
    EXPECT_EQ(steps.calls, "puadrpuadrpuadrpuadr");
}

TEST(FrameLoop, FixedStepHeadlessNeverDraws) {
    FakeClock clock;
    clock.steps = {500, 500, 500};
    RecordingSteps steps;
    FrameLoopSettings settings;
    settings.frameLimit = 3;
    settings.fixedDt = true;
    settings.dt = 1.0f;  // clamped like a measured step
    settings.drawFrames = false;
    FrameLoop loop(steps, clock, settings);
    loop.run();
    EXPECT_EQ(steps.updates, std::vector<float>(3, kMaxFrameDt));
    // No d or r: with drawFrames off, a pass only polls, updates and runs afterUpdate.
    EXPECT_EQ(steps.calls, "puapuapua");
}

TEST(FrameLoop, QuitAndStopFlagEndTheLoop) {
    FakeClock clock;
    RecordingSteps steps;
    steps.quitAfter = 2;
    FrameLoop quitting(steps, clock, FrameLoopSettings{});
    quitting.run();
    EXPECT_EQ(quitting.framesRun, 2);

    RecordingSteps idle;
    // The flag is set before run, so not even pollEvents is called; sig_atomic_t is the type a
    // signal handler may write.
    volatile std::sig_atomic_t stop = 1;
    FrameLoop stopped(idle, clock, FrameLoopSettings{}, &stop);
    stopped.run();
    EXPECT_EQ(stopped.framesRun, 0);
    EXPECT_TRUE(idle.calls.empty());

    RecordingSteps none;
    FrameLoopSettings zero;
    zero.frameLimit = 0;
    FrameLoop limited(none, clock, zero);
    limited.run();
    EXPECT_EQ(limited.framesRun, 0);
}

TEST(TimeScale, HalvesAndDoublesBetweenOneSixteenthAndOne) {
    TimeScale scale;
    EXPECT_EQ(scale.factor(), 1.0f);
    scale.faster();
    EXPECT_EQ(scale.factor(), 1.0f);  // never faster than the clock
    const float slower[] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.0625f};
    for (float f : slower) {
        scale.slower();
        EXPECT_EQ(scale.factor(), f);
    }
    char text[8];
    scale.format(text, sizeof text);
    EXPECT_STREQ(text, "1/16");
    scale.faster();
    EXPECT_EQ(scale.factor(), 0.125f);  // one halving back from the bound, not two
}

TEST(FrameLoop, TimeScaleMultipliesTheClampedStepBeforeItsLowerBound) {
    struct ScaleCase {
        const char* name;
        int halvings;
        float dt;  // the fixed step asked for
        float expected;
    };
    // The fixed step is first cut to kMaxFrameDt, then multiplied by 2^-halvings, and only then
    // raised to kMinFrameDt. For example, 0.01 s over 16 is 0.000625 s, so it becomes 1 ms, while
    // 1 s gives kMaxFrameDt / 16.
    const ScaleCase cases[] = {
        {"scale 1 leaves the step alone", 0, 0.016f, 0.016f},
        {"a quarter of 1/60 s", 2, 1.0f / 60.0f, 1.0f / 240.0f},
        {"a long step is cut to 1/45 s first", 1, 0.1f, kMaxFrameDt / 2.0f},
        {"1/16 of 1/45 s", 4, 1.0f, kMaxFrameDt / 16.0f},
        {"a slowed step is never under 1 ms", 4, 0.01f, kMinFrameDt},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        RecordingSteps steps;
        steps.scale.halvings = c.halvings;
        FrameLoopSettings settings;
        settings.frameLimit = 1;
        settings.fixedDt = true;
        settings.dt = c.dt;
        FrameLoop loop(steps, clock, settings);
        loop.run();
        ASSERT_EQ(steps.updates.size(), 1u);
        EXPECT_EQ(steps.updates[0], c.expected);
    }
}
