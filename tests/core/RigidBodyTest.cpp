#include <gtest/gtest.h>

#include <cmath>

#include "TestUtil.h"
#include "core/Matrix.h"
#include "core/RigidBody.h"
#include "core/Solver.h"
#include "core/StepRows.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
const VECTOR kGravity(0, 0, -9.8f);

/// One committed step of free bodies (no constraints).
void step(RigidBody* const* bodies, int count) {
    StepRows rows;
    solve(rows, kGravity, kDt, bodies, count, nullptr, 0);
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

// The gyroscopic term does no work: one step keeps the spin's energy, leaves a spin about a
// principal axis as it is, and turns any other; without the flag the spin is untouched.
TEST(RigidBody, GyroscopicTermKeepsEnergyAndTurnsOnlyOffAxisSpins) {
    RigidBody body(nullptr);
    body.setInertia(diagonal(1.0f, 2.0f, 3.0f));
    body.transform.orientation = QUAT(0.1f, 0.2f, 0.3f, 0.927f);
    const float n = std::sqrt(lengthSq(body.transform.orientation));
    body.transform.orientation = QUAT(0.1f / n, 0.2f / n, 0.3f / n, 0.927f / n);
    body.gravityEnabled = false;
    body.updateWorldInertia();
    const MATRIX r = rotationMatrix(body.transform.orientation);
    const auto energy = [&](const VECTOR& w) {
        const VECTOR wb = transpose(r) * w;
        return 0.5f * dot(wb, body.inertia * wb);
    };
    struct Case {
        const char* name;
        VECTOR spin;  // world frame
        bool gyroscopic;
        bool turns;  // the step changes the spin's direction
    };
    const Case cases[] = {
        {"about the intermediate axis exactly", r * VECTOR(0, 4, 0), true, false},
        {"off every axis", r * VECTOR(1, 4, 2), true, true},
        {"off every axis, without the term", r * VECTOR(1, 4, 2), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body.gyroscopic = c.gyroscopic;
        body.angularVelocity = c.spin;
        body.integrateVelocities(VECTOR(), kDt);
        EXPECT_NEAR(energy(body.newAngularVelocity), energy(c.spin), 1e-5f * energy(c.spin));
        EXPECT_EQ(near(body.newAngularVelocity, c.spin, 1e-5f), !c.turns);
    }
}
