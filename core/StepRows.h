// StepRows: everything the solver's passes read and write, as flat arrays. The preparation
// stage fills it once per step; the passes then walk the rows and touch nothing else.
//
// Terms (as in Constraint.h): J = (linA, angA, linB, angB) a row; m its effective mass; WA, WB
// the bodies' world inverse inertia tensors; v, w a body's new linear and angular velocity;
// P the row's accumulated impulse, lambda the change of P that a visit applies.
#pragma once

#include "core/Constraint.h"
#include "core/Vector.h"
#include "core/World.h"

class RigidBody;

/// Two floats worked on lane by lane: each lane's products and sums are those the scalar
/// arithmetic makes, bit for bit, two at a time.
using LanePair = float __attribute__((vector_size(8)));

/// What a row visit needs of one body, in the form the row arithmetic uses it: the new
/// velocities component by component, linear beside angular, as a row's parts meet them; the
/// mass itself, which the visit divides by. Multiplying by a stored inverse rounds otherwise,
/// except where the inverse is a float exactly (a mass that is a power of two, such as 1):
/// then lambda (1/m) and lambda / m are the same real number, so the same float, and the
/// visit multiplies, sparing a division that every visit would otherwise wait for.
struct StepBody {
    LanePair x;          // (v.x, w.x): new linear (m/s) and angular (rad/s) velocity, x
    LanePair y;          // (v.y, w.y)
    LanePair z;          // (v.z, w.z)
    float mass;          // kg
    float inverseMass;   // 1/kg, exactly 1/mass where exactInverse
    bool exactInverse;   // inverseMass is 1/mass without rounding
    bool fixed;          // refuses impulses
};

/// lambda / m as the division gives it.
inline float perMass(float lambda, const StepBody& b) {
    return b.exactInverse ? lambda * b.inverseMass : lambda / b.mass;
}

/// One scalar row of a constraint, prepared for a whole step. Each body's two Jacobian parts
/// sit component by component beside each other, as do the two vectors that lambda scales
/// into that body's velocity change. Like StepBody a plain record without initialisers, so
/// that the buffers of a full world cost no memory until used.
struct StepRow {
    LanePair jA[3];      // (linA, angA), component x, y, z
    LanePair jB[3];      // (linB, angB)
    LanePair kA[3];      // (linA, WA angA): A's (v, w) change per (lambda / mA, lambda)
    LanePair kB[3];      // (linB, WB angB)
    float mass;          // m = 1 / (J M^-1 J^T)
    float bias;          // the kind's bias for this row (m/s or rad/s)
    float lower;         // least P (N s)
    float upper;         // greatest P (N s)
    float accumulated;   // P during the passes; starts at 0, or where warmStart sets it
    int bodyA;           // index into StepRows::bodies
    int bodyB;           // index into StepRows::bodies

    /// J, as the kind gave it.
    JacobianRow jacobian() const;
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
/// on A, then the same with B's terms on B. Returns delta, whose size the tolerance test
/// reads. J.v = linA.vA + angA.wA + linB.vB + angB.wB, each dot (x + y) + z.
[[gnu::always_inline]] inline float visitRow(StepRow& r, StepBody* bodies) {
    StepBody& a = bodies[r.bodyA];
    StepBody& b = bodies[r.bodyB];
    const LanePair dA = (r.jA[0] * a.x + r.jA[1] * a.y) + r.jA[2] * a.z;  // (linA.vA, angA.wA)
    const LanePair dB = (r.jB[0] * b.x + r.jB[1] * b.y) + r.jB[2] * b.z;  // (linB.vB, angB.wB)
    float jv = ((dA[0] + dA[1]) + dB[0]) + dB[1];
    float delta = -r.mass * (jv + r.bias);
    float oldAccumulated = r.accumulated;
    float newAccumulated = clampToBounds(oldAccumulated + delta, {r.lower, r.upper});
    r.accumulated = newAccumulated;
    float lambda = newAccumulated - oldAccumulated;
    // B is read again after A is written: a row may join a body to itself.
    if (!a.fixed) {
        const LanePair s = {perMass(lambda, a), lambda};
        a.x += r.kA[0] * s;
        a.y += r.kA[1] * s;
        a.z += r.kA[2] * s;
    }
    if (!b.fixed) {
        const LanePair s = {perMass(lambda, b), lambda};
        b.x += r.kB[0] * s;
        b.y += r.kB[1] * s;
        b.z += r.kB[2] * s;
    }
    return delta;
}

/// Gives row r's impulse lambda to its bodies as a visit gives its change: lambda linA / mA
/// and lambda (WA angA) on A unless A is fixed, then the same with B's terms on B; that is
/// v += M^-1 J^T lambda.
inline void applyRowImpulse(const StepRow& r, StepBody* bodies, float lambda) {
    StepBody& a = bodies[r.bodyA];
    if (!a.fixed) {
        const LanePair s = {perMass(lambda, a), lambda};
        a.x += r.kA[0] * s;
        a.y += r.kA[1] * s;
        a.z += r.kA[2] * s;
    }
    StepBody& b = bodies[r.bodyB];
    if (!b.fixed) {
        const LanePair s = {perMass(lambda, b), lambda};
        b.x += r.kB[0] * s;
        b.y += r.kB[1] * s;
        b.z += r.kB[2] * s;
    }
}

class StepRows {
  public:
    /// Rows one step can hold: every constraint of a full world with one row, and as many
    /// again for the kinds with more. A row past it is left out of the step.
    static constexpr int kMaxRows = 2 * World::kMaxConstraints;
    /// Bodies one step can hold: the world's, and as many again met only through a constraint.
    static constexpr int kMaxBodies = 2 * World::kMaxBodies;

    /// Starts a step: the listed bodies, in order, with their new velocities.
    void begin(RigidBody* const* list, int count);
    /// Appends row j of c with its bias and bounds; the effective mass and the inertia
    /// products are taken here. False, with nothing stored, when the buffer is full.
    bool add(Constraint& c, int j, const JacobianRow& row, float bias, const ImpulseBounds& bounds);
    /// Fills `order` with an order of the rows that gives the results of list order and lets
    /// the processor overlap them (see the .cpp). Call once after the last add.
    void orderByDependency();
    /// Starts every row from the impulse its constraint holds (the solver zeroes those it does
    /// not carry over), clamped to the row's bounds, and gives each starting impulse to the
    /// bodies, in list order. Call after the last add, before the passes.
    void warmStart();
    /// Ends a step: the solved velocities go back to the bodies, P to the constraints.
    void end();

    int rowCount = 0;
    StepRow rows[kMaxRows];  // in list order, as added
    int order[kMaxRows];     // the rows in the order of the passes; orderByDependency
    int bodyCount = 0;
    StepBody bodies[kMaxBodies];

  private:
    /// Index of body b in `bodies`, appending it when the step has not met it yet; -1 when full.
    int indexOf(RigidBody* b);

    RigidBody* owners[kMaxBodies] = {};  // the body behind each entry of `bodies`
    float* impulseOf[kMaxRows] = {};     // the constraint's own slot of each row, for P
    int levelOf[kMaxRows] = {};          // orderByDependency: each row's level
    int levelStart[kMaxRows + 1] = {};   // orderByDependency: first slot of each level
    int nextLevel[kMaxBodies] = {};      // orderByDependency: least level of a body's next row
};
