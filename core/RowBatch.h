// RowBatch: eight rows of one dependency level, laid out for the solver's passes, and the
// record of a body that they read and write.
//
// Terms as in StepRows.h.
//
// The passes visit eight rows at once, one in each lane of a RowBatch. A visit reads and writes
// the velocities of its two bodies and its own P, nothing else, and a fixed body's velocities
// never change, so rows that share no moving body commute: any order that keeps, for every
// moving body, its rows in their list order gives every visit the same inputs as list order,
// hence the same results bit for bit. The rows are grouped by dependency level (a row's level is
// one past the last level of an earlier row on either of its moving bodies); the rows of one
// level touch distinct moving bodies, so eight of them can be worked side by side, each lane
// doing exactly the scalar arithmetic. A visit is one long chain of dependent operations, and
// the processor overlaps few of them: the more rows one chain carries, the fewer chains a pass
// waits for.
#pragma once

/// Eight floats worked lane by lane: each lane's products, sums, quotients and comparisons are
/// those of the scalar arithmetic, bit for bit (the build does not contract a * b + c).
using Lanes = float __attribute__((vector_size(32)));
/// Per-lane truth of a comparison of Lanes: all bits set or none.
using LaneMask = int __attribute__((vector_size(32)));
inline constexpr int kLaneCount = 8;

/// What a row visit needs of one body, laid out so that eight bodies become lanes through one
/// 8 x 8 transpose: new velocities (m/s, rad/s) component by component, linear beside angular,
/// then the mass, which the visit divides by, and 1/mass. Multiplying by a stored inverse
/// rounds otherwise than dividing, except where the inverse is a float exactly (a mass that is
/// a power of two, such as 1): then lambda (1/m) and lambda / m are the same real number, so the
/// same float, and a visit whose bodies all have such masses multiplies, sparing a division that
/// it would wait for.
struct alignas(32) StepBody {
    float vx, wx, vy, wy, vz, wz, mass, inverseMass;
};

/// Eight rows of one dependency level, component by component across the lanes. A lane that
/// holds no row reads a fixed body at rest and has zero J, mass and bounds: its visit changes
/// nothing and reports no change.
struct RowBatch {
    Lanes linA[3], angA[3], linB[3], angB[3];  // J, components x, y, z
    Lanes inertiaAngA[3], inertiaAngB[3];      // WA angA, WB angB
    Lanes mass;                                // m
    Lanes bias;
    Lanes lower;
    Lanes upper;
    Lanes accumulated;    // P during the passes; starts at 0, or warm at the held impulse
    LaneMask selfJoined;  // lanes whose A and B are one moving body
    bool anySelfJoined;
    bool divides;           // some moving body of the batch has a mass whose inverse is not exact
    bool linked;            // some lane's bounds follow other rows' impulses (StepRows::followLinks)
    int readA[kLaneCount];  // the bodies each lane reads
    int readB[kLaneCount];
    int writeA[kLaneCount];  // where their new velocities go: the body, or a scratch entry for a fixed one
    int writeB[kLaneCount];
};
