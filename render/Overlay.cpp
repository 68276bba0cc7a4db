// Screen text and the translucent help, status and corner panels.
#include <GL/gl.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "render/Font.h"
#include "render/OverlayLayout.h"
#include "render/Renderer.h"

namespace {

// Each byte of text calls the display list at the current list base plus its value, so callers set
// glListBase(kFontListBase) first. An empty string calls no lists.
void callFontLists(const char* text) {
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

/// A filled rectangle given by its corners top-left, top-right, bottom-right, bottom-left.
void fillRect(const PixelRect& r) {
    glBegin(GL_QUADS);
    glVertex2i(r.left, r.top);
    glVertex2i(r.right, r.top);
    glVertex2i(r.right, r.bottom);
    glVertex2i(r.left, r.bottom);
    glEnd();
}

/// Saves the GL state and sets up translucent flat drawing in client pixels (origin top-left,
/// y down) with the font's lists; returns the matrix mode for endPanels.
GLint beginPanels(int width, int height) {
    // The caller's matrix mode, returned so that endPanels can restore it after popping both
    // stacks.
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    // Every state change below, including the blend function and polygon mode, is undone by
    // glPopAttrib in endPanels.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // One unit per pixel, origin top-left, y down.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Passing height as bottom and 0 as top flips y, so (0, 0) is the top-left corner in the same
    // frame as PixelRect and PanelPoint.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glListBase(kFontListBase);
    return matrixMode;
}

/// Restores what beginPanels saved.
void endPanels(GLint matrixMode) {
    // Pops in the reverse order of beginPanels' pushes, each in its own matrix mode, before
    // restoring the mode and attributes.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glPopAttrib();
}

}  // namespace

void Renderer::drawText(int x, int y, const char* format, ...) {
    // textRasterPosition divides by width and height, so an empty client area is rejected here.
    if (!hasWindow() || window.width <= 0 || window.height <= 0) {
        return;
    }
    char text[kTextBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);  // longer text is cut at the buffer's end
    va_end(args);

    // Only texture, depth and lighting state are saved, so the caller's colour and blending stay
    // in effect for the text.
    glPushAttrib(GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // Identity matrices: the raster position is given in normalized device coordinates.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glListBase(kFontListBase);
    // Example: in an 800x600 window, x = 100 and y = 65 give NDC (-0.875, 0.833), which is 50
    // pixels from the left and 50 from the top.
    NdcPoint p = textRasterPosition(x, y, window.width, window.height);
    glRasterPos3f(p.x, p.y, 0.0f);
    callFontLists(text);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Ends in model-view mode whatever mode the caller had.
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

void Renderer::drawOverlay(const char* statusText, const char* const* helpLines, int helpLineCount,
                           std::span<const int> headings) {
    // The layout is pure arithmetic, so it is computed before the window check; layout.visible
    // repeats the size test.
    OverlayLayout layout = overlayLayout(window.width, window.height, helpLines != nullptr, helpLineCount);
    if (!hasWindow() || !layout.visible) {
        return;
    }
    GLint matrixMode = beginPanels(window.width, window.height);

    if (layout.showHelp) {
        glColor4f(kPanelColor[0], kPanelColor[1], kPanelColor[2], kPanelAlpha);
        fillRect(layout.helpPanel);
        // helpLines must hold helpLineCount entries; a null entry draws as an empty line.
        for (int i = 0; i < helpLineCount; ++i) {
            const float* c = isHelpHeading(i, headings) ? kHeadingColor : kPanelTextColor;
            glColor3f(c[0], c[1], c[2]);
            glRasterPos2i(kPanelTextLeft, helpLineBaseline(i));
            callFontLists(helpLines[i] != nullptr ? helpLines[i] : "");
        }
    }
    // The panel colour is set again because the help lines changed the current colour.
    glColor4f(kPanelColor[0], kPanelColor[1], kPanelColor[2], kPanelAlpha);
    fillRect(layout.statusPanel);
    glColor3f(kPanelTextColor[0], kPanelTextColor[1], kPanelTextColor[2]);
    glRasterPos2i(layout.statusTextX, layout.statusTextY);
    callFontLists(statusText != nullptr ? statusText : "");

    endPanels(matrixMode);
}

void Renderer::drawCornerText(const char* text) {
    if (!hasWindow() || window.width <= 0 || window.height <= 0 || text == nullptr) {
        return;
    }
    // Width is the per-character advance times the byte count. Example: an advance of 9.5 and 7
    // characters give lround(66.5) = 67 px.
    const int textWidth =
        static_cast<int>(std::lround(fontAdvance() * static_cast<float>(std::strlen(text))));
    // Example: width 800 and textWidth 67 give right 788, left 788 - 67 - 32 = 689 and text at x
    // 705.
    CornerPanelLayout layout = cornerPanelLayout(window.width, textWidth);
    GLint matrixMode = beginPanels(window.width, window.height);
    glColor4f(kPanelColor[0], kPanelColor[1], kPanelColor[2], kPanelAlpha);
    fillRect(layout.panel);
    glColor3f(kPanelTextColor[0], kPanelTextColor[1], kPanelTextColor[2]);
    glRasterPos2i(layout.textX, layout.textY);
    callFontLists(text);
    endPanels(matrixMode);
}

// rgb must point to three floats; like the other panel calls, this pushes and pops the whole GL
// state on its own.
void Renderer::fillPanelRect(const PixelRect& rect, const float* rgb, float alpha) {
    if (!hasWindow() || window.width <= 0 || window.height <= 0) {
        return;
    }
    GLint matrixMode = beginPanels(window.width, window.height);
    glColor4f(rgb[0], rgb[1], rgb[2], alpha);
    fillRect(rect);
    endPanels(matrixMode);
}

void Renderer::drawPanelLines(std::span<const PanelPoint> ends, const float* rgb) {
    if (!hasWindow() || window.width <= 0 || window.height <= 0 || ends.size() < 2) {
        return;
    }
    GLint matrixMode = beginPanels(window.width, window.height);
    glColor3f(rgb[0], rgb[1], rgb[2]);
    glBegin(GL_LINES);
    // The bound i + 1 < size skips an unpaired last end. Example: 5 ends draw segments 0-1 and
    // 2-3.
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
        glVertex2f(ends[i].x, ends[i].y);
        glVertex2f(ends[i + 1].x, ends[i + 1].y);
    }
    glEnd();
    endPanels(matrixMode);
}
