#include "constraints/HingeConstraint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/RigidBody.h"
#include "core/Transform.h"

void HingeConstraint::init(RigidBody* a, RigidBody* b, const VECTOR& pivot, const VECTOR& axleA,
                           const VECTOR& axleB) {
    WheelConstraint::init(a, b, pivot, axleA, axleB);
    restOrientation = product(inverse(a->transform.orientation), b->transform.orientation);
    angle = 0.0f;
    upperLimit = kUpperLimit;
    lowerLimit = kLowerLimit;
}

void HingeConstraint::update() {
    const QUAT& qA = bodyA->transform.orientation;
    const QUAT& qB = bodyB->transform.orientation;
    QUAT q = product(product(inverse(qA), qB), inverse(restOrientation));
    // Float error can carry |q.w| a hair past 1 for a turn of almost nothing.
    double w = std::clamp(static_cast<double>(q.w), -1.0, 1.0);
    double turn = 2.0 * std::acos(w);
    if (dot(VECTOR(q.x, q.y, q.z), axisA) < 0.0f) {
        turn = -turn;
    }
    // Into (-pi, pi], in double precision.
    if (turn > std::numbers::pi) {
        turn -= 2.0 * std::numbers::pi;
    } else if (turn <= -std::numbers::pi) {
        turn += 2.0 * std::numbers::pi;
    }
    angle = static_cast<float>(turn);
}

float HingeConstraint::bias(int row, float dt) {
    float k = kCorrectionRate / dt;
    if (row == kLowerLimitRow) {
        return -k * (angle - lowerLimit);
    }
    if (row == kUpperLimitRow) {
        return -k * (upperLimit - angle);
    }
    return WheelConstraint::bias(row, dt);
}

bool HingeConstraint::getRow(int row, JacobianRow& out) {
    if (row < kJointRows) {
        return WheelConstraint::getRow(row, out);
    }
    // A limit row exists only while its limit is violated.
    bool violated =
        (row == kLowerLimitRow && lowerLimit > angle) || (row == kUpperLimitRow && angle > upperLimit);
    if (!violated) {
        return false;
    }
    const VECTOR& a = stepGeometry.aA;
    // A zero axle would give an all-zero row of infinite effective mass.
    if (lengthSq(a) == 0.0f) {
        return false;
    }
    // Lower limit: turn B forward about a relative to A; upper limit: backward.
    VECTOR s = row == kLowerLimitRow ? a : -a;
    out.angA = s;
    out.angB = -s;
    return true;
}
