// A running world takes nothing from the heap: once a scene is built, its frames (solve,
// both broad phases, both narrow phases, commit and reclaim) draw every pair, tester and
// constraint from the pools and reuse their scratch storage. The pools build their elements
// in blocks as a scene first needs them, so a frame that needs more than any frame before may
// build one; every other frame takes nothing. Counted by the test program's replacement of the
// global allocation functions (CountingAllocator).
#include <gtest/gtest.h>

#include <algorithm>

#include "CollisionScene.h"
#include "CountingAllocator.h"
#include "geometry/ResourceRegistry.h"

namespace {

/// The import transform of the scenes: exchanges x and y.
constexpr float kExchangeXY[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
/// Frames before counting starts: the first contacts and the scratch lists' first use.
constexpr int kWarmUpFrames = 30;
/// Frames counted: long enough for the high box to land among the others.
constexpr int kCountedFrames = 300;
/// Counted frames in which a pool may build a block: the landing may need a few more.
constexpr int kMostGrowingFrames = 4;

/// Models of the moving objects and where they start, over the demo's terrain: a stack, a
/// sphere and a cone on flat ground, chain segments and a cylinder falling, and a box falling
/// from high up that lands while the frames are counted.
struct Placement {
    const char* path;
    VECTOR centre;
};
const Placement kPlacements[] = {
    {"assets\\box.3ds", {-2.0f, 15.0f, 1.0f}},      {"assets\\box.3ds", {-2.0f, 15.0f, 3.0f}},
    {"assets\\box.3ds", {-2.0f, 15.0f, 5.0f}},      {"assets\\sphere.3ds", {7.0f, -6.0f, 5.0f}},
    {"assets\\cone3.3ds", {11.5f, 4.2f, 2.5f}},     {"assets\\segment.3ds", {-6.0f, -3.0f, 8.0f}},
    {"assets\\segment.3ds", {-6.0f, -3.0f, 11.5f}}, {"assets\\cylinder.3ds", {-15.0f, 15.0f, 13.0f}},
    {"assets\\box.3ds", {-1.5f, 15.2f, 40.0f}},
};

/// An object loaded from the assets as the scenes load it.
WorldObject& loadObject(scene::Scene& s, ResourceRegistry& registry, const char* path, bool dynamic) {
    s.objects.push_back(std::make_unique<WorldObject>());
    WorldObject& o = *s.objects.back();
    o.name = path;
    EXPECT_TRUE(o.load(registry, kExchangeXY)) << path;
    o.buildShape(dynamic);
    return o;
}

TEST(Allocation, RunningFramesTakeNothingFromTheHeap) {
    CollisionPools pools;
    scene::Scene s(pools);
    ResourceRegistry registry;
    testing::internal::CaptureStdout();
    WorldObject& terrain = loadObject(s, registry, "assets\\terrain.3ds", false);
    terrain.isStatic = true;
    s.attachBody(terrain, TRANSFORM(), scene::kTerrainMass).fixed = true;
    s.physics->setStaticObject(&terrain);
    for (const Placement& p : kPlacements) {
        WorldObject& o = loadObject(s, registry, p.path, true);
        TRANSFORM t;
        t.position = p.centre;
        s.attachBody(o, t, 1.0f);
        s.physics->addMovingObject(&o);
    }
    testing::internal::GetCapturedStdout();

    const auto builtElements = [&pools] {
        return pools.contacts.built() + pools.convexTesters.built() + pools.frictions.built() +
               pools.pairs.built() + pools.staticTesters.built();
    };
    s.run(kWarmUpFrames);
    long allocations = 0;  // taken by the counted frames that built no pool element
    int growingFrames = 0;
    int peakConstraints = 0;
    int peakPairs = 0;
    for (int i = 0; i < kCountedFrames; ++i) {
        // Every third frame runs paused, as a paused scene and single steps do.
        const bool paused = i % 3 == 2;
        const long before = heapAllocations();
        const int builtBefore = builtElements();
        s.run(1, paused);
        if (builtElements() != builtBefore) {
            ++growingFrames;
        } else {
            allocations += heapAllocations() - before;
        }
        peakConstraints = std::max(peakConstraints, s.physics->world.constraintCount);
        peakPairs = std::max(peakPairs, s.physics->pairCount());
    }
    EXPECT_EQ(allocations, 0);
    // Each block is as large as all before it: a pool grows a few times in a scene's life.
    EXPECT_LE(growingFrames, kMostGrowingFrames);
    // The frames did work: contacts and pairs of both managers.
    EXPECT_GT(peakConstraints, 0);
    EXPECT_GT(peakPairs, static_cast<int>(std::size(kPlacements)));
    // The high box came down among the others.
    EXPECT_LT(s.physics->objects.back()->body->transform.position.z, 20.0f);
}

}  // namespace
