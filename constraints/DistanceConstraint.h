// DistanceConstraint: keeps a point of body A and a point of body B at the distance they had
// when the constraint was first solved. In rope mode it only pulls.
//
// Terms (world frame, from the committed poses): pA, pB the attachment points; rA, rB their
// offsets from the centres; d = pB - pA the separation; L the rest length. The row
// J = (-d, -(rA x d), d, rB x d) is not normalised: J.v = d.(vB - vA) = |d| (d|d|/dt), so the
// effective mass carries 1/|d|^2. A negative impulse pulls the points together.
#pragma once

#include "core/Constraint.h"
#include "core/Vector.h"

class DistanceConstraint final : public Constraint {
  public:
    /// Share of the length error removed per step (1).
    static constexpr float kCorrectionRate = 0.8f;
    /// Separation at or below which the points coincide and the row is left out (m).
    static constexpr float kMinSeparation = 0.0001f;

    /// Anchors in each body's frame. The rest length is taken by the first update.
    void init(RigidBody* a, const VECTOR& anchorA, RigidBody* b, const VECTOR& anchorB, bool ropeOnly);
    /// World attachment points (pA, pB) of the committed poses.
    VECTOR worldPointA() const;
    VECTOR worldPointB() const;

    int getType() const override { return 1; }
    void draw() override;
    void update() override;
    float bias(int row, float dt) override;
    /// A rope pulls only: at most 0. Otherwise unbounded.
    ImpulseBounds impulseBounds(int row) const override;
    bool getRow(int row, JacobianRow& out) override;
    bool isActive() const override { return length(separation) > kMinSeparation; }

    VECTOR anchorA;           // attachment point, A's frame; init
    VECTOR anchorB;           // attachment point, B's frame; init
    bool ropeOnly = false;    // may only pull; init
    VECTOR separation;        // pB - pA, world frame (m); update, every step
    float restLength = 0.0f;  // target distance (m); 0 until the first update takes it
};
