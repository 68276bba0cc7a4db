#include <gtest/gtest.h>

#include "TestUtil.h"
#include "core/RigidBody.h"
#include "core/Solver.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
const VECTOR kGravity(0, 0, -9.8f);

/// One committed step of free bodies (no constraints).
void step(RigidBody* const* bodies, int count) {
    solve(kGravity, kDt, bodies, count, nullptr, 0);
    for (int i = 0; i < count; ++i) {
        bodies[i]->commit();
    }
}

}  // namespace

TEST(RigidBody, FreeFallFollowsTheSemiImplicitSum) {
    for (float mass : {0.25f, 1.0f, 40.0f}) {
        SCOPED_TRACE(mass);
        RigidBody body(nullptr);
        body.setMass(mass);
        RigidBody* bodies[] = {&body};
        step(bodies, 1);
        EXPECT_TRUE(near(body.linearVelocity, VECTOR(0, 0, -9.8f / 60.0f)));
        // The position moves by the new velocity, not the old one.
        EXPECT_TRUE(near(body.transform.position, VECTOR(0, 0, -9.8f / 3600.0f)));
        for (int n = 2; n <= 60; ++n) {
            step(bodies, 1);
        }
        // x0 + g dt^2 n(n+1)/2 after n steps.
        EXPECT_NEAR(body.transform.position.z, -9.8f * kDt * kDt * 60 * 61 / 2, 1e-3f);
    }
}

TEST(RigidBody, FixedBodyPredictsButNeverCommits) {
    RigidBody body(nullptr);
    body.fixed = true;
    body.transform.position = VECTOR(1, 2, 3);
    RigidBody* bodies[] = {&body};
    for (int i = 0; i < 30; ++i) {
        step(bodies, 1);
    }
    EXPECT_TRUE(near(body.transform.position, VECTOR(1, 2, 3), 0));
    EXPECT_TRUE(near(body.linearVelocity, VECTOR(), 0));
    // Its prediction does not fall either, so contacts see the ground where it is.
    EXPECT_TRUE(near(body.newTransform.position, VECTOR(1, 2, 3), 0));
    EXPECT_TRUE(near(body.newLinearVelocity, VECTOR(), 0));
}

TEST(RigidBody, ForceAtOffsetAddsTorque) {
    struct Case {
        const char* name;
        VECTOR offset, force, torque;
    };
    const Case cases[] = {
        {"through the centre", VECTOR(0, 0, 0), VECTOR(0, 1, 0), VECTOR(0, 0, 0)},
        {"lever along x", VECTOR(1, 0, 0), VECTOR(0, 1, 0), VECTOR(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody body(nullptr);
        body.applyForce(c.offset, c.force, false, false);
        EXPECT_TRUE(near(body.force, c.force));
        EXPECT_TRUE(near(body.torque, c.torque));
    }
    // Local values turn with the body: a quarter turn about z maps local x to world y.
    RigidBody body(nullptr);
    body.transform.orientation = QUAT(0, 0, 0.70710677f, 0.70710677f);
    body.applyForce(VECTOR(), VECTOR(2, 0, 0), false, true);
    EXPECT_TRUE(near(body.force, VECTOR(0, 2, 0)));
}

TEST(RigidBody, FastSpinKeepsUnitOrientation) {
    RigidBody body(nullptr);
    body.gravityEnabled = false;
    body.setAngularVelocity(VECTOR(0, 0, 40));
    RigidBody* bodies[] = {&body};
    for (int i = 0; i < 2000; ++i) {
        step(bodies, 1);
    }
    EXPECT_NEAR(lengthSq(body.transform.orientation), 1.0f, 1e-5f);
    EXPECT_TRUE(near(body.angularVelocity, VECTOR(0, 0, 40)));
    EXPECT_TRUE(near(body.transform.position, VECTOR()));
}

TEST(RigidBody, ResetMotionKeepsThePose) {
    RigidBody body(nullptr);
    body.transform.position = VECTOR(4, 5, 6);
    body.linearVelocity = VECTOR(1, 1, 1);
    body.angularVelocity = VECTOR(2, 0, 0);
    body.applyForce(VECTOR(1, 0, 0), VECTOR(0, 0, 3), false, false);
    body.resetMotion();
    EXPECT_TRUE(near(body.transform.position, VECTOR(4, 5, 6), 0));
    for (const VECTOR& v : {body.linearVelocity, body.angularVelocity, body.force, body.torque,
                            body.newLinearVelocity, body.newAngularVelocity}) {
        EXPECT_TRUE(near(v, VECTOR(), 0));
    }
}

TEST(RigidBody, WorldInertiaFollowsOrientation) {
    RigidBody body(nullptr);
    body.setInertia(diagonal(1, 2, 4));
    body.transform.orientation = QUAT(0, 0, 0.70710677f, 0.70710677f);  // quarter turn about z
    body.updateWorldInertia();
    // The body's x axis (inertia 1) now lies along world y.
    EXPECT_TRUE(near(body.worldInverseInertia * VECTOR(0, 1, 0), VECTOR(0, 1, 0), 1e-5f));
    EXPECT_TRUE(near(body.worldInverseInertia * VECTOR(1, 0, 0), VECTOR(0.5f, 0, 0), 1e-5f));
    EXPECT_TRUE(near(body.worldInverseInertia * VECTOR(0, 0, 1), VECTOR(0, 0, 0.25f), 1e-5f));
}
