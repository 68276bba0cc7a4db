// The frame loop: every pass handles the window's pending messages, then measures the time
// since the previous pass, clamps it to [kMinFrameDt, kMaxFrameDt], applies the program's
// time scale and asks the program to update with it, then to afterUpdate, draw and present. A slow
// frame therefore slows simulated time down instead of taking a larger step.
#pragma once

#include <csignal>

#include "app/TimeScale.h"

class FrameClock;

/// What one pass of the frame loop asks of the program.
class FrameSteps {
  public:
    virtual bool wantsQuit() = 0;
    /// Handles the window's pending messages (nothing without a window).
    virtual void pollEvents() = 0;
    virtual void update(float dt) = 0;
    /// After the update, before any drawing: where a pass records the committed state.
    virtual void afterUpdate() = 0;
    virtual void draw() = 0;
    virtual void present() = 0;
    /// The slow motion of the coming pass, read after its events: a key typed in this pass
    /// already slows it.
    virtual TimeScale timeScale() { return {}; }

  protected:
    ~FrameSteps() = default;
};

struct FrameLoopSettings {
    int frameLimit = -1;     // passes that ran update before the loop ends; -1 none
    bool fixedDt = false;    // every pass advances by `dt` instead of the measured time
    float dt = 0.0f;         // fixed step (s), clamped and scaled like a measured one
    bool drawFrames = true;  // call draw and present (false headless: no GL at all)
};

class FrameLoop {
  public:
    /// stopFlag, when given, ends the loop after the current pass once it is non-zero (set
    /// by the SIGINT and SIGTERM handlers).
    FrameLoop(FrameSteps& steps, FrameClock& clock, const FrameLoopSettings& settings,
              const volatile std::sig_atomic_t* stopFlag = nullptr);

    /// Runs passes until the program wants to quit, the stop flag is raised or the frame
    /// limit is reached; the test is made before the first pass and after each one.
    void run();

    int framesRun = 0;  // passes that ran update

  private:
    bool shouldStop();

    FrameSteps& steps;
    FrameClock& clock;
    FrameLoopSettings settings;
    const volatile std::sig_atomic_t* stopFlag;
};
