// QUAT: rotation quaternion (x, y, z, w), vector part first, identity (0, 0, 0, 1).
// A QUAT need not be of unit length: inverse() carries 1/|q|^2, so rotate() is a
// pure rotation for any non-zero q.
#pragma once

#include "core/Vector.h"

struct QUAT {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr QUAT() = default;
    constexpr QUAT(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
};

/// Hamilton product: applies b first, then a.
inline QUAT product(const QUAT& a, const QUAT& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline QUAT inverse(const QUAT& q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

/// rotate(q, v) with qInverse = inverse(q) computed once by the caller: the same result,
/// without the four divisions of the inverse, for many vectors turned by one q.
inline VECTOR rotate(const QUAT& q, const QUAT& qInverse, const VECTOR& v) {
    QUAT r = product(product(q, QUAT(v.x, v.y, v.z, 0.0f)), qInverse);
    return {r.x, r.y, r.z};
}

/// Vector part of q (v, 0) q^-1.
inline VECTOR rotate(const QUAT& q, const VECTOR& v) { return rotate(q, inverse(q), v); }

inline float lengthSq(const QUAT& q) { return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w; }
