// TRANSFORM: places a local frame in the world. A local point p maps to
// position + rotate(orientation, p * scale) (component-wise scale).
#pragma once

#include "core/Quat.h"
#include "core/Vector.h"
#include "core/VectorLanes.h"

struct TRANSFORM {
    QUAT orientation;                // identity
    VECTOR position;                 // origin
    VECTOR scale{1.0f, 1.0f, 1.0f};  // unit; every rigid body keeps it
};

inline VECTOR toWorld(const TRANSFORM& t, const VECTOR& p) {
    return t.position + rotate(t.orientation, scaled(p, t.scale));
}
inline VECTOR toWorldDirection(const TRANSFORM& t, const VECTOR& d) {
    return rotate(t.orientation, scaled(d, t.scale));
}
inline VECTOR toLocalDirection(const TRANSFORM& t, const VECTOR& d) {
    VECTOR r = rotate(inverse(t.orientation), d);
    return {r.x / t.scale.x, r.y / t.scale.y, r.z / t.scale.z};
}
inline VECTOR toLocal(const TRANSFORM& t, const VECTOR& p) {
    return toLocalDirection(t, p - t.position);
}

namespace world_mapping {

[[gnu::always_inline]] inline Quad lanes(const VECTOR& v, float w) {
    return Quad{v.x, v.y, v.z, w};
}

}  // namespace world_mapping

/// One pose's mappings into the world for many vectors, each result exactly that of the free
/// toWorld and toWorldDirection: the quaternion inverse they derive for every vector is derived
/// once, and so are the factors of the rotation's two products, which are worked on four-float
/// lanes. rotate(q, v) is the vector part of R = (q (v, 0)) q^-1; with P = q (v, 0):
///   P.x = ((qw vx + qx 0) + qy vz) - qz vy      R.x = ((Pw ix + Px iw) + Py iz) - Pz iy
///   P.y = ((qw vy + qy 0) + qz vx) - qx vz      R.y = ((Pw iy + Py iw) + Pz ix) - Px iz
///   P.z = ((qw vz + qz 0) + qx vy) - qy vx      R.z = ((Pw iz + Pz iw) + Px iy) - Py ix
///   P.w = ((qw 0 - qx vx) - qy vy) - qz vz
/// with (ix, iy, iz, iw) = inverse(q). Lane by lane P is ((Q1 V1 + Q2 V2) + Q3 V3) - Q4 V4 for
/// V1 = (vx, vy, vz, 0), V2 = (0, 0, 0, vx), V3 = (vz, vx, vy, vy), V4 = (vy, vz, vx, vz) and the
/// factors below: each lane multiplies the same two numbers and adds the same terms in the same
/// order as the scalar product. P.w's first two subtractions become additions of a negated
/// factor, a - b c being a + (-b) c exactly. The zero terms (qx 0, qw 0) stay, as the scalar
/// product keeps them: dropping one would change the sign of a zero result. R's fourth lane
/// carries no component.
struct WorldMapping {
    explicit WorldMapping(const TRANSFORM& t) : pose(t), inverseOrientation(inverse(t.orientation)) {
        using world_mapping::lanes;
        const QUAT& q = t.orientation;
        const QUAT& i = inverseOrientation;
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

    /// rotate(q, d * s), as toWorldDirection.
    VECTOR toWorldDirection(const VECTOR& d) const { return vector(direction(d)); }
    /// rotate(q, p * s) + t, as toWorld.
    VECTOR toWorld(const VECTOR& p) const { return vector(position + direction(p)); }

    TRANSFORM pose;           // the pose mapped
    QUAT inverseOrientation;  // inverse(pose.orientation)

  private:
    [[gnu::always_inline]] Quad direction(const VECTOR& d) const {
        using vector_lanes::shuffle;
        const Quad v = world_mapping::lanes(d, 0.0f) * scale;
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

/// A WorldMapping that also maps back, as toLocal and toLocalDirection do.
struct PoseMapping : WorldMapping {
    explicit PoseMapping(const TRANSFORM& t)
        : WorldMapping(t), inverseOfInverse(inverse(inverseOrientation)) {}

    VECTOR toLocalDirection(const VECTOR& d) const {
        VECTOR r = rotate(inverseOrientation, inverseOfInverse, d);
        return {r.x / pose.scale.x, r.y / pose.scale.y, r.z / pose.scale.z};
    }
    VECTOR toLocal(const VECTOR& p) const { return toLocalDirection(p - pose.position); }

    QUAT inverseOfInverse;  // inverse(inverseOrientation), which toLocalDirection's rotation needs
};

/// A applied after B. B's position is not multiplied by A's scale.
inline TRANSFORM compose(const TRANSFORM& a, const TRANSFORM& b) {
    TRANSFORM c;
    c.position = a.position + rotate(a.orientation, b.position);
    c.orientation = product(a.orientation, b.orientation);
    c.scale = scaled(a.scale, b.scale);
    return c;
}

/// Orientation from the rotation part of a column-major 4x4 matrix (element (r, c)
/// at index 4c + r), by the trace method; only `orientation` of out is written.
void quatFromMatrix(const float m[16], TRANSFORM& out);

/// A pose at eye whose local +Z looks at target, +X = normalise(up x f), +Y = f x s.
TRANSFORM lookAt(const VECTOR& eye, const VECTOR& up, const VECTOR& target);
