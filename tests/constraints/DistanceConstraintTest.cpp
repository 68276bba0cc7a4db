#include <gtest/gtest.h>

#include "RecordingDraw.h"
#include "SceneHelper.h"
#include "TestUtil.h"
#include "constraints/DistanceConstraint.h"
#include "core/Transform.h"

namespace {

/// Gravity of the demo scene (m/s^2).
const VECTOR kGravity(0.0f, 0.0f, -20.0f);

float ropeLength(const DistanceConstraint& c) {
    return length(c.worldPointB() - c.worldPointA());
}

TEST(DistanceConstraint, RestLengthIsTakenOnTheFirstStepAndKept) {
    Scene scene(VECTOR(0, 0, 0));
    RigidBody* a = scene.add(VECTOR(0, 0, 0));
    RigidBody* b = scene.add(VECTOR(1.5f, 0, 0));
    b->linearVelocity = VECTOR(1, 0, 0);
    DistanceConstraint rope;
    rope.init(a, VECTOR(0.25f, 0, 0), b, VECTOR(-0.25f, 0, 0), true);
    scene.add(&rope);
    EXPECT_EQ(rope.restLength, 0.0f);

    scene.step();
    EXPECT_NEAR(rope.restLength, 1.0f, 1e-6f);
    for (int i = 0; i < 30; ++i) {
        scene.step();
    }
    EXPECT_NEAR(rope.restLength, 1.0f, 1e-6f);
    EXPECT_NEAR(ropeLength(rope), 1.0f, 0.02f);
}

// Two free bodies approaching each other at 1 m/s each: a rope is slack and stays out, a
// rod holds the distance by pushing.
TEST(DistanceConstraint, RopeNeverPushesRodDoes) {
    struct Case {
        const char* name;
        bool ropeOnly;
        float closingSpeedAfter;  // m/s
    };
    const Case cases[] = {{"rope lets the bodies close", true, 2.0f}, {"rod stops the closing", false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(VECTOR(0, 0, 0));
        RigidBody* a = scene.add(VECTOR(0, 0, 0));
        RigidBody* b = scene.add(VECTOR(1, 0, 0));
        a->linearVelocity = VECTOR(1, 0, 0);
        b->linearVelocity = VECTOR(-1, 0, 0);
        DistanceConstraint link;
        link.init(a, VECTOR(), b, VECTOR(), c.ropeOnly);
        scene.add(&link);
        scene.step();
        EXPECT_NEAR(a->linearVelocity.x - b->linearVelocity.x, c.closingSpeedAfter, 1e-3f);
        if (c.ropeOnly) {
            EXPECT_EQ(link.impulses[0], 0.0f);
        } else {
            EXPECT_GT(link.impulses[0], 0.0f);
        }
    }
}

TEST(DistanceConstraint, CoincidingPointsAreInactive) {
    Scene scene(kGravity);
    RigidBody* a = scene.add(VECTOR(0, 0, 0));
    RigidBody* b = scene.add(VECTOR(1, 0, 0));
    DistanceConstraint link;
    link.init(a, VECTOR(0.5f, 0, 0), b, VECTOR(-0.5f, 0, 0), false);
    scene.add(&link);
    EXPECT_EQ(scene.step(), 1);  // no active row: one pass
    EXPECT_FALSE(link.isActive());
    EXPECT_EQ(link.impulses[0], 0.0f);
    EXPECT_TRUE(near(b->linearVelocity, kGravity * kDt));
}

// A pendulum of three ropes from a fixed point, released sideways, swings for 10 s: every
// rope stays within 2 % of its length and never pushes.
TEST(DistanceConstraint, ThreeRopePendulumKeepsItsLengths) {
    /// Largest relative stretch of a rope (1).
    constexpr float kLengthTolerance = 0.02f;
    constexpr int kSteps = 600;
    Scene scene(kGravity);
    RigidBody* top = scene.add(VECTOR(0, 0, 10), 1000.0f, true);
    RigidBody* links[3] = {scene.add(VECTOR(1, 0, 9)), scene.add(VECTOR(2, 0, 8)),
                           scene.add(VECTOR(3, 0, 7))};
    const float restLength = 0.5f * std::sqrt(2.0f);
    DistanceConstraint ropes[3];
    RigidBody* upper = top;
    VECTOR upperAnchor(0.25f, 0, -0.25f);
    for (int i = 0; i < 3; ++i) {
        ropes[i].init(upper, upperAnchor, links[i], VECTOR(-0.25f, 0, 0.25f), true);
        scene.add(&ropes[i]);
        upper = links[i];
        upperAnchor = VECTOR(0.25f, 0, -0.25f);
    }
    float worst = 0.0f;
    float swing = 0.0f;
    for (int s = 0; s < kSteps; ++s) {
        scene.step();
        swing = std::max(swing, length(links[2]->transform.position - VECTOR(3, 0, 7)));
        for (const DistanceConstraint& rope : ropes) {
            EXPECT_LE(rope.impulses[0], 0.0f);
            worst = std::max(worst, std::fabs(ropeLength(rope) - restLength) / restLength);
        }
    }
    EXPECT_NEAR(ropes[0].restLength, restLength, 1e-5f);
    EXPECT_LT(worst, kLengthTolerance);
    // It did swing: the last link went well away from where it was released.
    EXPECT_GT(swing, 2.0f);
}

TEST(DistanceConstraint, DrawsItsRopeBetweenTheCommittedPoints) {
    Scene scene(kGravity);
    RigidBody* a = scene.add(VECTOR(0, 0, 2));
    RigidBody* b = scene.add(VECTOR(0, 0, 0));
    DistanceConstraint rope;
    rope.init(a, VECTOR(0, 0, -0.5f), b, VECTOR(0, 0, 0.5f), true);
    rope.draw();  // no renderer: nothing to draw on
    RecordingDraw draw;
    rope.renderer = &draw;
    rope.draw();
    const std::vector<std::string> expected = {"identity", "plain", "color (1.00 1.00 0.00)",
                                               "line (0.00 0.00 1.50)(0.00 0.00 0.50)"};
    EXPECT_EQ(draw.text(), expected);
}

}  // namespace
