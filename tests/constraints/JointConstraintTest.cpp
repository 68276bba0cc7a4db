#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SceneHelper.h"
#include "TestUtil.h"
#include "constraints/HingeConstraint.h"
#include "constraints/WheelConstraint.h"
#include "core/Transform.h"

namespace {

const VECTOR kX(1, 0, 0);
const VECTOR kY(0, 1, 0);
const VECTOR kZ(0, 0, 1);

TEST(WheelConstraint, PerpendicularsOfTheAxle) {
    struct Case {
        const char* name;
        VECTOR axis, perp1, perp2;
    };
    const Case cases[] = {
        {"Y, the demo's axle", kY, VECTOR(0, 0, -1), VECTOR(1, 0, 0)},
        {"X", kX, VECTOR(0, 0, 1), VECTOR(0, 1, 0)},
        {"Z: no strictly largest of x and y", kZ, VECTOR(-1, 0, 0), VECTOR(0, 1, 0)},
    };
    Scene scene(VECTOR(0, 0, 0));
    RigidBody* car = scene.add(VECTOR(0, 0, 0));
    RigidBody* wheel = scene.add(VECTOR(1, 1, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WheelConstraint joint;
        joint.init(car, wheel, VECTOR(), c.axis, c.axis);
        EXPECT_TRUE(near(joint.perpA1, c.perp1));
        EXPECT_TRUE(near(joint.perpA2, c.perp2));
        EXPECT_TRUE(near(joint.anchorA, VECTOR(1, 1, 0)));
    }
}

// A car pushed along X carries a wheel spinning at 10 rad/s about its axle: the wheel's centre
// stays on the car's point and the spin is not damped. The push goes through the centre of
// mass of car and wheel, so that the axle keeps its direction.
TEST(WheelConstraint, WheelStaysOnItsAxleWhileSpinningFreely) {
    constexpr float kSpin = 10.0f;  // rad/s
    Scene scene(VECTOR(0, 0, 0));
    RigidBody* car = scene.add(VECTOR(0, 0, 0), 10.0f);
    RigidBody* wheel = scene.add(VECTOR(1.5f, 1.2f, -0.5f));
    wheel->setInertia(diagonal(0.25f, 0.5f, 0.25f));  // a disc about Y
    wheel->angularVelocity = VECTOR(0, kSpin, 0);
    WheelConstraint joint;
    joint.init(car, wheel, VECTOR(), kY, kY);
    scene.add(&joint);
    const VECTOR centre = wheel->transform.position * (wheel->mass / (wheel->mass + car->mass));
    for (int i = 0; i < 120; ++i) {
        car->applyForce(centre, VECTOR(50, 0, 0), false, false);
        scene.step();
        WheelConstraint::Geometry g = joint.geometry();
        ASSERT_LT(length(g.pB - g.pA), 0.01f) << "step " << i;
    }
    EXPECT_GT(car->transform.position.x, 5.0f);
    WheelConstraint::Geometry g = joint.geometry();
    EXPECT_NEAR(dot(wheel->angularVelocity - car->angularVelocity, g.aA), kSpin, 0.01f * kSpin);
    EXPECT_LT(length(cross(g.aA, g.aB)), 0.01f);
}

// A wheel twisted 0.2 rad about the car's X axis is brought back into line, a little every step.
TEST(WheelConstraint, TwistShrinksEveryStep) {
    Scene scene(VECTOR(0, 0, 0));
    RigidBody* car = scene.add(VECTOR(0, 0, 0), 1000.0f, true);
    RigidBody* wheel = scene.add(VECTOR(0, 1, 0));
    WheelConstraint joint;
    joint.init(car, wheel, VECTOR(), kY, kY);
    scene.add(&joint);
    wheel->transform.orientation = axisAngle(kX, 0.2f);
    float twist = length(cross(joint.geometry().aA, joint.geometry().aB));
    for (int i = 0; i < 60; ++i) {
        scene.step();
        float now = length(cross(joint.geometry().aA, joint.geometry().aB));
        if (twist > 0.0f) {
            ASSERT_LT(now, twist) << "step " << i;
        }
        twist = now;
    }
    EXPECT_LT(twist, 0.001f);
    EXPECT_TRUE(near(wheel->transform.position, VECTOR(0, 1, 0), 0.001f));
}

// The hinge reads the turn of B about the axle since creation; a violated limit brings in
// its row with err = limit excess.
TEST(HingeConstraint, AngleReadingsAndLimitRows) {
    struct Case {
        const char* name;
        float turn;           // rad about the axle
        float expectedAngle;  // rad
        int limitRow;         // row present, -1 none
    };
    const float pi = static_cast<float>(std::numbers::pi);
    const Case cases[] = {
        {"at creation", 0.0f, 0.0f, -1},
        {"within the limits", 0.4f, 0.4f, -1},
        {"past the upper limit", 0.7f, 0.7f, HingeConstraint::kUpperLimitRow},
        {"past the lower limit", -0.7f, -0.7f, HingeConstraint::kLowerLimitRow},
        {"3.5 wraps below -pi", 3.5f, 3.5f - 2.0f * pi, HingeConstraint::kLowerLimitRow},
    };
    const QUAT base = axisAngle(normalise(VECTOR(1, 1, 0)), 0.3f);  // the hinge is not world aligned
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(VECTOR(0, 0, 0));
        RigidBody* a = scene.add(VECTOR(0, 0, 0), 1.0f, false, base);
        RigidBody* b = scene.add(VECTOR(0, 0, 1), 1.0f, false, product(base, axisAngle(kX, 0.1f)));
        HingeConstraint hinge;
        hinge.init(a, b, VECTOR(0, 0, -1), kZ, rotate(inverse(axisAngle(kX, 0.1f)), kZ));
        b->transform.orientation = product(base, product(axisAngle(kZ, c.turn), axisAngle(kX, 0.1f)));
        hinge.update();
        hinge.prepare(kDt);
        EXPECT_NEAR(hinge.angle, c.expectedAngle, 1e-4f);
        for (int j = HingeConstraint::kLowerLimitRow; j <= HingeConstraint::kUpperLimitRow; ++j) {
            JacobianRow row;
            EXPECT_EQ(hinge.getRow(j, row), j == c.limitRow) << "row " << j;
        }
        if (c.limitRow >= 0) {
            float limit = c.limitRow == HingeConstraint::kUpperLimitRow ? hinge.upperLimit : hinge.lowerLimit;
            float err = -std::fabs(c.expectedAngle - limit);
            EXPECT_NEAR(hinge.bias(c.limitRow, kDt), -(0.8f / kDt) * err, 1e-2f);
        }
    }
}

// A turn of almost nothing can carry q.w a hair past 1; the angle still reads 0.
TEST(HingeConstraint, NearZeroTurnReadsZero) {
    Scene scene(VECTOR(0, 0, 0));
    RigidBody* a = scene.add(VECTOR(0, 0, 0));
    RigidBody* b = scene.add(VECTOR(0, 0, 1));
    HingeConstraint hinge;
    hinge.init(a, b, VECTOR(), kZ, kZ);
    b->transform.orientation = QUAT(0, 0, 0, std::nextafter(1.0f, 2.0f));
    hinge.update();
    EXPECT_EQ(hinge.angle, 0.0f);
}

// B spun at 3 rad/s about the axle of a fixed A stops near the upper limit and stays on its pivot.
TEST(HingeConstraint, LimitsHold) {
    /// Overshoot of a limit tolerated while the row catches up (rad).
    constexpr float kOvershoot = 0.1f;
    for (float spin : {3.0f, -3.0f}) {
        SCOPED_TRACE(spin);
        Scene scene(VECTOR(0, 0, -20.0f));
        RigidBody* a = scene.add(VECTOR(0, 0, 0), 1000.0f, true);
        RigidBody* b = scene.add(VECTOR(1, 0, 0));
        b->angularVelocity = VECTOR(0, 0, spin);
        HingeConstraint hinge;
        hinge.init(a, b, VECTOR(-1, 0, 0), kZ, kZ);
        scene.add(&hinge);
        for (int i = 0; i < 120; ++i) {
            scene.step();
            ASSERT_LE(hinge.angle, hinge.upperLimit + kOvershoot) << "step " << i;
            ASSERT_GE(hinge.angle, hinge.lowerLimit - kOvershoot) << "step " << i;
        }
        scene.step();  // read the angle of the last committed pose
        EXPECT_NEAR(std::fabs(hinge.angle), 0.5f, kOvershoot);
        WheelConstraint::Geometry g = hinge.geometry();
        EXPECT_LT(length(g.pB - g.pA), 0.02f);
    }
}

}  // namespace
