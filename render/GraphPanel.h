// GraphPanel: live graphs of the world step for people studying the engine. It keeps the last
// kGraphFrames committed steps and draws them, newest on the right, in a panel on the right
// side of the window between the corner figures and the status panel: the step's milliseconds
// per phase (solve, broad phase, narrow phase, commit) stacked, the solver passes, the kinetic
// energy of the moving bodies and the deepest contact penetration. Each graph scales itself to
// the largest value it holds, rounded up to 1, 2 or 5 times a power of ten.
//
// Recording copies one small record into a fixed ring; drawing goes through the Renderer's panel
// primitives from a fixed scratch array: neither allocates.
#pragma once

#include "render/OverlayLayout.h"
#include "render/SampleRing.h"

class Renderer;

/// Steps the graphs hold: one pixel column each.
inline constexpr int kGraphFrames = 300;
/// Graphs of the panel, top to bottom: step time, solver passes, kinetic energy, penetration.
inline constexpr int kGraphCount = 4;
/// Phases of the stacked step-time graph.
inline constexpr int kGraphPhaseCount = 4;

/// One committed step as the graphs plot it.
struct StepSample {
    float phaseMs[kGraphPhaseCount] = {};  // solve, broad phase, narrow phase, commit (ms)
    float solverPasses = 0.0f;             // passes the solver ran
    float kineticEnergy = 0.0f;            // of the bodies that are not fixed (J)
    float penetration = 0.0f;              // deepest contact penetration (m)
};

struct GraphPanelLayout {
    bool visible;                     // the window has room for the panel
    PixelRect panel;                  // the panel's background
    PixelRect plots[kGraphCount];     // each graph's plot area, kGraphFrames pixels wide
    int titleBaselines[kGraphCount];  // baseline of each graph's title line (px)
    int legendBaseline;               // baseline of the step graph's phase names (px)
};

/// Where the panel and its graphs go in a window width x height pixels: against the right edge,
/// below the corner panel and above the status panel. The plots share the height left by the text
/// lines, up to a limit; a window too small for plots of a readable height shows no panel.
GraphPanelLayout graphPanelLayout(int width, int height);

/// Top of a graph's scale: the smallest 1, 2 or 5 times a power of ten at or above v, and at least
/// floor (> 0).
float graphScaleTop(float v, float floor);

/// Vertical position of value in plot, whose bottom edge is 0 and top edge scaleTop; values
/// outside are held at the edges (px).
float plotY(float value, float scaleTop, const PixelRect& plot);

class GraphPanel {
  public:
    void record(const StepSample& sample) { samples.push(sample); }
    void clear() { samples.clear(); }
    const SampleRing<StepSample, kGraphFrames>& history() const { return samples; }
    /// The panel over whatever is drawn; nothing without a window or without room.
    void draw(Renderer& r);

  private:
    /// The stacked phases of the step time, one colour per phase.
    void drawStepGraph(Renderer& r, const GraphPanelLayout& l);
    /// One of the other graphs (1 to kGraphCount - 1): a single series with its title.
    void drawSeries(Renderer& r, const GraphPanelLayout& l, int graph);

    SampleRing<StepSample, kGraphFrames> samples;
    PanelPoint ends[2 * kGraphFrames] = {};  // segment ends of one colour, built per draw
};
