/*
 * Builds the eight world corners of the selection mark from a model box and a pose, then draws the
 * mark's twelve edges as GL lines inside a pushed attribute block. This way lighting, texturing,
 * depth testing, line width and colour are back to the frame's values afterwards.
 */
#include "render/SelectionMark.h"

#include <GL/gl.h>

#include "geometry/WorldObject.h"
#include "render/Renderer.h"

bool selectionBox(const VECTOR& boxMin, const VECTOR& boxMax, const TRANSFORM& pose, SelectionBox& box) {
    if (boxMin.x > boxMax.x || boxMin.y > boxMax.y || boxMin.z > boxMax.z) {
        return false;
    }
    const VECTOR margin(kSelectionMargin, kSelectionMargin, kSelectionMargin);
    const VECTOR lo = boxMin - margin;
    const VECTOR hi = boxMax + margin;
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks lo or hi on one axis: i = 5 (bits 0 and 2) gives (hi.x, lo.y, hi.z).
        VECTOR local((i & 1) != 0 ? hi.x : lo.x, (i & 2) != 0 ? hi.y : lo.y, (i & 4) != 0 ? hi.z : lo.z);
        box[static_cast<size_t>(i)] = toWorld(pose, local);
    }
    return true;
}

void Renderer::drawSelectionMark(const WorldObject& object) {
    SelectionBox box;
    if (!hasWindow() || !selectionBox(object.model.boxMin, object.model.boxMax, object.drawPose(), box)) {
        return;
    }
    // Everything changed here is restored, so the frame's material bookkeeping stays true.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glLineWidth(kSelectionLineWidth);
    // The corners were already placed at the pose by toWorld, so the transform applied for the
    // lines is the identity one.
    applyTransform(TRANSFORM());
    glColor3f(kSelectionColor[0], kSelectionColor[1], kSelectionColor[2]);
    glBegin(GL_LINES);
    for (const auto& edge : kSelectionEdges) {
        for (int corner : edge) {
            const VECTOR& p = box[static_cast<size_t>(corner)];
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    glPopAttrib();
}
