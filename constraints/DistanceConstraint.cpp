#include "constraints/DistanceConstraint.h"

#include "core/DebugDraw.h"
#include "core/RigidBody.h"
#include "core/Transform.h"

void DistanceConstraint::init(RigidBody* a, const VECTOR& pointA, RigidBody* b, const VECTOR& pointB,
                              bool rope) {
    Constraint::init(a, b);
    anchorA = pointA;
    anchorB = pointB;
    ropeOnly = rope;
}

VECTOR DistanceConstraint::worldPointA() const {
    return toWorld(bodyA->transform, anchorA);
}

VECTOR DistanceConstraint::worldPointB() const {
    return toWorld(bodyB->transform, anchorB);
}

void DistanceConstraint::update() {
    // From the committed poses: the separation at the start of the step.
    separation = worldPointB() - worldPointA();
    if (restLength == 0.0f) {
        restLength = length(separation);
    }
}

float DistanceConstraint::bias(int row, float dt) {
    (void)row;
    // With the unnormalised row the distance's rate is driven to -0.8 (|d| - L) / (dt |d|).
    return (length(separation) - restLength) * kCorrectionRate / dt;
}

ImpulseBounds DistanceConstraint::impulseBounds(int row) const {
    (void)row;
    // A rope pulls (negative impulse) and never pushes.
    ImpulseBounds bounds;
    if (ropeOnly) {
        bounds.upper = 0.0f;
    }
    return bounds;
}

bool DistanceConstraint::getRow(int row, JacobianRow& out) {
    (void)row;
    const VECTOR& d = separation;
    VECTOR rA = toWorldDirection(bodyA->transform, anchorA);
    VECTOR rB = toWorldDirection(bodyB->transform, anchorB);
    out.linA = -d;
    out.angA = -cross(rA, d);
    out.linB = d;
    out.angB = cross(rB, d);
    return true;
}

void DistanceConstraint::draw() {
    if (renderer == nullptr) {
        return;
    }
    renderer->applyTransform(TRANSFORM());
    renderer->plainColorMode();
    renderer->setColor(1.0f, 1.0f, 0.0f);
    renderer->drawLine(worldPointA(), worldPointB());
}
