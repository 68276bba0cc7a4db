// LaneMapping: one pose's mapping into the world, as WorldMapping makes it, with the two
// quaternion products of the rotation worked on four-float lanes. Each lane multiplies the
// same two factors and adds the same terms in the same order as the scalar product does for
// that component, so every result equals WorldMapping's bit for bit:
//
//   rotate(q, v) is the vector part of R = (q (v, 0)) q^-1, with P = q (v, 0):
//     P.x = ((qw vx + qx 0) + qy vz) - qz vy      R.x = ((Pw ix + Px iw) + Py iz) - Pz iy
//     P.y = ((qw vy + qy 0) + qz vx) - qx vz      R.y = ((Pw iy + Py iw) + Pz ix) - Px iz
//     P.z = ((qw vz + qz 0) + qx vy) - qy vx      R.z = ((Pw iz + Pz iw) + Px iy) - Py ix
//     P.w = ((qw 0 - qx vx) - qy vy) - qz vz
//   with (ix, iy, iz, iw) = inverse(q). Lane by lane, P is ((Q1 V1 + Q2 V2) + Q3 V3) - Q4 V4
//   for V1 = (vx, vy, vz, 0), V2 = (0, 0, 0, vx), V3 = (vz, vx, vy, vy), V4 = (vy, vz, vx, vz)
//   and the factors Q1..Q4 below. P.w's first two subtractions become additions of a
//   negated factor: a - b c equals a + (-b) c exactly, the product of a negated factor being
//   the negated product. The zero terms (qx 0, qw 0) are kept, as the scalar product keeps
//   them: dropping one would change the sign of a zero result.
//
// The fourth lane of R carries no component and is never read.
#pragma once

#include "core/Quat.h"
#include "core/Transform.h"
#include "core/Vector.h"

namespace lane_mapping {

/// Four floats, one per lane.
using Quad = float __attribute__((vector_size(16)));

/// Lanes I... of a (0 to 3): the compiler's vector shuffle.
template <int... I>
[[gnu::always_inline]] inline Quad shuffle(const Quad& a) {
#if defined(__clang__)
    return __builtin_shufflevector(a, a, I...);
#else
    using Index = int __attribute__((vector_size(16)));
    return __builtin_shuffle(a, Index{I...});
#endif
}

[[gnu::always_inline]] inline Quad lanes(const VECTOR& v, float w) {
    return Quad{v.x, v.y, v.z, w};
}

}  // namespace lane_mapping

class LaneMapping {
public:
    using Quad = lane_mapping::Quad;

    explicit LaneMapping(const TRANSFORM& t) {
        using lane_mapping::lanes;
        const QUAT& q = t.orientation;
        const QUAT i = inverse(q);
        q1 = Quad{q.w, q.w, q.w, q.w};
        q2 = Quad{q.x, q.y, q.z, -q.x};
        q3 = Quad{q.y, q.z, q.x, -q.y};
        q4 = Quad{q.z, q.x, q.y, q.z};
        i1 = Quad{i.x, i.y, i.z, 0.0f};
        i2 = Quad{i.w, i.w, i.w, 0.0f};
        i3 = Quad{i.z, i.x, i.y, 0.0f};
        i4 = Quad{i.y, i.z, i.x, 0.0f};
        // The fourth lane of d * s must be +0, the w of the scalar product's (v, 0).
        scale = lanes(t.scale, 1.0f);
        position = lanes(t.position, 0.0f);
    }

    /// rotate(q, d * s), as WorldMapping::toWorldDirection.
    VECTOR toWorldDirection(const VECTOR& d) const { return vector(direction(d)); }
    /// rotate(q, p * s) + t, as WorldMapping::toWorld.
    VECTOR toWorld(const VECTOR& p) const { return vector(position + direction(p)); }

private:
    [[gnu::always_inline]] Quad direction(const VECTOR& d) const {
        using lane_mapping::shuffle;
        const Quad v = lane_mapping::lanes(d, 0.0f) * scale;
        const Quad p = ((q1 * v + q2 * shuffle<3, 3, 3, 0>(v)) + q3 * shuffle<2, 0, 1, 1>(v)) -
                       q4 * shuffle<1, 2, 0, 2>(v);
        return ((shuffle<3, 3, 3, 3>(p) * i1 + p * i2) + shuffle<1, 2, 0, 3>(p) * i3) -
               shuffle<2, 0, 1, 3>(p) * i4;
    }
    static VECTOR vector(const Quad& r) { return {r[0], r[1], r[2]}; }

    Quad q1;        // (qw, qw, qw, qw)
    Quad q2;        // (qx, qy, qz, -qx)
    Quad q3;        // (qy, qz, qx, -qy)
    Quad q4;        // (qz, qx, qy, qz)
    Quad i1;        // (ix, iy, iz, 0) of the inverse
    Quad i2;        // (iw, iw, iw, 0)
    Quad i3;        // (iz, ix, iy, 0)
    Quad i4;        // (iy, iz, ix, 0)
    Quad scale;     // (sx, sy, sz, 1)
    Quad position;  // (tx, ty, tz, 0)
};
