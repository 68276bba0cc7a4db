// The grab's spring on free bodies: where its force cap binds the motion has a closed form,
// and where it does not the grab point settles on the target.
#include <gtest/gtest.h>

#include "SceneHelper.h"
#include "TestUtil.h"
#include "constraints/GrabConstraint.h"

namespace {

/// Gravity of the demo scene (m/s^2).
constexpr float kG = 20.0f;
/// The cap in weights that the application gives a grab (1).
constexpr float kWeights = 3.0f;

}  // namespace

// Pulled towards a target far above, a body gains (F - m g) dt of upward momentum per step:
// with F = 3 m g it rises at 2 g whatever its mass, and never sideways.
TEST(GrabConstraint, FarTargetRisesAtTheCappedAcceleration) {
    for (float mass : {1.0f, 50.0f}) {
        SCOPED_TRACE(mass);
        Scene scene(VECTOR(0, 0, -kG));
        RigidBody* body = scene.add(VECTOR(0, 0, 0), mass);
        GrabConstraint grab;
        grab.init(body, VECTOR(0, 0, 0), kWeights * mass * kG);
        grab.setTarget(VECTOR(0, 0, 1000));
        scene.add(&grab);
        constexpr int kSteps = 30;
        for (int i = 0; i < kSteps; ++i) {
            scene.step();
        }
        const float expected = (kWeights - 1.0f) * kG * kDt * kSteps;
        EXPECT_NEAR(body->linearVelocity.z, expected, 1e-3f * expected);
        EXPECT_TRUE(near(body->linearVelocity, VECTOR(0, 0, body->linearVelocity.z), 1e-6f));
    }
}

// Grabbed at a corner and pulled 1 m sideways and up, the body hangs with the grab point on
// the target, its centre below it.
TEST(GrabConstraint, NearTargetIsReachedAndHeldAgainstGravity) {
    Scene scene(VECTOR(0, 0, -kG));
    RigidBody* body = scene.add(VECTOR(0, 0, 0));
    GrabConstraint grab;
    grab.init(body, VECTOR(0.5f, 0.5f, 0.5f), kWeights * kG);
    const VECTOR target(1.0f, 0.5f, 1.5f);
    grab.setTarget(target);
    scene.add(&grab);
    for (int i = 0; i < 600; ++i) {
        scene.step();
    }
    EXPECT_TRUE(near(grab.grabPoint(), target, 0.01f));
    EXPECT_LT(body->transform.position.z, target.z);
    EXPECT_TRUE(finiteState(*body));
}
