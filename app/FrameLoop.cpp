#include "app/FrameLoop.h"

#include "app/FrameClock.h"

FrameLoop::FrameLoop(FrameSteps& steps, FrameClock& clock, const FrameLoopSettings& settings,
                     const volatile std::sig_atomic_t* stopFlag)
    : steps(steps), clock(clock), settings(settings), stopFlag(stopFlag) {}

bool FrameLoop::shouldStop() {
    if (stopFlag != nullptr && *stopFlag != 0) {
        return true;
    }
    if (settings.frameLimit >= 0 && framesRun >= settings.frameLimit) {
        return true;
    }
    return steps.wantsQuit();
}

void FrameLoop::run() {
    uint32_t last = clock.nowMs();
    while (!shouldStop()) {
        steps.pollEvents();
        // A close request or Esc among the messages ends the loop before another frame.
        if (steps.wantsQuit() || (stopFlag != nullptr && *stopFlag != 0)) {
            break;
        }
        // The unsigned difference makes a wrap of the millisecond counter harmless.
        uint32_t now = clock.nowMs();
        float dt = settings.fixedDt ? clampFrameDtSeconds(settings.dt) : clampFrameDt(now - last);
        dt = steps.timeScale().apply(dt);
        steps.update(dt);
        steps.afterUpdate();
        if (settings.drawFrames) {
            steps.draw();
            steps.present();
        }
        last = now;
        ++framesRun;
    }
}
