// A small headless world for the constraint tests: bodies made in code, constraints added
// through World, and the committed step of the application (solve, commit, drop the dead).
#pragma once

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Constraint.h"
#include "core/DebugDraw.h"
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
        int passes = solve(world->gravity, dt, world->bodies, world->bodyCount, world->constraints,
                           world->constraintCount);
        world->commitBodies();
        world->removeDeadConstraints();
        return passes;
    }

    std::unique_ptr<World> world;
    std::deque<RigidBody> store;
};

/// Records the drawing calls as text, one entry per call.
class RecordingDraw final : public DebugDraw {
  public:
    void applyTransform(const TRANSFORM& t) override {
        calls.push_back(t.position == VECTOR() && t.orientation.w == 1.0f ? "identity" : "transform");
    }
    void plainColorMode() override { calls.push_back("plain"); }
    void setColor(float r, float g, float b) override { calls.push_back("color " + text({r, g, b})); }
    void drawArrow(const VECTOR& p, const VECTOR& v) override {
        calls.push_back("arrow " + text(p) + text(v));
    }
    void drawLine(const VECTOR& a, const VECTOR& b) override { calls.push_back("line " + text(a) + text(b)); }
    void drawGradientLine(const VECTOR&, const VECTOR&, const VECTOR&, const VECTOR&) override {
        calls.push_back("gradient");
    }
    void drawBox(const VECTOR&, const VECTOR&) override { calls.push_back("box"); }
    void drawPolygon(std::span<const VECTOR>) override { calls.push_back("polygon"); }
    void drawPlane(const VECTOR&, const VECTOR&) override { calls.push_back("plane"); }
    void drawModel(Model&, const TRANSFORM&) override { calls.push_back("model"); }
    int drawMode() const override { return 0; }

    /// A vector rounded to 0.01 as "(x y z)".
    static std::string text(const VECTOR& v) {
        char s[64];
        std::snprintf(s, sizeof s, "(%.2f %.2f %.2f)", v.x + 0.0f, v.y + 0.0f, v.z + 0.0f);
        return s;
    }

    std::vector<std::string> calls;
};
