#include "constraints/HingeConstraint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/RigidBody.h"
#include "core/Transform.h"

namespace {

/// pi in double precision, for bringing the angle into (-pi, pi] (rad).
constexpr double kPi = std::numbers::pi;

}  // namespace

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
    if (turn > kPi) {
        turn -= 2.0 * kPi;
    } else if (turn <= -kPi) {
        turn += 2.0 * kPi;
    }
    angle = static_cast<float>(turn);
}

float HingeConstraint::biasOf(const Geometry& g, int row, float dt) const {
    float k = kCorrectionRate / dt;
    if (row == kLowerLimitRow) {
        return -k * (angle - lowerLimit);
    }
    if (row == kUpperLimitRow) {
        return -k * (upperLimit - angle);
    }
    return WheelConstraint::biasOf(g, row, dt);
}

bool HingeConstraint::rowOf(const Geometry& g, int row, JacobianRow& out) const {
    if (row < kJointRows) {
        return WheelConstraint::rowOf(g, row, out);
    }
    // A limit row exists only while its limit is violated.
    bool violated =
        (row == kLowerLimitRow && lowerLimit > angle) || (row == kUpperLimitRow && angle > upperLimit);
    if (!violated) {
        return false;
    }
    const VECTOR& a = g.aA;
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
