// StepRows: everything the solver's passes read and write, as flat arrays. The preparation
// stage fills it once per step; the passes then walk the rows in order and touch nothing else.
//
// Terms (as in Constraint.h): J = (linA, angA, linB, angB) a row; m its effective mass; WA, WB
// the bodies' world inverse inertia tensors; v, w a body's new linear and angular velocity;
// P the row's accumulated impulse, lambda the change of P that a visit applies.
#pragma once

#include <limits>

#include "core/Constraint.h"
#include "core/Vector.h"

class RigidBody;

/// What a row visit needs of one body, in the form the row arithmetic uses it: the mass
/// itself (the visit divides by it; multiplying by a stored inverse would round differently).
struct StepBody {
    VECTOR v;           // new linear velocity (m/s); from the body, back to it after the passes
    VECTOR w;           // new angular velocity (rad/s); as v
    float mass = 1.0f;  // kg
    bool fixed = false; // refuses impulses
};

/// One scalar row of a constraint, prepared for a whole step.
struct StepRow {
    JacobianRow row;     // J
    VECTOR inertiaAngA;  // WA angA
    VECTOR inertiaAngB;  // WB angB
    float mass = 0.0f;   // m = 1 / (J M^-1 J^T)
    float bias = 0.0f;   // the kind's bias for this row (m/s or rad/s)
    float lower = -std::numeric_limits<float>::infinity();  // least P (N s)
    float upper = std::numeric_limits<float>::infinity();   // greatest P (N s)
    float accumulated = 0.0f;  // P during the passes; starts at 0 every step
    int bodyA = 0;             // index into StepRows::bodies
    int bodyB = 0;             // index into StepRows::bodies
    float* impulse = nullptr;  // the constraint's own slot, which receives P after the passes
};

/// Keeps P within bounds in the kinds' order: below lower becomes lower, then above upper
/// becomes upper.
inline float clampToBounds(float accumulated, const ImpulseBounds& bounds) {
    if (accumulated < bounds.lower) {
        accumulated = bounds.lower;
    }
    if (accumulated > bounds.upper) {
        accumulated = bounds.upper;
    }
    return accumulated;
}

/// One visit of a row: delta = -m (J.v + bias); P becomes P + delta, clamped; the clamped
/// change lambda goes to each body that is not fixed, lambda linA / mA and lambda (WA angA)
/// on A, the same with B's terms on B. Returns delta, whose size the tolerance test reads.
inline float visitRow(StepRow& r, StepBody* bodies) {
    const JacobianRow& j = r.row;
    StepBody& a = bodies[r.bodyA];
    StepBody& b = bodies[r.bodyB];
    float jv = dot(j.linA, a.v) + dot(j.angA, a.w) + dot(j.linB, b.v) + dot(j.angB, b.w);
    float delta = -r.mass * (jv + r.bias);
    float oldAccumulated = r.accumulated;
    float newAccumulated = clampToBounds(oldAccumulated + delta, {r.lower, r.upper});
    r.accumulated = newAccumulated;
    float lambda = newAccumulated - oldAccumulated;
    if (!a.fixed) {
        a.v += j.linA * (lambda / a.mass);
        a.w += r.inertiaAngA * lambda;
    }
    if (!b.fixed) {
        b.v += j.linB * (lambda / b.mass);
        b.w += r.inertiaAngB * lambda;
    }
    return delta;
}

class StepRows {
  public:
    /// Rows one step can hold: every constraint of a full world with one row, and as many
    /// again for the kinds with more. A row past it is left out of the step.
    static constexpr int kMaxRows = 2 * 74240;
    /// Bodies one step can hold: the world's, and as many again met only through a constraint.
    static constexpr int kMaxBodies = 2 * 1024;

    /// Starts a step: the listed bodies, in order, with their new velocities.
    void begin(RigidBody* const* list, int count);
    /// Appends row j of c with its bias and bounds; the effective mass and the inertia
    /// products are taken here. False, with nothing stored, when the buffer is full.
    bool add(Constraint& c, int j, const JacobianRow& row, float bias, const ImpulseBounds& bounds);
    /// Puts the rows in an order of the same results that lets the processor overlap them
    /// (see the .cpp). Call once after the last add.
    void orderByDependency();
    /// Ends a step: the solved velocities go back to the bodies, P to the constraints.
    void end();

    int rowCount = 0;
    StepRow rows[kMaxRows];
    int bodyCount = 0;
    StepBody bodies[kMaxBodies];

  private:
    /// Index of body b in `bodies`, appending it when the step has not met it yet; -1 when full.
    int indexOf(RigidBody* b);

    RigidBody* owners[kMaxBodies] = {};  // the body behind each entry of `bodies`
    int levelOf[kMaxRows] = {};          // orderByDependency: each row's level
    int levelStart[kMaxRows + 1] = {};   // orderByDependency: first slot of each level
    int nextLevel[kMaxBodies] = {};      // orderByDependency: least level of a body's next row
    StepRow ordered[kMaxRows];           // orderByDependency: the rows in their new order
};
