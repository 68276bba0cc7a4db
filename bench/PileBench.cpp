// The pile scene in our engine and, when built in, in the peer engine, in the same run so that
// the two are compared under the same load of the machine: N boxes in towers of four on a
// flat ground, 600 steps of 1/60 s, the mean cost per step over all steps and over the
// settled second half, the ratio ours / peer, and whether each pile ended at rest. Ours runs
// with the solver cold (BM_Pile) or warm-started (BM_PileWarm).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/PileApp.h"
#include "bench/BenchScene.h"
#include "bench/PileCheck.h"
#include "collision/WorldMeasures.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"

#ifdef ARX_BENCH_BULLET
#include "bench/BulletPile.h"
#endif

namespace {

/// Steps of one pile run (10 s).
constexpr int kPileSteps = 600;
/// Steps from which the pile counts as settled: the second half.
constexpr int kSettledFrom = 300;
/// A box faster than this has not come to rest (m/s).
constexpr float kRestSpeed = 0.5f;
/// A box centre lower than this has sunk into the ground: its 2 m box would reach 0.1 m
/// below the surface (m).
constexpr float kSunkHeight = 0.9f;

/// Costs and end state of one run of one engine.
struct PileRun {
    double totalMs = 0.0;  // all steps
    double solveMs = 0.0;  // all steps, our world step's phases (PhysicsWorld's timers)
    double broadMs = 0.0;
    double narrowMs = 0.0;
    double commitMs = 0.0;
    double passes = 0.0;     // all steps, our solver's passes
    double settledMs = 0.0;  // steps from kSettledFrom on
    float maxSpeed = 0.0f;   // fastest box at the end (m/s)
    float minHeight = 0.0f;  // lowest box centre at the end (m)
    float depth = 0.0f;      // deepest penetration of a live contact at the end (m; ours only)
};

/// Steps one engine runs before the other takes its turn: both meet the same changes of the
/// machine's load, while each keeps its caches warm for a while.
constexpr int kTurnSteps = 20;
static_assert(kPileSteps % kTurnSteps == 0 && kSettledFrom % kTurnSteps == 0, "turns split the run evenly");

/// Times steps [from, from + count) of step() into run.
template <typename Step>
void timeSteps(PileRun& run, int from, int count, Step step) {
    for (int i = from; i < from + count; ++i) {
        BenchClock::time_point t0 = BenchClock::now();
        step();
        double ms = elapsedMs(t0, BenchClock::now());
        run.totalMs += ms;
        if (i >= kSettledFrom) {
            run.settledMs += ms;
        }
    }
}

/// The end state of our pile.
void endState(const PileApp& app, PileRun& run) {
    run.minHeight = 1e30f;
    for (const WorldObject* box : app.objects()) {
        run.maxSpeed = std::max(run.maxSpeed, length(box->body->linearVelocity));
        run.minHeight = std::min(run.minHeight, box->body->transform.position.z);
    }
    run.depth = deepestPenetration(app.physics.world);
}

/// The pile of state.range(0) boxes, ours with the solver in `mode` at its default pass limit.
void runPile(benchmark::State& state, SolverMode mode) {
    const int n = static_cast<int>(state.range(0));
    PileRun ours;
    PileRun peer;
    int runs = 0;
    for (auto _ : state) {
        RunningApp<PileApp> pile(n);
        const std::string difference = pileSceneDifference(*pile.app);
        if (!difference.empty()) {
            state.SkipWithError(difference.c_str());
            return;
        }
        PileApp& app = *pile.app;
        app.setSolverMode(mode);
        app.physics.resetTimings();
        PileRun o;
#ifdef ARX_BENCH_BULLET
        BulletPile bullet(n);
        PileRun p;
#endif
        for (int from = 0; from < kPileSteps; from += kTurnSteps) {
            timeSteps(o, from, kTurnSteps, [&] { app.update(kBenchDt); });
#ifdef ARX_BENCH_BULLET
            timeSteps(p, from, kTurnSteps, [&] { bullet.step(); });
#endif
        }
        endState(app, o);
        state.SetIterationTime(o.totalMs / 1000.0);
        ours.totalMs += o.totalMs;
        ours.solveMs += app.physics.solveMs;
        ours.broadMs += app.physics.broadPhaseMs;
        ours.narrowMs += app.physics.narrowPhaseMs;
        ours.commitMs += app.physics.commitMs;
        ours.passes += static_cast<double>(app.physics.solverPasses);
        ours.settledMs += o.settledMs;
        ours.maxSpeed = o.maxSpeed;
        ours.minHeight = o.minHeight;
        ours.depth = o.depth;
#ifdef ARX_BENCH_BULLET
        peer.totalMs += p.totalMs;
        peer.settledMs += p.settledMs;
        peer.maxSpeed = bullet.maxSpeed();
        peer.minHeight = bullet.minHeight();
#endif
        ++runs;
    }

    const double steps = static_cast<double>(runs) * kPileSteps;
    const double settledSteps = static_cast<double>(runs) * (kPileSteps - kSettledFrom);
    state.counters["ms"] = ours.totalMs / steps;
    state.counters["settled_ms"] = ours.settledMs / settledSteps;
    state.counters["solve_ms"] = ours.solveMs / steps;
    state.counters["broad_ms"] = ours.broadMs / steps;
    state.counters["narrow_ms"] = ours.narrowMs / steps;
    state.counters["commit_ms"] = ours.commitMs / steps;
    state.counters["passes"] = ours.passes / steps;
    state.counters["max_speed"] = ours.maxSpeed;
    state.counters["min_z"] = ours.minHeight;
    state.counters["depth_mm"] = 1000.0 * ours.depth;
    state.counters["at_rest"] = ours.maxSpeed < kRestSpeed && ours.minHeight > kSunkHeight;
#ifdef ARX_BENCH_BULLET
    state.counters["bullet_ms"] = peer.totalMs / steps;
    state.counters["bullet_settled_ms"] = peer.settledMs / settledSteps;
    state.counters["ratio"] = ours.totalMs / peer.totalMs;
    state.counters["settled_ratio"] = ours.settledMs / peer.settledMs;
    state.counters["bullet_max_speed"] = peer.maxSpeed;
    state.counters["bullet_min_z"] = peer.minHeight;
#endif
}
void BM_Pile(benchmark::State& state) {
    runPile(state, SolverMode::Cold);
}
void BM_PileWarm(benchmark::State& state) {
    runPile(state, SolverMode::Warm);
}

/// The pile sizes and timing both solver modes run with.
void pileCases(benchmark::internal::Benchmark* b) {
    b->ArgName("N")->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)->UseManualTime()->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(BM_Pile)->Apply(pileCases);
BENCHMARK(BM_PileWarm)->Apply(pileCases);

}  // namespace
