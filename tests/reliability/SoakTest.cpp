// The long runs (label soak: the test script leaves them out).
//
// The demo soak is the run `arx-demo --headless --run --frames 100000` made in this process,
// with the same application, the same frame step of 1/60 s and the same update calls, so that
// the counts the state document does not carry can be followed every frame: the largest
// number of live constraints and of tested pairs, and the largest use of each pool. At the end
// every body is finite and every moving body is above the terrain's lowest point less 1 m.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/PhysicsDemoApp.h"
#include "collision/CollisionPools.h"
#include "core/RigidBody.h"
#include "core/World.h"
#include "core/WorldObject.h"

namespace {

/// Frames of the demo soak and its frame step (s).
constexpr int kSoakFrames = 100000;
constexpr float kFrameDt = 1.0f / 60.0f;
/// How far below the terrain's lowest point a moving body may end (m).
constexpr float kBelowTerrainAllowance = 1.0f;

/// Sends standard output (the shape builds' console report) to /dev/null while it lives.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        if (std::FILE* devNull = std::fopen("/dev/null", "w")) {
            dup2(fileno(devNull), STDOUT_FILENO);
            std::fclose(devNull);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved = -1;
};

bool finite(const VECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finiteState(const RigidBody& b) {
    const QUAT& q = b.transform.orientation;
    return finite(b.transform.position) && finite(b.linearVelocity) && finite(b.angularVelocity) &&
           std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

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
    {
        QuietStdout quiet;
        for (int frame = 0; frame < kSoakFrames; ++frame) {
            app->update(kFrameDt);
            app->afterUpdate(kFrameDt);
            maxConstraints = std::max(maxConstraints, app->world().constraintCount);
            maxPairs = std::max(maxPairs, app->physics.pairCount());
            track(peaks[0], pools->contacts);
            track(peaks[1], pools->frictions);
            track(peaks[2], pools->pairs);
            track(peaks[3], pools->convexTesters);
            track(peaks[4], pools->staticTesters);
        }
    }
    EXPECT_EQ(app->frame, kSoakFrames);

    // The terrain's lowest point: its shape is in world coordinates (the terrain sits at the
    // identity pose).
    float terrainLowest = INFINITY;
    for (const PolyVertex& v : app->staticObject()->shape.vertices) {
        terrainLowest = std::min(terrainLowest, v.position.z);
    }
    float lowest = INFINITY;
    const World& world = app->world();
    for (int i = 0; i < world.bodyCount; ++i) {
        const RigidBody& b = *world.bodies[i];
        EXPECT_TRUE(finiteState(b)) << "body " << i;
    }
    for (const WorldObject* o : app->objects()) {
        ASSERT_NE(o->body, nullptr);
        float z = o->body->transform.position.z;
        lowest = std::min(lowest, z);
        EXPECT_GT(z, terrainLowest - kBelowTerrainAllowance) << o->name << " at " << o->body->transform.position.x
                                                            << ", " << o->body->transform.position.y;
    }
    EXPECT_LE(maxConstraints, World::kMaxConstraints);

    std::printf("demo soak, %d frames: max constraints %d, max pairs %d, terrain lowest z %.3f, lowest moving "
                "body z %.3f\n",
                kSoakFrames, maxConstraints, maxPairs, terrainLowest, lowest);
    for (const PoolPeak& p : peaks) {
        std::printf("  pool %-14s peak %5d of %5d%s\n", p.name, p.peak, p.capacity,
                    p.peak >= p.capacity ? " (exhausted)" : "");
    }
}

}  // namespace
