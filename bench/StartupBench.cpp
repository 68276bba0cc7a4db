// Start-up: every asset loaded through lib3ds with its textures, each moving shape cleaned,
// made convex and shrunk, the terrain's shape built, and the octree over the terrain.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/ZQSimApp.h"
#include "bench/BenchScene.h"
#include "collision/CollisionPools.h"
#include "collision/StaticCollisionManager.h"
#include "geometry/ResourceRegistry.h"
#include "geometry/WorldObject.h"

namespace {

/// The terrain, the one static model.
constexpr const char* kTerrain = "assets\\terrain.3ds";
/// Every moving model of the scenes.
constexpr const char* kMovingModels[] = {
    "assets\\wheel.3ds",   "assets\\car.3ds",      "assets\\box.3ds",   "assets\\domino.3ds",
    "assets\\sphere.3ds",  "assets\\wedge.3ds",    "assets\\plank.3ds", "assets\\cone3.3ds",
    "assets\\segment.3ds", "assets\\cylinder.3ds", "assets\\top.3ds",   "assets\\test1.3ds",
};
/// Start-ups timed.
constexpr int kStartups = 20;

void BM_Startup(benchmark::State& state) {
    // The octree is built by the static manager, which needs pools; the smallest will do.
    CollisionPools pools(1, 1, 1, 1, 1);
    double loadMs = 0.0;
    double shapeMs = 0.0;
    double octreeMs = 0.0;
    for (auto _ : state) {
        ResourceRegistry registry;
        std::vector<std::unique_ptr<WorldObject>> objects;
        auto add = [&](const char* path, bool dynamic) {
            auto& o = objects.emplace_back(std::make_unique<WorldObject>());
            o->name = path;
            BenchClock::time_point t0 = BenchClock::now();
            o->load(registry, ZQSimApp::kExchangeXY);
            BenchClock::time_point t1 = BenchClock::now();
            o->buildShape(dynamic);
            BenchClock::time_point t2 = BenchClock::now();
            loadMs += elapsedMs(t0, t1);
            shapeMs += elapsedMs(t1, t2);
            return o.get();
        };
        WorldObject* terrain = add(kTerrain, false);
        terrain->isStatic = true;
        for (const char* path : kMovingModels) {
            add(path, true);
        }
        StaticCollisionManager manager(pools);
        BenchClock::time_point t0 = BenchClock::now();
        manager.setStaticObject(terrain);
        octreeMs += elapsedMs(t0, BenchClock::now());
        benchmark::DoNotOptimize(manager.octreeRoot.get());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadMs / n;
    state.counters["shapes_ms"] = shapeMs / n;
    state.counters["octree_ms"] = octreeMs / n;
}
BENCHMARK(BM_Startup)->Iterations(kStartups)->Unit(benchmark::kMillisecond);

}  // namespace
