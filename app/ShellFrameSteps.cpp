#include "app/ShellFrameSteps.h"

#include <chrono>

#include "app/ZQSimApp.h"
#include "render/Renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

double elapsedMs(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

bool ShellFrameSteps::wantsQuit() {
    return app.wantsQuit();
}

void ShellFrameSteps::pollEvents() {
    if (!app.headless && app.renderer != nullptr) {
        app.renderer->pollEvents();
    }
}

void ShellFrameSteps::update(float dt) {
    app.update(dt);
}

void ShellFrameSteps::afterUpdate(float dt) {
    app.afterUpdate(dt);
}

void ShellFrameSteps::draw(float dt) {
    Clock::time_point start = Clock::now();
    app.draw(dt);
    drawMs += elapsedMs(start);
}

void ShellFrameSteps::present(float dt) {
    Clock::time_point start = Clock::now();
    app.present(dt);
    drawMs += elapsedMs(start);
}
