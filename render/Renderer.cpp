// The Renderer's camera, projection and picking ray, its view toggles and the frame's end.
#include "render/Renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/RenderMath.h"

void Renderer::present() {
    window.swapBuffers();
    // Clearing after the swap limits a rebuild to the one frame after a toggle.
    rebuildLists = false;
}

void Renderer::toggleNormals() {
    showNormals = !showNormals;
    rebuildLists = true;
}

void Renderer::nextViewMode() {
    // Cycles 0, 1, 2 and back to 0.
    viewMode = viewMode == 2 ? 0 : viewMode + 1;
    rebuildLists = true;
}

void Renderer::setCamera(const TRANSFORM& t) {
    camera = t;
    const QUAT& q = t.orientation;
    // Dividing the conjugate by the squared norm gives the inverse even for a quaternion that is
    // not unit length.
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    view.orientation = QUAT(-q.x / n, -q.y / n, -q.z / n, q.w / n);
    // The position is only negated, not rotated: modelViewMatrix applies Tr(view.position) before
    // R(view.orientation), which inverts Tr(p) R(q).
    view.position = VECTOR(-t.position.x, -t.position.y, -t.position.z);
    // modelViewMatrix never reads view.scale, so it is copied unchanged.
    view.scale = t.scale;
}

void Renderer::setProjection(float fovy, float zNear, float zFar) {
    if (!hasWindow()) {
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, static_cast<float>(window.width) / static_cast<float>(window.height), zNear, zFar);
}

void Renderer::applyTransform(const TRANSFORM& t) {
    if (!hasWindow()) {
        return;
    }
    Mat4 m = modelViewMatrix(view, t, rightHanded);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m.data());
}

bool Renderer::pickRay(int x, int y, VECTOR& nearPoint, VECTOR& farPoint) {
    if (!hasWindow()) {
        return false;
    }
    // The identity pose makes the model-view matrix the view alone; it stays loaded after the
    // call.
    applyTransform(TRANSFORM());
    GLint viewport[4];
    GLdouble modelView[16];
    GLdouble projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Window y runs up from the bottom row.
    double wx = x;
    // GL window rows count up from the bottom. Example: with height 600, client y 0 becomes 600.
    double wy = window.height - y;
    double p[3];
    double q[3];
    // Depths 0 and 1 unproject to the near and far clipping planes.
    if (gluUnProject(wx, wy, 0.0, modelView, projection, viewport, &p[0], &p[1], &p[2]) != GL_TRUE ||
        gluUnProject(wx, wy, 1.0, modelView, projection, viewport, &q[0], &q[1], &q[2]) != GL_TRUE) {
        return false;
    }
    nearPoint = VECTOR(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    farPoint = VECTOR(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]));
    return true;
}
