// StepRows: everything the solver's passes read and write, as flat arrays. The preparation
// stage fills it once per step; the passes then walk the rows and touch nothing else.
//
// Terms (as in Constraint.h): J = (linA, angA, linB, angB) a row; m its effective mass; WA, WB
// the bodies' world inverse inertia tensors; v, w a body's new linear and angular velocity;
// P the row's accumulated impulse, lambda the change of P that a visit applies.
//
// The passes visit four rows at once, one in each lane of a RowBatch. A visit reads and writes
// the velocities of its two bodies and its own P, nothing else, and a fixed body's velocities
// never change, so rows that share no moving body commute: any order that keeps, for every
// moving body, its rows in their list order gives every visit the same inputs as list order,
// hence the same results bit for bit. The rows are grouped by dependency level (a row's level is
// one past the last level of an earlier row on either of its moving bodies); the rows of one
// level touch distinct moving bodies, so four of them can be worked side by side, each lane
// doing exactly the scalar arithmetic.
#pragma once

#include "core/Constraint.h"
#include "core/Vector.h"
#include "core/World.h"

class RigidBody;

/// Four floats worked lane by lane: each lane's products, sums, quotients and comparisons are
/// those of the scalar arithmetic, bit for bit (the build does not contract a * b + c).
using Lanes = float __attribute__((vector_size(16)));
/// Per-lane truth of a comparison of Lanes: all bits set or none.
using LaneMask = int __attribute__((vector_size(16)));
inline constexpr int kLaneCount = 4;

/// What a row visit needs of one body, laid out so that four bodies become lanes through two
/// 4 x 4 transposes: new velocities (m/s, rad/s) component by component, linear beside angular,
/// then the mass, which the visit divides by, and 1/mass. Multiplying by a stored inverse
/// rounds otherwise than dividing, except where the inverse is a float exactly (a mass that is
/// a power of two, such as 1): then lambda (1/m) and lambda / m are the same real number, so the
/// same float, and a visit whose bodies all have such masses multiplies, sparing a division that
/// it would wait for.
struct alignas(16) StepBody {
    float vx, wx, vy, wy;
    float vz, wz, mass, inverseMass;
};

/// Four rows of one dependency level, component by component across the lanes. A lane that
/// holds no row reads a fixed body at rest and has zero J, mass and bounds: its visit changes
/// nothing and reports no change.
struct RowBatch {
    Lanes linA[3], angA[3], linB[3], angB[3];  // J, components x, y, z
    Lanes inertiaAngA[3], inertiaAngB[3];      // WA angA, WB angB
    Lanes mass;                                // m
    Lanes bias;
    Lanes lower;
    Lanes upper;
    Lanes accumulated;    // P during the passes; starts at 0 every step
    LaneMask selfJoined;  // lanes whose A and B are one moving body
    bool anySelfJoined;
    bool divides;         // some moving body of the batch has a mass whose inverse is not exact
    int readA[kLaneCount];   // the bodies each lane reads
    int readB[kLaneCount];
    int writeA[kLaneCount];  // where their new velocities go: the body, or a scratch entry for a fixed one
    int writeB[kLaneCount];
};

namespace step_lanes {

/// Lane k of four records' lanes, for each of the four: the 4 x 4 transpose.
inline void transpose(Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) {
    const Lanes t0 = __builtin_shuffle(r0, r1, LaneMask{0, 4, 1, 5});
    const Lanes t1 = __builtin_shuffle(r2, r3, LaneMask{0, 4, 1, 5});
    const Lanes t2 = __builtin_shuffle(r0, r1, LaneMask{2, 6, 3, 7});
    const Lanes t3 = __builtin_shuffle(r2, r3, LaneMask{2, 6, 3, 7});
    r0 = __builtin_shuffle(t0, t1, LaneMask{0, 1, 4, 5});
    r1 = __builtin_shuffle(t0, t1, LaneMask{2, 3, 6, 7});
    r2 = __builtin_shuffle(t2, t3, LaneMask{0, 1, 4, 5});
    r3 = __builtin_shuffle(t2, t3, LaneMask{2, 3, 6, 7});
}

/// Four bodies' velocities and masses as lanes.
struct BodyLanes {
    Lanes vx, wx, vy, wy, vz, wz, mass, inverseMass;

    void load(const StepBody* bodies, const int (&index)[kLaneCount]) {
        vx = lowHalf(bodies[index[0]]);
        wx = lowHalf(bodies[index[1]]);
        vy = lowHalf(bodies[index[2]]);
        wy = lowHalf(bodies[index[3]]);
        vz = highHalf(bodies[index[0]]);
        wz = highHalf(bodies[index[1]]);
        mass = highHalf(bodies[index[2]]);
        inverseMass = highHalf(bodies[index[3]]);
        transpose(vx, wx, vy, wy);
        transpose(vz, wz, mass, inverseMass);
    }
    void store(StepBody* bodies, const int (&index)[kLaneCount]) const {
        Lanes lo0 = vx, lo1 = wx, lo2 = vy, lo3 = wy;
        Lanes hi0 = vz, hi1 = wz, hi2 = mass, hi3 = inverseMass;
        transpose(lo0, lo1, lo2, lo3);
        transpose(hi0, hi1, hi2, hi3);
        setHalves(bodies[index[0]], lo0, hi0);
        setHalves(bodies[index[1]], lo1, hi1);
        setHalves(bodies[index[2]], lo2, hi2);
        setHalves(bodies[index[3]], lo3, hi3);
    }

  private:
    static Lanes lowHalf(const StepBody& b) {
        Lanes lo;
        __builtin_memcpy(&lo, &b.vx, sizeof(Lanes));
        return lo;
    }
    static Lanes highHalf(const StepBody& b) {
        Lanes hi;
        __builtin_memcpy(&hi, &b.vz, sizeof(Lanes));
        return hi;
    }
    static void setHalves(StepBody& b, Lanes lo, Lanes hi) {
        __builtin_memcpy(&b.vx, &lo, sizeof(Lanes));
        __builtin_memcpy(&b.vz, &hi, sizeof(Lanes));
    }
};

}  // namespace step_lanes

/// One visit of four rows: delta = -m (J.v + bias); P becomes P + delta, clamped to its
/// bounds (below lower becomes lower, then above upper becomes upper); the clamped change
/// lambda goes to A, v += linA (lambda / mA) and w += (WA angA) lambda, then the same with B's
/// terms to B, which is read after A is written (a row may join a body to itself). A fixed body's
/// new velocities go to a scratch entry. J.v = ((linA.vA + angA.wA) + linB.vB) + angB.wB, each
/// dot (x + y) + z. Returns the lanes whose |delta| exceeds the tolerance.
[[gnu::always_inline]] inline LaneMask visitRows(RowBatch& r, StepBody* bodies, float tolerance) {
    step_lanes::BodyLanes a;
    step_lanes::BodyLanes b;
    a.load(bodies, r.readA);
    b.load(bodies, r.readB);
    const Lanes linA = (r.linA[0] * a.vx + r.linA[1] * a.vy) + r.linA[2] * a.vz;
    const Lanes angA = (r.angA[0] * a.wx + r.angA[1] * a.wy) + r.angA[2] * a.wz;
    const Lanes linB = (r.linB[0] * b.vx + r.linB[1] * b.vy) + r.linB[2] * b.vz;
    const Lanes angB = (r.angB[0] * b.wx + r.angB[1] * b.wy) + r.angB[2] * b.wz;
    const Lanes jv = ((linA + angA) + linB) + angB;
    const Lanes delta = -r.mass * (jv + r.bias);
    const Lanes oldAccumulated = r.accumulated;
    Lanes accumulated = oldAccumulated + delta;
    accumulated = accumulated < r.lower ? r.lower : accumulated;
    accumulated = accumulated > r.upper ? r.upper : accumulated;
    r.accumulated = accumulated;
    const Lanes lambda = accumulated - oldAccumulated;

    const Lanes perMassA = r.divides ? lambda / a.mass : lambda * a.inverseMass;
    a.vx += r.linA[0] * perMassA;
    a.vy += r.linA[1] * perMassA;
    a.vz += r.linA[2] * perMassA;
    a.wx += r.inertiaAngA[0] * lambda;
    a.wy += r.inertiaAngA[1] * lambda;
    a.wz += r.inertiaAngA[2] * lambda;
    if (r.anySelfJoined) {
        const LaneMask own = r.selfJoined;
        b.vx = own ? a.vx : b.vx;
        b.vy = own ? a.vy : b.vy;
        b.vz = own ? a.vz : b.vz;
        b.wx = own ? a.wx : b.wx;
        b.wy = own ? a.wy : b.wy;
        b.wz = own ? a.wz : b.wz;
    }
    const Lanes perMassB = r.divides ? lambda / b.mass : lambda * b.inverseMass;
    b.vx += r.linB[0] * perMassB;
    b.vy += r.linB[1] * perMassB;
    b.vz += r.linB[2] * perMassB;
    b.wx += r.inertiaAngB[0] * lambda;
    b.wy += r.inertiaAngB[1] * lambda;
    b.wz += r.inertiaAngB[2] * lambda;
    a.store(bodies, r.writeA);
    b.store(bodies, r.writeB);
    return (delta > tolerance) | (delta < -tolerance);
}

class StepRows {
  public:
    /// Rows one step can hold: every constraint of a full world with one row, and as many
    /// again for the kinds with more. A row past it is left out of the step.
    static constexpr int kMaxRows = 2 * World::kMaxConstraints;
    /// Bodies one step can hold: the world's, and as many again met only through a constraint.
    static constexpr int kMaxBodies = 2 * World::kMaxBodies;
    /// Batches one step can need: every batch holds at least one row.
    static constexpr int kMaxBatches = kMaxRows;

    /// Starts a step: the listed bodies, in order, with their new velocities.
    void begin(RigidBody* const* list, int count);
    /// Appends row j of c with its bias and bounds to a batch of its level; the effective mass
    /// and the inertia products are taken here. False, with nothing stored, when full.
    bool add(Constraint& c, int j, const JacobianRow& row, float bias, const ImpulseBounds& bounds);
    /// Orders the batches by level for the passes. Call once after the last add.
    void orderByLevel();
    /// Ends a step: the solved velocities go back to the bodies, P to the constraints.
    void end();

    /// J of the i-th row added, as the kind gave it.
    JacobianRow jacobian(int i) const;

    int rowCount = 0;
    int batchCount = 0;
    RowBatch batches[kMaxBatches];  // in the order made; each holds rows of one level
    int order[kMaxBatches];         // the batches in the order of the passes; orderByLevel
    int bodyCount = 0;
    // The step's bodies, then an entry at rest for the empty lanes to read and one that takes
    // the writes of fixed bodies.
    StepBody bodies[kMaxBodies + 2];

  private:
    static constexpr int kRestingEntry = kMaxBodies;
    static constexpr int kScratchEntry = kMaxBodies + 1;

    /// Index of body b in `bodies`, appending it when the step has not met it yet; -1 when full.
    int indexOf(RigidBody* b);
    /// A batch of the given level with a free lane, made when there is none; -1 when full.
    int batchOfLevel(int level);

    RigidBody* owners[kMaxBodies] = {};        // the body behind each entry of `bodies`
    bool fixed[kMaxBodies] = {};               // the body of each entry refuses impulses
    bool exactInverse[kMaxBodies] = {};        // its inverseMass is 1/mass without rounding
    int nextLevel[kMaxBodies] = {};            // least level of a body's next row
    int levelCount = 0;                        // levels met this step
    int openBatch[kMaxRows] = {};              // the batch of each level that takes its next row
    int levelOf[kMaxBatches] = {};             // each batch's level
    int lanesUsed[kMaxBatches] = {};           // the lanes of each batch that hold rows
    int laneOfRow[kMaxRows] = {};              // where each row went: batch * kLaneCount + lane
    float* impulseOf[kMaxBatches * kLaneCount] = {};  // the constraint's own slot of each lane's row, for P
    int levelStart[kMaxRows + 1] = {};         // orderByLevel: first slot of each level
};
