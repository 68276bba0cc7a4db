// A small headless world for the constraint tests: bodies made in code, constraints added
// through World, and the committed step of the application (solve, commit, drop the dead).
#pragma once

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "core/Constraint.h"
#include "core/Quat.h"
#include "core/RigidBody.h"
#include "core/Solver.h"
#include "core/World.h"

/// Frame time of the demo (s).
inline constexpr float kDt = 1.0f / 60.0f;

/// Rotation by `angle` radians about the unit `axis`.
inline QUAT axisAngle(const VECTOR& axis, float angle) {
    float s = static_cast<float>(std::sin(0.5 * angle));
    return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(0.5 * angle))};
}

class Scene {
  public:
    explicit Scene(const VECTOR& gravity) : world(std::make_unique<World>()) { world->gravity = gravity; }

    /// A body at rest at `position` with inertia mass x identity; its prediction equals its pose.
    /// A fixed body is static scenery here: without gravity its prediction stays where it is.
    RigidBody* add(const VECTOR& position, float mass = 1.0f, bool fixed = false,
                   const QUAT& orientation = QUAT()) {
        RigidBody& b = store.emplace_back(nullptr);
        b.setMass(mass);
        b.setInertia(diagonal(mass, mass, mass));
        b.transform.position = position;
        b.transform.orientation = orientation;
        b.newTransform = b.transform;
        b.fixed = fixed;
        b.gravityEnabled = !fixed;
        world->addBody(&b);
        return &b;
    }

    void add(Constraint* c) { world->addConstraint(c); }

    /// One committed step; returns the solver's pass count.
    int step(float dt = kDt) {
        int passes = solve(*world, dt, settings);
        world->commitBodies();
        world->removeDeadConstraints();
        return passes;
    }

    std::unique_ptr<World> world;
    std::deque<RigidBody> store;
    SolverSettings settings;  // every step's
};
