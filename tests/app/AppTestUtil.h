// Helpers of the application tests: headless applications built on their own pools, with the
// geometry clean-up's console report kept out of the test log.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "collision/CollisionPools.h"

/// Sends standard output to /dev/null while it lives.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        std::FILE* devNull = std::fopen("/dev/null", "w");
        if (devNull != nullptr) {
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
            app->afterUpdate(dt);
        }
    }
    App* operator->() { return app.get(); }

    std::unique_ptr<CollisionPools> pools;  // built first, outlive the application
    std::unique_ptr<App> app;
};
