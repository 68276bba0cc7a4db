// The figures the live graphs plot, on worlds built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "collision/WorldMeasures.h"
#include "constraints/ContactConstraint.h"
#include "constraints/DistanceConstraint.h"
#include "core/Matrix.h"
#include "core/RigidBody.h"
#include "core/World.h"

TEST(WorldMeasures, KineticEnergyOfTheBodiesThatAreNotFixed) {
    auto world = std::make_unique<World>();
    EXPECT_EQ(kineticEnergy(*world), 0.0);
    // 1/2 m v.v = 1/2 2 9 = 9. Turned a quarter about z, the body's x axis is the world's y: a
    // spin about world x is one about body -y, and 1/2 w.(I w) = 1/2 Iyy = 1 (with the tensor
    // left unturned it would be 1/2 Ixx).
    RigidBody moving(nullptr);
    moving.setMass(2.0f);
    moving.setInertia(diagonal(1.0f, 2.0f, 3.0f));
    const float half = static_cast<float>(std::sqrt(0.5));
    moving.transform.orientation = QUAT(0.0f, 0.0f, half, half);
    moving.linearVelocity = VECTOR(1.0f, 2.0f, 2.0f);
    moving.angularVelocity = VECTOR(1.0f, 0.0f, 0.0f);
    // A fixed body's velocities are not motion of the scene.
    RigidBody fixed(nullptr);
    fixed.fixed = true;
    fixed.linearVelocity = VECTOR(5.0f, 0.0f, 0.0f);
    world->addBody(&fixed);
    world->addBody(&moving);
    EXPECT_NEAR(kineticEnergy(*world), 10.0, 1e-5);
}

TEST(WorldMeasures, DeepestPenetrationAmongTheContacts) {
    auto world = std::make_unique<World>();
    EXPECT_EQ(deepestPenetration(*world), 0.0f);
    RigidBody below(nullptr);
    RigidBody above(nullptr);
    world->addBody(&below);
    world->addBody(&above);
    // A's top at z = 0 with its normal up, B's bottom sunk to z = -depth with its normal down.
    auto contact = [&](float x, float depth) {
        auto c = std::make_unique<ContactConstraint>();
        c->init(&below, &above, VECTOR(x, 0, 0), VECTOR(0, 0, 1), VECTOR(x, 0, -depth), VECTOR(0, 0, -1),
                0.0f);
        return c;
    };
    auto apart = contact(0.0f, -0.03f);
    world->addConstraint(apart.get());
    EXPECT_EQ(deepestPenetration(*world), 0.0f);  // a contact that does not overlap
    auto shallow = contact(1.0f, 0.02f);
    auto deep = contact(-1.0f, 0.05f);
    DistanceConstraint rope;
    rope.init(&below, VECTOR(0, 0, 0), &above, VECTOR(0, 0, 5), true);
    world->addConstraint(shallow.get());
    world->addConstraint(&rope);
    world->addConstraint(deep.get());
    EXPECT_NEAR(deepestPenetration(*world), 0.05f, 1e-6f);
}
