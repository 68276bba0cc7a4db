// The debug drawing primitives: lines and polygons in the current model-view and colour. The
// points come from DebugGeometry; this file only hands them to GL.
#include <GL/gl.h>

#include "render/DebugGeometry.h"
#include "render/Renderer.h"

namespace {

void vertex(const VECTOR& p) {
    glVertex3f(p.x, p.y, p.z);
}

}  // namespace

void Renderer::drawArrow(const VECTOR& p, const VECTOR& v) {
    // Draws v at its own length with the fixed kArrowHeadSize head.
    drawStrokes(arrowStrokes(p, v));
}

void Renderer::drawDirection(const VECTOR& p, const VECTOR& d) {
    // The shaft is d times markScale and the head kArrowHeadSize times markScale, so the head
    // grows with markScale but not with the length of d.
    drawStrokes(arrowStrokes(p, d * markScale, kArrowHeadSize * markScale));
}

void Renderer::drawStrokes(const ArrowStrokes& a) {
    // Every primitive returns before any GL call when there is no window.
    if (!hasWindow()) {
        return;
    }
    glBegin(GL_LINES);
    vertex(a.shaft[0]);
    vertex(a.shaft[1]);
    vertex(a.head1[0]);
    vertex(a.head1[1]);
    vertex(a.head2[0]);
    vertex(a.head2[1]);
    glEnd();
}

void Renderer::drawLine(const VECTOR& a, const VECTOR& b) {
    if (!hasWindow()) {
        return;
    }
    glBegin(GL_LINES);
    vertex(a);
    vertex(b);
    glEnd();
}

void Renderer::drawGradientLine(const VECTOR& a, const VECTOR& ca, const VECTOR& b, const VECTOR& cb) {
    if (!hasWindow()) {
        return;
    }
    glBegin(GL_LINES);
    // Colour is set per vertex, and cb stays the current colour after the call.
    glColor3f(ca.x, ca.y, ca.z);
    vertex(a);
    glColor3f(cb.x, cb.y, cb.z);
    vertex(b);
    glEnd();
}

void Renderer::drawBox(const VECTOR& min, const VECTOR& max) {
    if (!hasWindow()) {
        return;
    }
    BoxEdges e = boxEdges(min, max);
    // Two closed loops of four corners and four separate vertical segments make up the twelve
    // edges.
    glBegin(GL_LINE_LOOP);
    for (const VECTOR& p : e.bottom) {
        vertex(p);
    }
    glEnd();
    glBegin(GL_LINE_LOOP);
    for (const VECTOR& p : e.top) {
        vertex(p);
    }
    glEnd();
    glBegin(GL_LINES);
    for (int i = 0; i < 4; ++i) {
        vertex(e.verticalFrom[i]);
        vertex(e.verticalTo[i]);
    }
    glEnd();
}

void Renderer::drawPolygon(std::span<const VECTOR> corners) {
    if (!hasWindow()) {
        return;
    }
    // Culling is off so the polygon shows from either side, then turned on again whatever its
    // state was before.
    glDisable(GL_CULL_FACE);
    glBegin(GL_POLYGON);
    for (const VECTOR& p : corners) {
        vertex(p);
    }
    glEnd();
    glEnable(GL_CULL_FACE);
}

void Renderer::drawPlane(const VECTOR& p, const VECTOR& n) {
    if (!hasWindow()) {
        return;
    }
    // Fills the square, then draws the normal as an arrow from p.
    drawPolygon(planeCorners(p, n));
    drawArrow(p, n);
}
