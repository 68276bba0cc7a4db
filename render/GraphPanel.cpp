#include "render/GraphPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "render/Font.h"
#include "render/Renderer.h"

namespace {

/// Gap between the panel's edges and its text and plots (px).
constexpr int kGraphPadding = 12;
/// Gap between the corner panel above and the status panel below and this panel (px).
constexpr int kGraphPanelGap = 8;
/// Height of a text line of the panel (px) and where its baseline sits below the line's top.
constexpr int kGraphLineStep = 22;
constexpr int kGraphTextBaseline = 16;
/// Gap between a title line and its plot, and between a plot and the next graph's title (px).
constexpr int kGraphTitleGap = 2;
constexpr int kGraphGap = 12;
/// Heights a plot may take (px): the panel shows no graphs rather than squeeze them below the
/// smaller one.
constexpr int kMinPlotHeight = 32;
constexpr int kMaxPlotHeight = 120;
/// Text lines of the panel: one title per graph and the step graph's phase names.
constexpr int kGraphTextLines = kGraphCount + 1;

/// Colours: the plots' background, their half-scale line, the scale text.
constexpr float kPlotColor[3] = {0.08f, 0.11f, 0.16f};
constexpr float kGridColor[3] = {0.22f, 0.27f, 0.34f};
constexpr float kScaleTextColor[3] = {0.6f, 0.66f, 0.74f};
/// Colours of the phases solve, broad phase, narrow phase, commit.
constexpr float kPhaseColors[kGraphPhaseCount][3] = {
    {1.0f, 0.55f, 0.2f}, {0.95f, 0.9f, 0.3f}, {0.3f, 0.8f, 1.0f}, {0.9f, 0.45f, 0.95f}};
constexpr const char* kPhaseNames[kGraphPhaseCount] = {"solve", "broad", "narrow", "commit"};

/// A graph of a single series: its title (printf format of the newest value in display units),
/// the unit of its scale, display units per stored unit, the least top of its scale (display
/// units), colour, and bars (one per step) or a line.
struct SeriesStyle {
    const char* title;
    const char* unit;
    float displayPerValue;
    float scaleFloor;
    float color[3];
    bool bars;
    float StepSample::*value;
};

/// Graphs 1 to 3 (graph 0 is the stacked step time). Penetrations are millimetres on screen.
constexpr SeriesStyle kSeries[kGraphCount] = {
    {},
    {"solver passes %.0f", "", 1.0f, 1.0f, {0.3f, 0.62f, 0.3f}, true, &StepSample::solverPasses},
    {"kinetic %.1f J", " J", 1.0f, 1.0f, {1.0f, 0.8f, 0.45f}, false, &StepSample::kineticEnergy},
    {"deepest %.1f mm", " mm", 1000.0f, 1.0f, {1.0f, 0.42f, 0.42f}, false, &StepSample::penetration},
};

float stepMs(const StepSample& s) {
    float sum = 0.0f;
    for (float ms : s.phaseMs) {
        sum += ms;
    }
    return sum;
}

/// Column of sample i of n: the newest in the plot's last pixel column (px, the column's centre).
float sampleX(int i, int n, const PixelRect& plot) {
    return static_cast<float>(plot.right - n + i) + 0.5f;
}

/// Text at client pixel x with its baseline at y, through drawText's half-pixel coordinates.
void panelText(Renderer& r, int x, int baseline, const float* rgb, const char* text) {
    r.setColor(rgb[0], rgb[1], rgb[2]);
    r.drawText(2 * x, 2 * baseline - kTextBaselineOffset, "%s", text);
}

/// A title on the left of a graph's title line and its scale's top, dimmer, on the right.
void titleLine(Renderer& r, const GraphPanelLayout& l, int graph, const char* title, float scaleTop,
               const char* unit) {
    char scale[32];
    std::snprintf(scale, sizeof scale, "/ %g%s", static_cast<double>(scaleTop), unit);
    const PixelRect& plot = l.plots[graph];
    const int baseline = l.titleBaselines[graph];
    panelText(r, plot.left, baseline, kPanelTextColor, title);
    const int scaleWidth =
        static_cast<int>(std::lround(fontAdvance() * static_cast<float>(std::strlen(scale))));
    panelText(r, plot.right - scaleWidth, baseline, kScaleTextColor, scale);
}

/// The plot's background and its half-scale line.
void plotFrame(Renderer& r, const PixelRect& plot) {
    r.fillPanelRect(plot, kPlotColor, 1.0f);
    const float middle = static_cast<float>((plot.top + plot.bottom) / 2) + 0.5f;
    const PanelPoint grid[2] = {{static_cast<float>(plot.left), middle},
                                {static_cast<float>(plot.right), middle}};
    r.drawPanelLines(grid, kGridColor);
}

}  // namespace

GraphPanelLayout graphPanelLayout(int width, int height) {
    GraphPanelLayout l{};
    const int panelWidth = kGraphFrames + 2 * kGraphPadding;
    const int top = kCornerPanelBottom + kGraphPanelGap;
    const int bottomLimit = height - kStatusPanelTopFromBottom - kGraphPanelGap;
    const int fixedHeight = 2 * kGraphPadding + kGraphTextLines * kGraphLineStep +
                            kGraphCount * kGraphTitleGap + (kGraphCount - 1) * kGraphGap;
    const int plotHeight = std::min(kMaxPlotHeight, (bottomLimit - top - fixedHeight) / kGraphCount);
    l.visible = width >= panelWidth + 2 * kPanelMargin && plotHeight >= kMinPlotHeight;
    const int right = width - kPanelMargin;
    const int left = right - panelWidth;
    l.panel = {left, top, right, top + fixedHeight + kGraphCount * plotHeight};
    int y = top + kGraphPadding;
    for (int g = 0; g < kGraphCount; ++g) {
        l.titleBaselines[g] = y + kGraphTextBaseline;
        y += kGraphLineStep;
        if (g == 0) {
            l.legendBaseline = y + kGraphTextBaseline;
            y += kGraphLineStep;
        }
        y += kGraphTitleGap;
        l.plots[g] = {left + kGraphPadding, y, right - kGraphPadding, y + plotHeight};
        y += plotHeight + kGraphGap;
    }
    return l;
}

float graphScaleTop(float v, float floor) {
    v = std::max(v, floor);
    float decade = std::pow(10.0f, std::floor(std::log10(v)));
    for (float step : {1.0f, 2.0f, 5.0f, 10.0f}) {
        // A relative margin, so that a value that is a step already, give or take the
        // rounding of pow, keeps that step.
        if (v <= step * decade * 1.0001f) {
            return step * decade;
        }
    }
    return 10.0f * decade;
}

float plotY(float value, float scaleTop, const PixelRect& plot) {
    const float share = std::clamp(value / scaleTop, 0.0f, 1.0f);
    return static_cast<float>(plot.bottom) - share * static_cast<float>(plot.bottom - plot.top);
}

void GraphPanel::draw(Renderer& r) {
    const GraphPanelLayout l = graphPanelLayout(r.window.width, r.window.height);
    if (!r.hasWindow() || !l.visible) {
        return;
    }
    r.fillPanelRect(l.panel, kPanelColor, kPanelAlpha);
    drawStepGraph(r, l);
    for (int g = 1; g < kGraphCount; ++g) {
        drawSeries(r, l, g);
    }
}

void GraphPanel::drawStepGraph(Renderer& r, const GraphPanelLayout& l) {
    const PixelRect& plot = l.plots[0];
    const int n = samples.size();
    float highest = 0.0f;
    for (int i = 0; i < n; ++i) {
        highest = std::max(highest, stepMs(samples[i]));
    }
    // The scale reaches down to a tenth of a millisecond: a small scene's steps are that fast.
    const float scaleTop = graphScaleTop(highest, 0.1f);
    plotFrame(r, plot);
    // One vertical segment per step and phase, each phase stacked on the ones before it.
    for (int p = 0; p < kGraphPhaseCount; ++p) {
        for (int i = 0; i < n; ++i) {
            float below = 0.0f;
            for (int q = 0; q < p; ++q) {
                below += samples[i].phaseMs[q];
            }
            const float x = sampleX(i, n, plot);
            ends[2 * i] = {x, plotY(below, scaleTop, plot)};
            ends[2 * i + 1] = {x, plotY(below + samples[i].phaseMs[p], scaleTop, plot)};
        }
        r.drawPanelLines(std::span<const PanelPoint>(ends, static_cast<size_t>(2 * n)), kPhaseColors[p]);
    }
    char title[48];
    std::snprintf(title, sizeof title, "step %.2f ms",
                  n > 0 ? static_cast<double>(stepMs(samples[n - 1])) : 0.0);
    titleLine(r, l, 0, title, scaleTop, " ms");
    // The phase names in their colours, one after the other.
    int x = plot.left;
    for (int p = 0; p < kGraphPhaseCount; ++p) {
        panelText(r, x, l.legendBaseline, kPhaseColors[p], kPhaseNames[p]);
        x += static_cast<int>(
            std::lround(fontAdvance() * static_cast<float>(std::strlen(kPhaseNames[p]) + 1)));
    }
}

void GraphPanel::drawSeries(Renderer& r, const GraphPanelLayout& l, int graph) {
    const SeriesStyle& s = kSeries[graph];
    const PixelRect& plot = l.plots[graph];
    const int n = samples.size();
    float highest = 0.0f;
    for (int i = 0; i < n; ++i) {
        highest = std::max(highest, samples[i].*s.value * s.displayPerValue);
    }
    const float scaleTop = graphScaleTop(highest, s.scaleFloor);
    plotFrame(r, plot);
    int count = 0;
    if (s.bars) {
        // One bar per step, from the bottom up.
        for (int i = 0; i < n; ++i) {
            const float x = sampleX(i, n, plot);
            ends[count++] = {x, static_cast<float>(plot.bottom)};
            ends[count++] = {x, plotY(samples[i].*s.value * s.displayPerValue, scaleTop, plot)};
        }
    } else {
        // A line through the steps: one segment from each to the next.
        for (int i = 0; i + 1 < n; ++i) {
            ends[count++] = {sampleX(i, n, plot),
                             plotY(samples[i].*s.value * s.displayPerValue, scaleTop, plot)};
            ends[count++] = {sampleX(i + 1, n, plot),
                             plotY(samples[i + 1].*s.value * s.displayPerValue, scaleTop, plot)};
        }
    }
    r.drawPanelLines(std::span<const PanelPoint>(ends, static_cast<size_t>(count)), s.color);
    char title[48];
    std::snprintf(title, sizeof title, s.title,
                  n > 0 ? static_cast<double>(samples[n - 1].*s.value * s.displayPerValue) : 0.0);
    titleLine(r, l, graph, title, scaleTop, s.unit);
}
