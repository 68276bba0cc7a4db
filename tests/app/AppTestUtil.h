// Helpers of the application tests: headless applications built on their own pools, with the
// geometry clean-up's console report kept out of the test log.
#pragma once

#include <memory>

#include "QuietStdout.h"
#include "collision/CollisionPools.h"

/// A headless application of type App on pools of its own, started (scene built).
template <typename App>
struct HeadlessApp {
    template <typename... Args>
    explicit HeadlessApp(Args&&... args) : pools(std::make_unique<CollisionPools>()) {
        app = std::make_unique<App>(*pools, true, std::forward<Args>(args)...);
        QuietStdout quiet;
        app->start();
    }
    /// Runs n updates of dt seconds (the loop's passes, without drawing).
    void run(int n, float dt = 1.0f / 60.0f) {
        QuietStdout quiet;
        for (int i = 0; i < n; ++i) {
            app->update(dt);
        }
    }
    App* operator->() { return app.get(); }

    std::unique_ptr<CollisionPools> pools;  // built first, outlive the application
    std::unique_ptr<App> app;
};
