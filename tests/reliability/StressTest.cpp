// The pile stress: the real binary runs `arx-demo --app pile --count 256 --headless --run
// --frames 7200`, the largest pile the command line allows for two minutes of simulated time
// with the solver started cold, and is judged on its exit code and its state document: every
// body finite, and the pile still standing where it was set down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "DemoProcess.h"

namespace {

/// Boxes and frames of the run (two minutes at 60 frames a second).
constexpr int kPileBoxes = 256;
constexpr int kPileFrames = 7200;
/// How far a box of a pile at rest may have moved sideways from where it was set down (m).
constexpr float kSidewaysAllowance = 0.2f;
/// How far below where it was set down a box may end without having fallen (m): the boxes are
/// set down 0.1 m apart, so the top of a tower of four settles some 0.4 m, while a box that fell
/// off a tower drops at least its height, 2 m.
constexpr float kDropAllowance = 1.0f;

StateFigures pileAfter(int frames, const ScratchDirectory& dir, DemoRun& run) {
    const std::filesystem::path state = dir.path() / ("state-" + std::to_string(frames) + ".json");
    run = runDemo({"--app", "pile", "--count", std::to_string(kPileBoxes), "--headless", "--run", "--frames",
                   std::to_string(frames), "--state", state.string()});
    return readStateFile(state);
}

TEST(Stress, PileOf256BoxesStaysAtRestForTwoMinutes) {
    ScratchDirectory dir("pile-stress");
    ASSERT_FALSE(dir.path().empty());
    DemoRun start;
    const StateFigures before = pileAfter(0, dir, start);
    DemoRun run;
    const StateFigures after = pileAfter(kPileFrames, dir, run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(before.parsed && after.parsed);
    EXPECT_EQ(after.framesRun, kPileFrames);
    ASSERT_EQ(after.bodies.size(), static_cast<size_t>(kPileBoxes) + 1);
    ASSERT_EQ(before.bodies.size(), after.bodies.size());
    float farthest = 0.0f;
    float deepest = 0.0f;
    for (size_t i = 0; i < after.bodies.size(); ++i) {
        const BodyState& b = after.bodies[i];
        const BodyState& a = before.bodies[i];
        EXPECT_TRUE(b.finite) << b.name;
        if (b.fixed) {
            continue;
        }
        const float sideways = std::hypot(b.position[0] - a.position[0], b.position[1] - a.position[1]);
        const float drop = a.position[2] - b.position[2];
        EXPECT_LT(sideways, kSidewaysAllowance) << "box " << i;
        EXPECT_LT(drop, kDropAllowance) << "box " << i;
        farthest = std::max(farthest, sideways);
        deepest = std::max(deepest, drop);
    }
    std::printf(
        "pile stress, %d boxes, %d frames: constraints %d, pairs %d at the end, farthest sideways %.3f m, "
        "largest drop %.3f m\n",
        kPileBoxes, kPileFrames, after.constraints, after.pairs, farthest, deepest);
}

}  // namespace
