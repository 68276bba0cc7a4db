#include "constraints/WheelConstraint.h"

#include "core/RigidBody.h"
#include "core/Transform.h"

namespace {

/// Index of the first alignment row; rows below it are the point rows.
constexpr int kFirstAlignmentRow = 3;

/// World axis e of point row j.
VECTOR worldAxis(int j) {
    return {j == 0 ? 1.0f : 0.0f, j == 1 ? 1.0f : 0.0f, j == 2 ? 1.0f : 0.0f};
}

float component(const VECTOR& v, int j) {
    return j == 0 ? v.x : (j == 1 ? v.y : v.z);
}

}  // namespace

void WheelConstraint::init(RigidBody* a, RigidBody* b, const VECTOR& pivot, const VECTOR& axleA,
                           const VECTOR& axleB) {
    Constraint::init(a, b);
    anchorA = toLocal(a->transform, toWorld(b->transform, pivot));
    anchorB = pivot;
    axisA = axleA;
    axisB = axleB;
    perpA1 = sideVector(axisA);
    perpA2 = cross(perpA1, axisA);
}

WheelConstraint::Geometry WheelConstraint::geometry() const {
    const TRANSFORM& tA = bodyA->transform;
    const TRANSFORM& tB = bodyB->transform;
    Geometry g;
    g.pA = toWorld(tA, anchorA);
    g.pB = toWorld(tB, anchorB);
    g.rA = g.pA - tA.position;
    g.rB = g.pB - tB.position;
    g.t1 = toWorldDirection(tA, perpA1);
    g.t2 = toWorldDirection(tA, perpA2);
    g.aA = toWorldDirection(tA, axisA);
    g.aB = toWorldDirection(tB, axisB);
    return g;
}

float WheelConstraint::jointError(const Geometry& g, int row) {
    if (row < 0 || row >= kJointRows) {
        return 0.0f;
    }
    if (row < kFirstAlignmentRow) {
        return component(g.pB - g.pA, row);
    }
    VECTOR misalignment = cross(g.aA, g.aB);
    return dot(misalignment, row == kFirstAlignmentRow ? g.t1 : g.t2);
}

void WheelConstraint::prepare(float dt) {
    (void)dt;
    stepGeometry = geometry();
}

float WheelConstraint::bias(int row, float dt) {
    return -(kCorrectionRate / dt) * jointError(stepGeometry, row);
}

bool WheelConstraint::getRow(int row, JacobianRow& out) {
    const Geometry& g = stepGeometry;
    if (row < 0 || row >= kJointRows) {
        return false;
    }
    if (row < kFirstAlignmentRow) {
        VECTOR e = worldAxis(row);
        out.linA = e;
        out.angA = cross(g.rA, e);
        out.linB = -e;
        out.angB = -cross(g.rB, e);
        return true;
    }
    VECTOR t = row == kFirstAlignmentRow ? g.t1 : g.t2;
    // A zero axle leaves no direction to align and an all-zero row, whose effective mass
    // would be infinite: the row is left out instead.
    if (lengthSq(t) == 0.0f) {
        return false;
    }
    out.angA = t;
    out.angB = -t;
    return true;
}
