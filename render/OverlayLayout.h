// Where the screen text and the help and status panels go, computed without GL. Panel
// coordinates are client pixels with the origin at the top-left corner and y down, the
// frame of the orthographic projection that drawOverlay sets up.
#pragma once

#include <span>

/// Offset added to drawText's y before the mapping to the window (half-pixels): the
/// baseline of a line drawn at y lies (y + 35) / 2 pixels below the top.
inline constexpr int kTextBaselineOffset = 35;

/// Gap between the panels and the left (and, in narrow windows, right) edge (px).
inline constexpr int kPanelMargin = 12;
/// Right edge of both panels in windows at least 924 pixels wide (px).
inline constexpr int kPanelMaxRight = 912;
/// Top edge of the help panel (px).
inline constexpr int kHelpPanelTop = 72;
/// The help panel's bottom edge is this plus one line step per line (px).
inline constexpr int kHelpPanelBottomBase = 92;
/// Vertical distance between help lines (px).
inline constexpr int kHelpLineStep = 26;
/// Baseline of the first help line (px).
inline constexpr int kHelpFirstBaseline = 98;
/// Left edge of the text in both panels (px).
inline constexpr int kPanelTextLeft = 28;
/// The status panel spans from this many pixels above the bottom edge ...
inline constexpr int kStatusPanelTopFromBottom = 46;
/// ... to this many (px).
inline constexpr int kStatusPanelBottomFromBottom = 8;
/// Baseline of the status text above the bottom edge (px).
inline constexpr int kStatusBaselineFromBottom = 20;
/// The corner panel (one line of figures) keeps kPanelMargin from the right edge and spans from
/// this many pixels below the top ...
inline constexpr int kCornerPanelTop = 8;
/// ... to this many: the status panel's height.
inline constexpr int kCornerPanelBottom = 46;
/// Baseline of the corner panel's text below the top (px): where it sits in the status panel.
inline constexpr int kCornerTextBaseline = 34;
/// Gap between either side of the text and the panel's edges (px).
inline constexpr int kPanelTextPadding = 16;
/// Help lines drawn in the heading colour unless the caller names its own: those of a
/// 20-line panel whose debug keys come last.
inline constexpr int kHelpHeadingLines[2] = {0, 16};

/// Panel fill colour and its opacity.
inline constexpr float kPanelColor[3] = {0.035f, 0.055f, 0.085f};
inline constexpr float kPanelAlpha = 0.96f;
/// Colour of the status text and the ordinary help lines.
inline constexpr float kPanelTextColor[3] = {0.94f, 0.96f, 1.0f};
/// Colour of the help headings.
inline constexpr float kHeadingColor[3] = {0.45f, 0.85f, 1.0f};

struct PixelRect {
    int left;
    int top;
    int right;
    int bottom;
};

/// A point in panel coordinates (px); pixel (i, j) has its centre at (i + 0.5, j + 0.5).
struct PanelPoint {
    float x;
    float y;
};

struct OverlayLayout {
    bool visible;         // false when the client area is empty: nothing is drawn
    bool showHelp;        // help lines were given
    PixelRect helpPanel;  // valid when showHelp
    PixelRect statusPanel;
    int statusTextX;  // raster position of the status text (baseline)
    int statusTextY;
};

inline OverlayLayout overlayLayout(int width, int height, bool haveHelpLines, int helpLineCount) {
    OverlayLayout l{};
    l.visible = width > 0 && height > 0;
    int right = width - kPanelMargin < kPanelMaxRight ? width - kPanelMargin : kPanelMaxRight;
    l.showHelp = haveHelpLines && helpLineCount > 0;
    l.helpPanel = {kPanelMargin, kHelpPanelTop, right, kHelpPanelBottomBase + kHelpLineStep * helpLineCount};
    l.statusPanel = {kPanelMargin, height - kStatusPanelTopFromBottom, right,
                     height - kStatusPanelBottomFromBottom};
    l.statusTextX = kPanelTextLeft;
    l.statusTextY = height - kStatusBaselineFromBottom;
    return l;
}

struct CornerPanelLayout {
    PixelRect panel;
    int textX;  // raster position of the text (baseline)
    int textY;
};

/// The corner panel for a line of textWidth pixels in a window width pixels wide: against the
/// top-right corner, and from kPanelMargin on when the window is too narrow for all of it (the
/// text then runs on past the panel's right edge: its start stays on screen).
inline CornerPanelLayout cornerPanelLayout(int width, int textWidth) {
    int right = width - kPanelMargin;
    int left = right - textWidth - 2 * kPanelTextPadding;
    if (left < kPanelMargin) {
        left = kPanelMargin;
    }
    return {
        {left, kCornerPanelTop, right, kCornerPanelBottom}, left + kPanelTextPadding, kCornerTextBaseline};
}

/// Baseline of help line i (px from the top).
inline int helpLineBaseline(int i) {
    return kHelpFirstBaseline + kHelpLineStep * i;
}

inline bool isHelpHeading(int i, std::span<const int> headings = kHelpHeadingLines) {
    for (int h : headings) {
        if (i == h) {
            return true;
        }
    }
    return false;
}

/// drawText's raster position in normalized device coordinates: (x / width - 1,
/// 1 - (y + 35) / height), in float. In window pixels that is (x / 2, (y + 35) / 2) from the
/// top-left corner whatever the window's size: the coordinates are half-pixels.
struct NdcPoint {
    float x;
    float y;
};
inline NdcPoint textRasterPosition(int x, int y, int width, int height) {
    return {static_cast<float>(x) / static_cast<float>(width) - 1.0f,
            1.0f - static_cast<float>(y + kTextBaselineOffset) / static_cast<float>(height)};
}
