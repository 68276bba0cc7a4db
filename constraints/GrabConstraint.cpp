#include "constraints/GrabConstraint.h"

#include <cmath>

#include "core/DebugDraw.h"
#include "core/Transform.h"

namespace {

/// The world axis of row j.
VECTOR axis(int row) {
    return VECTOR(row == 0 ? 1.0f : 0.0f, row == 1 ? 1.0f : 0.0f, row == 2 ? 1.0f : 0.0f);
}

/// Component j of v.
float component(const VECTOR& v, int row) {
    return row == 0 ? v.x : (row == 1 ? v.y : v.z);
}

}  // namespace

GrabConstraint::GrabConstraint() {
    // Never in the world's body list: it is met only through this constraint's rows, whose
    // B parts are zero, and being fixed it takes no impulse.
    anchor.fixed = true;
    anchor.gravityEnabled = false;
}

void GrabConstraint::init(RigidBody* a, const VECTOR& grabPointWorld, float force) {
    Constraint::init(a, &anchor);
    anchorA = toLocal(a->transform, grabPointWorld);
    maxForce = force;
    setTarget(grabPointWorld);
    anchor.resetMotion();
}

VECTOR GrabConstraint::grabPoint() const {
    return toWorld(bodyA->transform, anchorA);
}

void GrabConstraint::update() {
    // From the committed pose: the error at the start of the step.
    offset = toWorldDirection(bodyA->transform, anchorA);
    error = bodyA->transform.position + offset - target();
}

float GrabConstraint::bias(int row, float dt) {
    // The hold rows only brake.
    if (row >= kAxisRows) {
        return 0.0f;
    }
    return component(error, row) * kPullRate / dt;
}

ImpulseBounds GrabConstraint::impulseBounds(int row) const {
    if (row >= kAxisRows) {
        return {-holdImpulse[row - kAxisRows], holdImpulse[row - kAxisRows]};
    }
    return {-stepImpulse, stepImpulse};
}

bool GrabConstraint::getRow(int row, JacobianRow& out) {
    // The world side stays zero: the target does not move in response.
    if (row >= kAxisRows) {
        out.angA = axis(row - kAxisRows);
        return true;
    }
    const VECTOR e = axis(row);
    out.linA = e;
    out.angA = cross(offset, e);
    return true;
}

void GrabConstraint::prepare(float dt) {
    stepImpulse = maxForce * dt;
    // The world inverse inertia is the step's, refreshed before any constraint's update.
    for (int j = 0; j < kAxisRows; ++j) {
        const VECTOR e = axis(j);
        const float stop =
            std::fabs(component(bodyA->angularVelocity, j)) / dot(e, bodyA->worldInverseInertia * e);
        holdImpulse[j] = kSpinDamping * stop;
    }
}

void GrabConstraint::draw() {
    if (renderer == nullptr) {
        return;
    }
    const VECTOR q = target();
    const VECTOR half(kTargetMarkHalf, kTargetMarkHalf, kTargetMarkHalf);
    renderer->applyTransform(TRANSFORM());
    renderer->plainColorMode();
    renderer->setColor(0.0f, 1.0f, 1.0f);
    renderer->drawLine(grabPoint(), q);
    renderer->drawBox(q - half, q + half);
}
