// The pile stress: the real binary runs `arx-demo --app pile --count 256 --headless --run
// --frames 5000`, the largest pile the command line allows, and is judged on its exit code
// and its state document: every body finite, every box above the ground less 1 m.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "DemoProcess.h"

namespace {

/// Boxes and frames of the run, the ground's top and how far below it a box may end (m).
constexpr int kPileBoxes = 256;
constexpr int kPileFrames = 5000;
constexpr float kGroundTop = 0.0f;
constexpr float kBelowGroundAllowance = 1.0f;

TEST(Stress, PileOf256BoxesRuns5000FramesAndStaysOnTheGround) {
    ScratchDirectory dir("pile-stress");
    ASSERT_FALSE(dir.path().empty());
    const std::filesystem::path state = dir.path() / "state.json";
    DemoRun run = runDemo({"--app", "pile", "--count", std::to_string(kPileBoxes), "--headless", "--run", "--frames",
                           std::to_string(kPileFrames), "--state", state.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    StateFigures figures = readStateFile(state);
    ASSERT_TRUE(figures.parsed);
    EXPECT_EQ(figures.framesRun, kPileFrames);
    ASSERT_EQ(figures.bodies.size(), static_cast<size_t>(kPileBoxes) + 1);
    float lowest = INFINITY;
    for (const BodyState& b : figures.bodies) {
        EXPECT_TRUE(b.finite) << b.name;
        if (!b.fixed) {
            lowest = std::min(lowest, b.position[2]);
            EXPECT_GT(b.position[2], kGroundTop - kBelowGroundAllowance) << b.name;
        }
    }
    std::printf("pile stress, %d boxes, %d frames: constraints %d, pairs %d at the end, lowest box z %.3f\n",
                kPileBoxes, kPileFrames, figures.constraints, figures.pairs, lowest);
}

}  // namespace
