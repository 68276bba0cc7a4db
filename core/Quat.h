// QUAT: rotation quaternion (x, y, z, w), vector part first, identity (0, 0, 0, 1).
// A QUAT need not be of unit length: inverse() carries 1/|q|^2, so rotate() is a
// pure rotation for any non-zero q.
#pragma once

#include "core/Vector.h"
#include "core/VectorLanes.h"

struct QUAT {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr QUAT() = default;
    constexpr QUAT(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
};

namespace quat_lanes {

/// A QUAT as four lanes (x, y, z, w), and back.
inline Quad load(const QUAT& q) {
    static_assert(sizeof(QUAT) == sizeof(Quad));
    Quad r;
    __builtin_memcpy(&r, &q, sizeof r);
    return r;
}
inline QUAT store(const Quad& q) {
    return {q[0], q[1], q[2], q[3]};
}

/// The Hamilton product
///   x = aw bx + ax bw + ay bz - az by      y = aw by + ay bw + az bx - ax bz
///   z = aw bz + az bw + ax by - ay bx      w = aw bw - ax bx - ay by - az bz
/// with each lane's component worked exactly as written: the same four products, summed left to
/// right. The w lane subtracts where the others add; a - b is a + (-b) exactly, so it adds the
/// products with their signs flipped (times -1 only flips the sign).
[[gnu::always_inline]] inline Quad product(const Quad& a, const Quad& b) {
    using vector_lanes::shuffle;
    const Quad flipW = {1.0f, 1.0f, 1.0f, -1.0f};
    // Lanes x, y, z, w of the four terms of each component.
    const Quad t1 = shuffle<3, 3, 3, 3>(a) * b;                               // aw bx, aw by, aw bz, aw bw
    const Quad t2 = shuffle<0, 1, 2, 0>(a) * shuffle<3, 3, 3, 0>(b) * flipW;  // ax bw, ay bw, az bw, -ax bx
    const Quad t3 = shuffle<1, 2, 0, 1>(a) * shuffle<2, 0, 1, 1>(b) * flipW;  // ay bz, az bx, ax by, -ay by
    const Quad t4 = shuffle<2, 0, 1, 2>(a) * shuffle<1, 2, 0, 2>(b);          // az by, ax bz, ay bx, az bz
    return ((t1 + t2) + t3) - t4;
}

}  // namespace quat_lanes

/// Hamilton product: applies b first, then a.
inline QUAT product(const QUAT& a, const QUAT& b) {
    return quat_lanes::store(quat_lanes::product(quat_lanes::load(a), quat_lanes::load(b)));
}

inline QUAT inverse(const QUAT& q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

/// rotate(q, v) with qInverse = inverse(q) computed once by the caller: the same result,
/// without the four divisions of the inverse, for many vectors turned by one q.
inline VECTOR rotate(const QUAT& q, const QUAT& qInverse, const VECTOR& v) {
    const Quad r = quat_lanes::product(quat_lanes::product(quat_lanes::load(q), Quad{v.x, v.y, v.z, 0.0f}),
                                       quat_lanes::load(qInverse));
    return {r[0], r[1], r[2]};
}

/// Vector part of q (v, 0) q^-1.
inline VECTOR rotate(const QUAT& q, const VECTOR& v) {
    return rotate(q, inverse(q), v);
}

inline float lengthSq(const QUAT& q) {
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}
