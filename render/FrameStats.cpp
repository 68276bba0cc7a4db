/*
 * Sums each frame's wall time and step time into half-second windows, keeps the means of the last
 * closed window, and writes them with the simulated time into one fixed-width line.
 */
#include "render/FrameStats.h"

#include <cstdio>

void FrameStats::addFrame(double wallSeconds, double stepMs) {
    // A negative wall time adds nothing, so that frame's share falls into the next frame's time.
    windowSeconds += wallSeconds > 0.0 ? wallSeconds : 0.0;
    windowStepMs += stepMs;
    ++windowFrames;
    // Example: at 60 fps, the 30th frame of 1/60 s closes the window, giving 30 / 0.5 = 60 fps.
    if (windowSeconds >= kFigureWindowSeconds) {
        closed.valid = true;
        closed.fps = windowFrames / windowSeconds;
        closed.stepMs = windowStepMs / windowFrames;
        windowSeconds = 0.0;
        windowStepMs = 0.0;
        windowFrames = 0;
    }
}

FrameFigures FrameStats::figures() const {
    // With no frames and no closed window, closed is still invalid, so the line shows dashes.
    if (closed.valid || windowFrames == 0) {
        return closed;
    }
    FrameFigures open;
    open.valid = true;
    open.fps = windowSeconds > 0.0 ? windowFrames / windowSeconds : 0.0;
    open.stepMs = windowStepMs / windowFrames;
    return open;
}

void formatFigures(char* out, size_t size, const FrameFigures& figures, double simSeconds, bool paused) {
    const char* state = paused ? "  paused" : "";
    if (!figures.valid) {
        std::snprintf(out, size, "  --- fps | step   --- ms | sim %.2f s%s", simSeconds, state);
        return;
    }
    std::snprintf(out, size, "%5.1f fps | step %5.2f ms | sim %.2f s%s", figures.fps, figures.stepMs,
                  simSeconds, state);
}
