// The demo scene running headless, the two narrow-phase queries on its settled box stack, and
// a world step of 64 boxes resting in towers.
#include <benchmark/benchmark.h>

#include <set>

#include "app/PhysicsDemoApp.h"
#include "app/PileApp.h"
#include "bench/BenchScene.h"
#include "collision/CollisionPair.h"
#include "collision/ConvexPolyhedronColTester.h"
#include "collision/StaticColTester.h"
#include "geometry/WorldObject.h"

namespace {

/// Frames the demo runs before it is timed: the drop onto the terrain is over.
constexpr int kSettleFrames = 120;
/// Frames timed in the demo benchmark (10 s).
constexpr int kTimedFrames = 600;
/// Queries timed per query benchmark.
constexpr int kQueryIterations = 200000;
/// Boxes of the resting world and the steps that let them settle first.
constexpr int kRestingBoxes = 64;
constexpr int kRestingSettleSteps = 600;
constexpr int kRestingTimedSteps = 300;

/// The moving pair of a and b in either order, or null.
CollisionPair* movingPair(PhysicsWorld& physics, const WorldObject* a, const WorldObject* b) {
    for (CollisionPair* p = physics.movingManager.pairs; p != nullptr; p = p->nextInManager) {
        if ((p->objectA == a && p->objectB == b) || (p->objectA == b && p->objectB == a)) {
            return p;
        }
    }
    return nullptr;
}

CollisionPair* staticPair(PhysicsWorld& physics, const WorldObject* moving) {
    for (CollisionPair* p = physics.staticManager.pairs; p != nullptr; p = p->nextInManager) {
        if (p->objectB == moving) {
            return p;
        }
    }
    return nullptr;
}

/// Mean ms per step of each phase of the world step since the last resetTimings.
void reportPhases(benchmark::State& state, const PhysicsWorld& physics) {
    const double n = physics.timedSteps > 0 ? physics.timedSteps : 1;
    state.counters["world_ms"] =
        (physics.solveMs + physics.broadPhaseMs + physics.narrowPhaseMs + physics.commitMs) / n;
    state.counters["solve_ms"] = physics.solveMs / n;
    state.counters["broad_ms"] = physics.broadPhaseMs / n;
    state.counters["narrow_ms"] = physics.narrowPhaseMs / n;
    state.counters["commit_ms"] = physics.commitMs / n;
    state.counters["constraints"] = physics.world.constraintCount;
    state.counters["pairs"] = physics.pairCount();
}

void BM_DemoFrame(benchmark::State& state) {
    RunningApp<PhysicsDemoApp> demo;
    demo.run(kSettleFrames);
    demo.app->physics.resetTimings();
    for (auto _ : state) {
        demo.app->update(kBenchDt);
    }
    reportPhases(state, demo.app->physics);
}
BENCHMARK(BM_DemoFrame)->Iterations(kTimedFrames)->Unit(benchmark::kMillisecond);

// The settled pair of the two lowest boxes of the stack resumes its search as in a frame:
// new pose stamps empty the world-space caches, and the features found last time are kept.
void BM_ResumedTesterQuery(benchmark::State& state) {
    RunningApp<PhysicsDemoApp> demo;
    demo.run(kSettleFrames);
    PhysicsWorld& physics = demo.app->physics;
    // The stack's lowest box and the one on it.
    WorldObject* a = demo.app->parts.stack[0];
    WorldObject* b = demo.app->parts.stack[1];
    CollisionPair* pair = movingPair(physics, a, b);
    if (pair == nullptr || pair->convexTester == nullptr) {
        state.SkipWithError("the stack's lowest boxes are not paired");
        return;
    }
    ConvexPolyhedronColTester& tester = *pair->convexTester;
    int done = 0;
    for (auto _ : state) {
        // The same poses again, as new ones: the tester starts from its features, not its caches.
        a->shape.setPose(a->shape.pose());
        b->shape.setPose(b->shape.pose());
        done += tester.findClosestFeatures(PolyhedronCollisionManager::kMaxSearchSteps) ==
                ConvexPolyhedronColTester::Done;
    }
    state.counters["done_share"] = static_cast<double>(done) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ResumedTesterQuery)->Iterations(kQueryIterations);

// The lowest box of the settled stack against the terrain: octree walk, faces and edges.
void BM_StaticTest(benchmark::State& state) {
    RunningApp<PhysicsDemoApp> demo;
    demo.run(kSettleFrames);
    PhysicsWorld& physics = demo.app->physics;
    WorldObject* box = demo.app->parts.stack[0];
    CollisionPair* pair = staticPair(physics, box);
    if (pair == nullptr || pair->staticTester == nullptr) {
        state.SkipWithError("the lowest box has no terrain pair");
        return;
    }
    StaticColTester& tester = *pair->staticTester;
    int vertexTests = 0;
    int found = 0;
    for (auto _ : state) {
        VECTOR pointA;
        VECTOR normalA;
        VECTOR pointB;
        VECTOR normalB;
        found += tester.test(box->aabbMin, box->aabbMax, vertexTests, pointA, normalA, pointB, normalB);
        benchmark::DoNotOptimize(pointB);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["found_share"] = found / n;
    state.counters["vertex_tests"] = vertexTests / n;
    state.counters["faces"] = static_cast<double>(tester.faceList.size());
    std::set<int> distinct(tester.faceList.begin(), tester.faceList.end());
    state.counters["distinct_faces"] = static_cast<double>(distinct.size());
}
BENCHMARK(BM_StaticTest)->Iterations(kQueryIterations);

// 64 boxes standing in 16 towers of four on the flat ground, settled, one world step each.
void BM_RestingBoxes64(benchmark::State& state) {
    RunningApp<PileApp> pile(kRestingBoxes);
    pile.run(kRestingSettleSteps);
    pile.app->physics.resetTimings();
    for (auto _ : state) {
        pile.app->update(kBenchDt);
    }
    reportPhases(state, pile.app->physics);
}
BENCHMARK(BM_RestingBoxes64)->Iterations(kRestingTimedSteps)->Unit(benchmark::kMillisecond);

}  // namespace
