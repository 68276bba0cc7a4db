// ShellFrameSteps: the frame loop's view of a ZQSimApp. It pumps the window's events (none
// headless), types the scripted keys of --keys, writes the trace of --trace after every pass
// and measures the time spent drawing and presenting for the state document.
#pragma once

#include <functional>
#include <vector>

#include "app/CommandLine.h"
#include "app/FrameLoop.h"

class InputHandler;
class StateTrace;
class Window;
class ZQSimApp;

class ShellFrameSteps final : public FrameSteps {
  public:
    /// keys are typed at their passes (in the order given within a pass); trace, when given
    /// and open, receives every pass. Both must outlive the steps.
    explicit ShellFrameSteps(ZQSimApp& app, const std::vector<ScriptedKey>& keys = {},
                             StateTrace* trace = nullptr)
        : app(&app), keys(keys), trace(trace) {}

    /// From the next pass on, the steps drive app (a new scene that took over the window).
    void setApp(ZQSimApp& next) { app = &next; }

    bool wantsQuit() override;
    void pollEvents() override;
    void update(float dt) override;
    void afterUpdate() override;
    void draw() override;
    void present() override;
    /// The application's slow motion (keys [ and ]).
    TimeScale timeScale() override;

    double drawMs = 0.0;                  // total time in draw and present (ms)
    int passesRun = 0;                    // passes that ran update, counted like the frame loop's framesRun
    std::function<void()> betweenPasses;  // called before each pass's events; may call setApp

  private:
    ZQSimApp* app;
    std::vector<ScriptedKey> keys;
    StateTrace* trace;
};

/// Types key into the window exactly as the window system delivers the key pressed in it: the
/// key event, then the character of a printable key, then the release.
void typeKey(Window& window, const ScriptedKey& key);
/// Types key without a window: what the window would hand the input handler for it.
void typeKey(InputHandler& input, const ScriptedKey& key);
