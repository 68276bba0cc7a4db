// Helpers shared by the benchmarks: a started headless application on pools of its own, and
// the millisecond clock the per-step figures are measured with.
#pragma once

#include <chrono>
#include <memory>
#include <utility>

#include "collision/CollisionPools.h"

/// Step of every benchmark scene (s).
inline constexpr float kBenchDt = 1.0f / 60.0f;

using BenchClock = std::chrono::steady_clock;

inline double elapsedMs(BenchClock::time_point from, BenchClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

/// A headless application of type App on its own pools: scene built, simulation running.
template <typename App>
struct RunningApp {
    template <typename... Args>
    explicit RunningApp(Args&&... args) : pools(std::make_unique<CollisionPools>()) {
        app = std::make_unique<App>(*pools, true, std::forward<Args>(args)...);
        app->start();
        app->paused = false;
    }
    /// Runs n frames of kBenchDt.
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            app->update(kBenchDt);
        }
    }

    std::unique_ptr<CollisionPools> pools;  // built first, outlive the application
    std::unique_ptr<App> app;
};
