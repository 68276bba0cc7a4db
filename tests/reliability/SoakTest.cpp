// The long runs (label soak: the test script leaves them out).
//
// The demo soak is the run `arx-demo --headless --run --frames 100000` made in this process,
// with the same application, the same frame step of 1/60 s and the same update calls, so that
// the counts the state document does not carry can be followed every frame: the largest
// number of live constraints and of tested pairs, and the largest use of each pool. At the end
// every body is finite.
//
// No body may fall through the terrain: every second, each moving body over the terrain is at
// most 1 m below its surface. A body may leave over the terrain's edge, though: the car's drive
// grows by 1 N every second until the car climbs a bank and flies off, throwing what it
// meets; once a body falls 20 m below the terrain's lowest point the scene resets itself, so
// the soak goes through many resets. Bodies seen off the terrain are reported with the frame
// they left, not counted as faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QuietStdout.h"
#include "TerrainHeightMap.h"
#include "TestUtil.h"
#include "app/PhysicsDemoApp.h"
#include "collision/CollisionPools.h"
#include "core/RigidBody.h"
#include "core/World.h"
#include "geometry/WorldObject.h"

namespace {

/// Frames of the demo soak and its frame step (s).
constexpr int kSoakFrames = 100000;
constexpr float kFrameDt = 1.0f / 60.0f;
/// How far below the terrain's surface a moving body over it may be (m).
constexpr float kBelowTerrainAllowance = 1.0f;
/// Frames between two checks of the bodies against the terrain: one second.
constexpr int kTerrainCheckFrames = 60;

/// Largest use of one pool over the run.
struct PoolPeak {
    const char* name;
    int peak = 0;
    int capacity = 0;
};

template <typename Pool>
void track(PoolPeak& p, const Pool& pool) {
    p.peak = std::max(p.peak, pool.inUse());
    p.capacity = pool.getCapacity();
}

TEST(Soak, DemoRunsAHundredThousandFramesWithBoundedCountsAndFiniteBodies) {
    auto pools = std::make_unique<CollisionPools>();
    auto app = std::make_unique<PhysicsDemoApp>(*pools, true);
    {
        QuietStdout quiet;
        app->start();
    }
    app->onChar(' ');
    ASSERT_FALSE(app->paused);
    ASSERT_NE(app->staticObject(), nullptr);

    int maxConstraints = 0;
    int maxPairs = 0;
    PoolPeak peaks[] = {{"contacts"}, {"frictions"}, {"pairs"}, {"convex testers"}, {"static testers"}};
    const TerrainHeightMap terrain(app->staticObject()->shape);
    const std::vector<WorldObject*>& objects = app->objects();
    std::vector<int> leftAtFrame(objects.size(), -1);  // frame each body was first seen off the terrain
    std::vector<float> driveWhenLeft(objects.size(), 0.0f);
    std::string fellThrough;  // the first body found below the terrain's surface
    {
        QuietStdout quiet;
        for (int frame = 1; frame <= kSoakFrames; ++frame) {
            app->update(kFrameDt);
            maxConstraints = std::max(maxConstraints, app->world().constraintCount);
            maxPairs = std::max(maxPairs, app->physics.pairCount());
            track(peaks[0], pools->contacts);
            track(peaks[1], pools->frictions);
            track(peaks[2], pools->pairs);
            track(peaks[3], pools->convexTesters);
            track(peaks[4], pools->staticTesters);
            if (frame % kTerrainCheckFrames != 0) {
                continue;
            }
            for (size_t i = 0; i < objects.size(); ++i) {
                if (leftAtFrame[i] >= 0) {
                    continue;
                }
                const VECTOR& p = objects[i]->body->transform.position;
                float ground = 0.0f;
                if (!terrain.heightAt(p.x, p.y, ground)) {
                    leftAtFrame[i] = frame;
                    driveWhenLeft[i] = app->driveForce;
                } else if (p.z < ground - kBelowTerrainAllowance && fellThrough.empty()) {
                    fellThrough = objects[i]->name + " at frame " + std::to_string(frame) + ", " +
                                  std::to_string(ground - p.z) + " m below the surface at (" +
                                  std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
                }
            }
        }
    }
    EXPECT_EQ(app->frame, kSoakFrames);
    EXPECT_TRUE(fellThrough.empty()) << fellThrough;

    const World& world = app->world();
    for (int i = 0; i < world.bodyCount; ++i) {
        const RigidBody& b = *world.bodies[i];
        EXPECT_TRUE(finiteState(b)) << "body " << i;
    }
    EXPECT_LE(maxConstraints, World::kMaxConstraints);

    std::printf("demo soak, %d frames: max constraints %d, max pairs %d\n", kSoakFrames, maxConstraints,
                maxPairs);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (leftAtFrame[i] >= 0) {
            std::printf("  %s #%zu left the terrain by frame %d (drive force %.0f N)\n",
                        objects[i]->name.c_str(), i, leftAtFrame[i], driveWhenLeft[i]);
        }
    }
    for (const PoolPeak& p : peaks) {
        std::printf("  pool %-14s peak %5d of %5d%s\n", p.name, p.peak, p.capacity,
                    p.peak >= p.capacity ? " (exhausted)" : "");
    }
}

}  // namespace
