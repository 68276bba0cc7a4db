// ShellFrameSteps: the frame loop's view of a ZQSimApp. It pumps the window's events (none
// headless) and measures the time spent drawing and presenting for the state document.
#pragma once

#include "app/FrameLoop.h"

class ZQSimApp;

class ShellFrameSteps final : public FrameSteps {
public:
    explicit ShellFrameSteps(ZQSimApp& app) : app(app) {}

    bool wantsQuit() override;
    void pollEvents() override;
    void update(float dt) override;
    void afterUpdate(float dt) override;
    void draw(float dt) override;
    void present(float dt) override;

    double drawMs = 0.0;  // total time in draw and present (ms)

private:
    ZQSimApp& app;
};
