// GrabConstraint: the user's hand. It pulls a point of body A towards a target point in the
// world, softly: each step it closes only a share of the gap, and its force along each world
// axis is capped, so a grabbed body follows the pointer, can be lifted, and cannot be thrown
// about or used to break the scene apart. The world side is a fixed body of its own placed at
// the target; the constraint joins the world while a grab lasts and leaves it at the release.
//
// Terms (world frame, from the committed pose of A): pA the grab point, rA = pA - A's centre;
// q the target; C = pA - q the error; e0, e1, e2 the world axes; F the force cap (N);
// beta = kPullRate; w A's committed angular velocity; WA its world inverse inertia.
// Rows 0..2, the pull: J = (ej, rA x ej, 0, 0), so J.v = (vA + wA x rA).ej, the grab point's
// speed along ej; bias beta C.ej / dt, so the passes drive that speed to -beta C.ej / dt (a
// share beta of the error per step); |P| <= F dt.
// Rows 3..5, the hold: J = (0, ej, 0, 0), J.v = wA.ej, no bias; |P| <= kSpinDamping mj |w.ej|
// with mj = 1 / (ej.(WA ej)), a share of the impulse that would stop the turn about ej.
//
// Three rows along the world axes rather than one along C: a row along C alone leaves the
// point free across it, so a lifted body swings about the target with nothing to damp it, and
// the row's direction flips whenever the error passes through zero. Three fixed axes hold the
// point in every direction, and gravity meets only the z row, so a body hangs whenever
// F > m g, whatever the sideways pull. The price is a box-shaped cap: with all three rows at
// their bound the pull reaches sqrt(3) F.
//
// The hold rows are there because the engine damps nothing: a body held by one point and
// carried sideways would swing about it like a pendulum for as long as the grab lasts. They
// only brake a turn, by a share of it each step, and never hold the body against a torque, so
// a body still hangs below its grab point and can be turned by what it meets.
#pragma once

#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/Vector.h"

class GrabConstraint final : public Constraint {
  public:
    /// Share of the error closed per step (1): soft, a fifth of the gap every step.
    static constexpr float kPullRate = 0.2f;
    /// getType of a grab.
    static constexpr int kType = 6;
    /// Share of the grabbed body's turn braked per step (1).
    static constexpr float kSpinDamping = 0.1f;
    /// Pull rows: one per world axis; as many hold rows follow them.
    static constexpr int kAxisRows = 3;
    /// Half-side of the box drawn at the target (m).
    static constexpr float kTargetMarkHalf = 0.08f;

    /// The world side starts fixed at the origin; init places it.
    GrabConstraint();

    /// Pulls the world point grabPoint of body a (taken into a's frame through its committed
    /// pose) towards grabPoint itself, with at most maxForce along each axis (N).
    void init(RigidBody* a, const VECTOR& grabPoint, float maxForce);
    /// Moves the target to the world point q.
    void setTarget(const VECTOR& q) { anchor.transform.position = q; }
    const VECTOR& target() const { return anchor.transform.position; }
    /// The grab point pA of A's committed pose.
    VECTOR grabPoint() const;

    int getType() const override { return kType; }
    /// A line from the grab point to the target, with a small box at the target.
    void draw() override;
    void update() override;
    /// The step's caps: F dt for the pull rows, a share of the stopping impulse for the hold rows.
    void prepare(float dt) override;
    bool getRow(int row, JacobianRow& out) override;
    float bias(int row, float dt) override;
    /// Pull rows: |P| <= F dt, with the dt of the step being prepared. Hold rows: the share
    /// of the stopping impulse.
    ImpulseBounds impulseBounds(int row) const override;
    int rowCount() const override { return 2 * kAxisRows; }

    RigidBody anchor{nullptr};          // the world side: fixed, placed at the target q
    VECTOR anchorA;                     // grab point, A's frame; init
    float maxForce = 0.0f;              // F, the cap along each axis (N); init
    VECTOR offset;                      // rA, world frame (m); every step
    VECTOR error;                       // C = pA - q, world frame (m); every step
    float stepImpulse = 0.0f;           // F dt of the step being prepared (N s); prepare
    float holdImpulse[kAxisRows] = {};  // cap of each hold row, this step (N m s); prepare
};
