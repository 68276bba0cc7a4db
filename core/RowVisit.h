// RowVisit: the row arithmetic of the solver's passes, once, for a batch's eight lanes at a time
// (where the processor has AVX2) or for each half of four (elsewhere). The lanes of one width are
// a vector type V: each lane's products, sums, quotients and comparisons are those of the scalar
// arithmetic, bit for bit, so both widths give the same results.
//
// Terms as in StepRows.h.
#pragma once

#include "core/RowBatch.h"
#include "core/VectorLanes.h"

// Every function here is inlined into the pass that calls it, so no vector crosses a call and
// the warning about how calls would pass eight-float vectors without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

/// Four floats: half a batch's lanes.
using HalfLanes = float __attribute__((vector_size(16)));
using HalfMask = int __attribute__((vector_size(16)));

namespace row_visit {

using vector_lanes::shuffle;

/// Lanes `half` (of sizeof(field) / sizeof(V) parts) of a batch field, as V.
template <typename V, typename Field>
[[gnu::always_inline]] inline V part(const Field& field, int half) {
    V v;
    __builtin_memcpy(&v, reinterpret_cast<const char*>(&field) + half * sizeof(V), sizeof(V));
    return v;
}

template <typename V, typename Field>
[[gnu::always_inline]] inline void setPart(Field& field, int half, const V& v) {
    __builtin_memcpy(reinterpret_cast<char*>(&field) + half * sizeof(V), &v, sizeof(V));
}

/// The record of body b as one vector of its eight floats.
[[gnu::always_inline]] inline Lanes record(const StepBody& b) {
    return part<Lanes>(b, 0);
}

/// Row k of the eight records r0..r7 becomes their lane k: the 8 x 8 transpose (its own inverse).
[[gnu::always_inline]] inline void transpose(Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3, Lanes& r4, Lanes& r5,
                                             Lanes& r6, Lanes& r7) {
    // Interleave pairs of records within each half, then pairs of pairs, then join the halves.
    const Lanes t0 = shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r0, r1);
    const Lanes t1 = shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r0, r1);
    const Lanes t2 = shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r2, r3);
    const Lanes t3 = shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r2, r3);
    const Lanes t4 = shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r4, r5);
    const Lanes t5 = shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r4, r5);
    const Lanes t6 = shuffle<0, 8, 1, 9, 4, 12, 5, 13>(r6, r7);
    const Lanes t7 = shuffle<2, 10, 3, 11, 6, 14, 7, 15>(r6, r7);
    const Lanes u0 = shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t0, t2);
    const Lanes u1 = shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t0, t2);
    const Lanes u2 = shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t1, t3);
    const Lanes u3 = shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t1, t3);
    const Lanes u4 = shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t4, t6);
    const Lanes u5 = shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t4, t6);
    const Lanes u6 = shuffle<0, 1, 8, 9, 4, 5, 12, 13>(t5, t7);
    const Lanes u7 = shuffle<2, 3, 10, 11, 6, 7, 14, 15>(t5, t7);
    r0 = shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u0, u4);
    r1 = shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u1, u5);
    r2 = shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u2, u6);
    r3 = shuffle<0, 1, 2, 3, 8, 9, 10, 11>(u3, u7);
    r4 = shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u0, u4);
    r5 = shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u1, u5);
    r6 = shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u2, u6);
    r7 = shuffle<4, 5, 6, 7, 12, 13, 14, 15>(u3, u7);
}

/// Row k of the four records r0..r3 becomes their lane k: the 4 x 4 transpose.
[[gnu::always_inline]] inline void transpose(HalfLanes& r0, HalfLanes& r1, HalfLanes& r2, HalfLanes& r3) {
    const HalfLanes t0 = shuffle<0, 4, 1, 5>(r0, r1);
    const HalfLanes t1 = shuffle<0, 4, 1, 5>(r2, r3);
    const HalfLanes t2 = shuffle<2, 6, 3, 7>(r0, r1);
    const HalfLanes t3 = shuffle<2, 6, 3, 7>(r2, r3);
    r0 = shuffle<0, 1, 4, 5>(t0, t1);
    r1 = shuffle<2, 3, 6, 7>(t0, t1);
    r2 = shuffle<0, 1, 4, 5>(t2, t3);
    r3 = shuffle<2, 3, 6, 7>(t2, t3);
}

/// The bodies of a batch's lanes, component by component.
template <typename V>
struct BodyLanes {
    V vx, wx, vy, wy, vz, wz, mass, inverseMass;
};

/// The bodies at index[0..7] as lanes, and back.
[[gnu::always_inline]] inline void load(BodyLanes<Lanes>& l, const StepBody* bodies, const int* index) {
    l.vx = record(bodies[index[0]]);
    l.wx = record(bodies[index[1]]);
    l.vy = record(bodies[index[2]]);
    l.wy = record(bodies[index[3]]);
    l.vz = record(bodies[index[4]]);
    l.wz = record(bodies[index[5]]);
    l.mass = record(bodies[index[6]]);
    l.inverseMass = record(bodies[index[7]]);
    transpose(l.vx, l.wx, l.vy, l.wy, l.vz, l.wz, l.mass, l.inverseMass);
}

[[gnu::always_inline]] inline void store(BodyLanes<Lanes> l, StepBody* bodies, const int* index) {
    transpose(l.vx, l.wx, l.vy, l.wy, l.vz, l.wz, l.mass, l.inverseMass);
    setPart(bodies[index[0]], 0, l.vx);
    setPart(bodies[index[1]], 0, l.wx);
    setPart(bodies[index[2]], 0, l.vy);
    setPart(bodies[index[3]], 0, l.wy);
    setPart(bodies[index[4]], 0, l.vz);
    setPart(bodies[index[5]], 0, l.wz);
    setPart(bodies[index[6]], 0, l.mass);
    setPart(bodies[index[7]], 0, l.inverseMass);
}

/// The bodies at index[0..3] as lanes, and back: each record's two halves through a 4 x 4
/// transpose.
[[gnu::always_inline]] inline void load(BodyLanes<HalfLanes>& l, const StepBody* bodies, const int* index) {
    l.vx = part<HalfLanes>(bodies[index[0]], 0);
    l.wx = part<HalfLanes>(bodies[index[1]], 0);
    l.vy = part<HalfLanes>(bodies[index[2]], 0);
    l.wy = part<HalfLanes>(bodies[index[3]], 0);
    l.vz = part<HalfLanes>(bodies[index[0]], 1);
    l.wz = part<HalfLanes>(bodies[index[1]], 1);
    l.mass = part<HalfLanes>(bodies[index[2]], 1);
    l.inverseMass = part<HalfLanes>(bodies[index[3]], 1);
    transpose(l.vx, l.wx, l.vy, l.wy);
    transpose(l.vz, l.wz, l.mass, l.inverseMass);
}

[[gnu::always_inline]] inline void store(BodyLanes<HalfLanes> l, StepBody* bodies, const int* index) {
    transpose(l.vx, l.wx, l.vy, l.wy);
    transpose(l.vz, l.wz, l.mass, l.inverseMass);
    setPart(bodies[index[0]], 0, l.vx);
    setPart(bodies[index[1]], 0, l.wx);
    setPart(bodies[index[2]], 0, l.vy);
    setPart(bodies[index[3]], 0, l.wy);
    setPart(bodies[index[0]], 1, l.vz);
    setPart(bodies[index[1]], 1, l.wz);
    setPart(bodies[index[2]], 1, l.mass);
    setPart(bodies[index[3]], 1, l.inverseMass);
}

}  // namespace row_visit

/// What a visit adds to P.
enum class VisitKind {
    Pass,   // the change the row asks: a pass of the solver
    Start,  // P as loaded (StepRows::loadHeldImpulses), onto a start of zero: the warm start
};

/// One visit of the rows in part `half` of batch r, as many as V has lanes: a pass takes
/// delta = -m (J.v + bias) and P becomes P + delta, the warm start's visit takes P as loaded
/// from zero; either way P is clamped to its bounds (below lower becomes lower, then above
/// upper becomes upper), and the clamped change lambda goes to A, v += linA (lambda / mA) and
/// w += (WA angA) lambda, then the same with B's terms to B, which is read after A is written (a
/// row may join a body to itself). A fixed body's new velocities go to a scratch entry.
/// J.v = ((linA.vA + angA.wA) + linB.vB) + angB.wB, each dot (x + y) + z. A pass marks in
/// `changed` the lanes whose |delta| exceeds the tolerance.
template <VisitKind kind, typename V, typename Mask>
[[gnu::always_inline]] inline void visitRows(RowBatch& r, int half, StepBody* bodies, float tolerance,
                                             Mask& changed) {
    using row_visit::part;
    constexpr int width = sizeof(V) / sizeof(float);
    const auto at = [half](const Lanes& field) { return part<V>(field, half); };
    row_visit::BodyLanes<V> a;
    row_visit::BodyLanes<V> b;
    row_visit::load(a, bodies, r.readA + half * width);
    row_visit::load(b, bodies, r.readB + half * width);
    V oldAccumulated = {};
    V accumulated = at(r.accumulated);
    if constexpr (kind == VisitKind::Pass) {
        const V linA = (at(r.linA[0]) * a.vx + at(r.linA[1]) * a.vy) + at(r.linA[2]) * a.vz;
        const V angA = (at(r.angA[0]) * a.wx + at(r.angA[1]) * a.wy) + at(r.angA[2]) * a.wz;
        const V linB = (at(r.linB[0]) * b.vx + at(r.linB[1]) * b.vy) + at(r.linB[2]) * b.vz;
        const V angB = (at(r.angB[0]) * b.wx + at(r.angB[1]) * b.wy) + at(r.angB[2]) * b.wz;
        const V jv = ((linA + angA) + linB) + angB;
        const V delta = -at(r.mass) * (jv + at(r.bias));
        oldAccumulated = accumulated;
        accumulated = oldAccumulated + delta;
        changed |= (delta > tolerance) | (delta < -tolerance);
    }
    const V lower = at(r.lower);
    const V upper = at(r.upper);
    accumulated = accumulated < lower ? lower : accumulated;
    accumulated = accumulated > upper ? upper : accumulated;
    row_visit::setPart(r.accumulated, half, accumulated);
    const V lambda = accumulated - oldAccumulated;

    const V perMassA = r.divides ? lambda / a.mass : lambda * a.inverseMass;
    a.vx += at(r.linA[0]) * perMassA;
    a.vy += at(r.linA[1]) * perMassA;
    a.vz += at(r.linA[2]) * perMassA;
    a.wx += at(r.inertiaAngA[0]) * lambda;
    a.wy += at(r.inertiaAngA[1]) * lambda;
    a.wz += at(r.inertiaAngA[2]) * lambda;
    if (r.anySelfJoined) {
        const Mask own = part<Mask>(r.selfJoined, half);
        b.vx = own ? a.vx : b.vx;
        b.vy = own ? a.vy : b.vy;
        b.vz = own ? a.vz : b.vz;
        b.wx = own ? a.wx : b.wx;
        b.wy = own ? a.wy : b.wy;
        b.wz = own ? a.wz : b.wz;
    }
    const V perMassB = r.divides ? lambda / b.mass : lambda * b.inverseMass;
    b.vx += at(r.linB[0]) * perMassB;
    b.vy += at(r.linB[1]) * perMassB;
    b.vz += at(r.linB[2]) * perMassB;
    b.wx += at(r.inertiaAngB[0]) * lambda;
    b.wy += at(r.inertiaAngB[1]) * lambda;
    b.wz += at(r.inertiaAngB[2]) * lambda;
    row_visit::store(a, bodies, r.writeA + half * width);
    row_visit::store(b, bodies, r.writeB + half * width);
}

#pragma GCC diagnostic pop
