// The live graphs without GL: the ring of steps, the scales and where the panel goes.
#include <gtest/gtest.h>

#include "render/GraphPanel.h"
#include "render/OverlayLayout.h"
#include "render/SampleRing.h"

TEST(SampleRing, KeepsTheLastValuesOldestFirst) {
    SampleRing<int, kGraphFrames> ring;
    EXPECT_EQ(ring.size(), 0);
    for (int v = 0; v < 7; ++v) {
        ring.push(v);
    }
    ASSERT_EQ(ring.size(), 7);
    EXPECT_EQ(ring[0], 0);
    EXPECT_EQ(ring[6], 6);
    // Past the capacity, and not by a multiple of it: the oldest values go, the order stays.
    for (int v = 7; v < 2 * kGraphFrames + 45; ++v) {
        ring.push(v);
    }
    ASSERT_EQ(ring.size(), kGraphFrames);
    for (int i = 0; i < kGraphFrames; ++i) {
        ASSERT_EQ(ring[i], kGraphFrames + 45 + i) << i;
    }
    ring.clear();
    EXPECT_EQ(ring.size(), 0);
    ring.push(-1);
    ASSERT_EQ(ring.size(), 1);
    EXPECT_EQ(ring[0], -1);
}

TEST(GraphPanel, ScalesRoundUpToOneTwoOrFiveTimesAPowerOfTen) {
    struct ScaleCase {
        float value;
        float floor;
        float top;
    };
    const ScaleCase cases[] = {
        {0.0f, 0.1f, 0.1f},   // nothing recorded yet: the floor
        {0.03f, 0.1f, 0.1f},  // below the floor
        {0.1f, 0.1f, 0.1f},   // a step already stays
        {0.13f, 0.1f, 0.2f},  {0.25f, 0.1f, 0.5f},      {7.0f, 1.0f, 10.0f},       {10.0f, 1.0f, 10.0f},
        {10.5f, 1.0f, 20.0f}, {4999.0f, 1.0f, 5000.0f}, {5001.0f, 1.0f, 10000.0f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_FLOAT_EQ(graphScaleTop(c.value, c.floor), c.top);
    }
    const PixelRect plot = {0, 100, 300, 200};
    EXPECT_EQ(plotY(0.0f, 2.0f, plot), 200.0f);
    EXPECT_EQ(plotY(1.0f, 2.0f, plot), 150.0f);
    EXPECT_EQ(plotY(3.0f, 2.0f, plot), 100.0f);   // off the scale: held at the top
    EXPECT_EQ(plotY(-1.0f, 2.0f, plot), 200.0f);  // and at the bottom
}

TEST(GraphPanel, FitsBetweenTheCornerAndStatusPanelsAt1024By768) {
    const int width = 1024;
    const int height = 768;
    const GraphPanelLayout l = graphPanelLayout(width, height);
    ASSERT_TRUE(l.visible);
    const OverlayLayout overlay = overlayLayout(width, height, false, 0);
    EXPECT_EQ(l.panel.right, width - kPanelMargin);
    EXPECT_GT(l.panel.top, kCornerPanelBottom);
    EXPECT_LT(l.panel.bottom, overlay.statusPanel.top);
    int previousBottom = l.panel.top;
    for (int g = 0; g < kGraphCount; ++g) {
        SCOPED_TRACE(g);
        const PixelRect& p = l.plots[g];
        // One column per step, a readable height, inside the panel, below its own title line.
        EXPECT_EQ(p.right - p.left, kGraphFrames);
        EXPECT_GE(p.bottom - p.top, 100);
        EXPECT_GE(p.left, l.panel.left);
        EXPECT_LE(p.right, l.panel.right);
        EXPECT_LE(p.bottom, l.panel.bottom);
        EXPECT_GT(l.titleBaselines[g], previousBottom);
        EXPECT_LT(l.titleBaselines[g], p.top);
        previousBottom = p.bottom;
    }
    EXPECT_GT(l.legendBaseline, l.titleBaselines[0]);
    EXPECT_LT(l.legendBaseline, l.plots[0].top);

    // Too narrow or too low for plots of a readable height: no panel at all.
    EXPECT_FALSE(graphPanelLayout(300, height).visible);
    EXPECT_FALSE(graphPanelLayout(width, 300).visible);
    EXPECT_FALSE(graphPanelLayout(0, 0).visible);
}
