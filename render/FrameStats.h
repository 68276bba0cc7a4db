// The figures of the corner panel: frames per second and the world step's milliseconds per
// frame, averaged over windows of half a second so that they stay put long enough to be read,
// and the line that shows them with the simulated time.
#pragma once

#include <cstddef>

/// Length of the window over which the figures are averaged (s).
inline constexpr double kFigureWindowSeconds = 0.5;

struct FrameFigures {
    bool valid = false;   // a frame has been counted
    double fps = 0.0;     // frames per second of wall time
    double stepMs = 0.0;  // world step time per frame (ms)
};

class FrameStats {
  public:
    /// Counts one frame that took wallSeconds of wall time, stepMs of them in the world step.
    /// A frame without duration (a clock that did not move) is counted in the next one's time.
    void addFrame(double wallSeconds, double stepMs);
    /// The means over the last window that has closed; before the first one closes, over the
    /// frames counted so far, so that the figures show from the first frames on.
    FrameFigures figures() const;

  private:
    double windowSeconds = 0.0;  // wall time of the open window
    double windowStepMs = 0.0;   // step time of the open window
    int windowFrames = 0;        // frames of the open window
    FrameFigures closed;         // the last closed window's means
};

/// Writes the figures line, e.g. " 59.8 fps | step  1.23 ms | sim 12.35 s", with "paused"
/// after the simulated time while paused, and dashes in place of figures not yet measured.
/// The fast-changing figures keep their width, so that the line does not jitter.
void formatFigures(char* out, size_t size, const FrameFigures& figures, double simSeconds, bool paused);
