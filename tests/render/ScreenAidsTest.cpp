// What the screen adds for the user, without GL: the frame figures and their line, the
// selection mark's box, and the scene's fill light.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "core/Settings.h"
#include "core/Transform.h"
#include "render/FrameStats.h"
#include "render/SceneLights.h"
#include "render/SelectionMark.h"

namespace {

/// count frames of the same wall time and step time.
struct FrameRun {
    int count;
    double seconds;
    double stepMs;
};

}  // namespace

TEST(FrameStats, FiguresAreHalfSecondMeansShownFromTheFirstFrameOn) {
    // Durations are powers of two, so that the windows close exactly where the names say.
    struct Case {
        const char* name;
        std::vector<FrameRun> frames;
        bool valid;
        double fps;
        double stepMs;
    };
    const Case cases[] = {
        {"nothing counted yet", {}, false, 0.0, 0.0},
        {"before the first window closes: the frames so far",
         {{4, 1.0 / 64, 1.0}, {4, 1.0 / 32, 3.0}},
         true,
         8.0 / (4.0 / 64 + 4.0 / 32),
         2.0},
        {"a closed window: 16 frames in half a second", {{16, 1.0 / 32, 1.5}}, true, 32.0, 1.5},
        {"it holds while the next window is open",
         {{16, 1.0 / 32, 1.5}, {10, 1.0 / 64, 9.0}},
         true,
         32.0,
         1.5},
        {"until that one closes", {{16, 1.0 / 32, 1.5}, {8, 1.0 / 16, 3.0}}, true, 16.0, 3.0},
        {"one long frame closes a window alone", {{1, 2.0, 4.0}}, true, 0.5, 4.0},
        {"a frame without duration counts in its window", {{1, 0.0, 1.0}, {2, 0.25, 1.0}}, true, 6.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameStats stats;
        for (const FrameRun& run : c.frames) {
            for (int i = 0; i < run.count; ++i) {
                stats.addFrame(run.seconds, run.stepMs);
            }
        }
        FrameFigures f = stats.figures();
        EXPECT_EQ(f.valid, c.valid);
        EXPECT_NEAR(f.fps, c.fps, 1e-9);
        EXPECT_NEAR(f.stepMs, c.stepMs, 1e-9);
    }
}

TEST(FrameStats, FiguresLineShowsRateStepAndSimulatedTimeAndSaysWhenPaused) {
    struct Case {
        const char* name;
        FrameFigures figures;
        double simSeconds;
        bool paused;
        const char* line;
    };
    const Case cases[] = {
        {"running", {true, 59.84, 1.234}, 12.3456, false, " 59.8 fps | step  1.23 ms | sim 12.35 s"},
        {"paused", {true, 59.84, 1.234}, 12.3456, true, " 59.8 fps | step  1.23 ms | sim 12.35 s  paused"},
        {"wide figures", {true, 143.26, 17.5}, 0.0, false, "143.3 fps | step 17.50 ms | sim 0.00 s"},
        {"nothing measured yet", {}, 0.0, true, "  --- fps | step   --- ms | sim 0.00 s  paused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char line[96];
        formatFigures(line, sizeof line, c.figures, c.simSeconds, c.paused);
        EXPECT_STREQ(line, c.line);
        // The fast-changing figures keep their columns: the simulated time always starts at 28.
        EXPECT_EQ(std::string(line).find("sim "), 28u);
    }
}

TEST(SelectionMark, BoxIsTheModelBoxWidenedAndPlacedAtTheObjectsPose) {
    TRANSFORM moved;
    moved.position = VECTOR(5.0f, 0.0f, 2.0f);
    TRANSFORM turned;  // a quarter turn about +z: (x, y) becomes (-y, x)
    turned.orientation = QUAT(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
    struct Case {
        const char* name;
        VECTOR boxMin;
        VECTOR boxMax;
        TRANSFORM pose;
        VECTOR corner0;  // min x, min y, min z of the model box, widened
        VECTOR corner1;  // max x, min y, min z
        VECTOR corner7;  // max x, max y, max z
    };
    const Case cases[] = {
        {"unit cube at rest",
         {-1, -1, -1},
         {1, 1, 1},
         TRANSFORM(),
         {-1.1f, -1.1f, -1.1f},
         {1.1f, -1.1f, -1.1f},
         {1.1f, 1.1f, 1.1f}},
        {"flat box",
         {0, 0, 0},
         {2, 1, 0},
         TRANSFORM(),
         {-0.1f, -0.1f, -0.1f},
         {2.1f, -0.1f, -0.1f},
         {2.1f, 1.1f, 0.1f}},
        {"moved",
         {-1, -1, -1},
         {1, 1, 1},
         moved,
         {3.9f, -1.1f, 0.9f},
         {6.1f, -1.1f, 0.9f},
         {6.1f, 1.1f, 3.1f}},
        {"turned with the object",
         {0, 0, 0},
         {2, 1, 0},
         turned,
         {0.1f, -0.1f, -0.1f},
         {0.1f, 2.1f, -0.1f},
         {-1.1f, 2.1f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBox box;
        ASSERT_TRUE(selectionBox(c.boxMin, c.boxMax, c.pose, box));
        EXPECT_TRUE(near(box[0], c.corner0));
        EXPECT_TRUE(near(box[1], c.corner1));
        EXPECT_TRUE(near(box[7], c.corner7));
    }

    // A model that could not be read keeps its empty box: no mark.
    SelectionBox untouched{};
    EXPECT_FALSE(selectionBox(VECTOR(kEmptyBoxCorner, kEmptyBoxCorner, kEmptyBoxCorner),
                              VECTOR(-kEmptyBoxCorner, -kEmptyBoxCorner, -kEmptyBoxCorner), TRANSFORM(),
                              untouched));
    EXPECT_TRUE(near(untouched[7], VECTOR(), 0.0f));

    // The twelve edges: every pair of corners that differ in one coordinate, once.
    std::set<std::pair<int, int>> edges;
    for (const auto& e : kSelectionEdges) {
        EXPECT_EQ(std::popcount(static_cast<unsigned>(e[0] ^ e[1])), 1) << e[0] << "-" << e[1];
        edges.insert({std::min(e[0], e[1]), std::max(e[0], e[1])});
    }
    EXPECT_EQ(edges.size(), 12u);
}

TEST(SceneLights, FillLightsTheFacesTheKeyLightLeavesDarkAndSparesTheLitOnes) {
    std::vector<Light> lights = sceneLights();
    ASSERT_EQ(lights.size(), 2u);
    const Light& key = lights[0];
    const Light& fill = lights[1];
    // The key light keeps its values.
    EXPECT_EQ(key.type, kDirectionalLight);
    EXPECT_FLOAT_EQ(key.ambient[2], 0.3f);
    EXPECT_FLOAT_EQ(key.diffuse[2], 0.5f);
    EXPECT_EQ(fill.type, kDirectionalLight);
    // No ambient or highlight: it adds nothing to the faces it does not face. Dimmer than the key.
    float fillSum = 0.0f;
    float keySum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fill.ambient[i], 0.0f);
        EXPECT_EQ(fill.specular[i], 0.0f);
        EXPECT_GT(fill.diffuse[i], 0.0f);
        fillSum += fill.diffuse[i];
        keySum += key.diffuse[i];
    }
    EXPECT_LT(fillSum, 0.75f * keySum);

    // Directional lights shine along their local +z; a face n gets n . (towards the light).
    const VECTOR toKey = toWorldDirection(key.transform, VECTOR(0, 0, 1)) * -1.0f;
    const VECTOR toFill = toWorldDirection(fill.transform, VECTOR(0, 0, 1)) * -1.0f;
    struct Case {
        const char* name;
        VECTOR normal;
        bool lit;     // by the key light
        bool filled;  // by the fill light
    };
    const float r = 1.0f / std::sqrt(3.0f);
    const Case cases[] = {
        {"top face: key only", {0, 0, 1}, true, false},
        {"faces towards the key: key only", {1, 0, 0}, true, false},
        {"a gentle slope away from the key: key only", normalise(VECTOR(-0.2f, -0.2f, 1)), true, false},
        {"a slope the key light grazes: fill only", normalise(VECTOR(-1, -1, 2)), false, true},
        {"faces away from the key: fill only", {-1, 0, 0}, false, true},
        {"straight away from the key: fill only", {-r, -r, -r}, false, true},
        {"bottom face: fill only", {0, 0, -1}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dot(c.normal, toKey) > 1e-6f, c.lit);
        EXPECT_EQ(dot(c.normal, toFill) > 1e-6f, c.filled);
    }
}
