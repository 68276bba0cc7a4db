// QUAT: rotation quaternion (x, y, z, w), vector part first, identity (0, 0, 0, 1).
// A QUAT need not be of unit length: inverse() carries 1/|q|^2, so rotate() is a
// pure rotation for any non-zero q.
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>

#include <cstring>
#endif

#include "core/Vector.h"

struct QUAT {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr QUAT() = default;
    constexpr QUAT(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
};

#if defined(__SSE2__)
namespace quat_lanes {

/// A QUAT as four lanes (x, y, z, w).
inline __m128 load(const QUAT& q) {
    static_assert(sizeof(QUAT) == sizeof(__m128));
    __m128 r;
    std::memcpy(&r, &q, sizeof r);
    return r;
}
inline QUAT store(__m128 q) {
    alignas(16) float f[4];
    _mm_store_ps(f, q);
    return {f[0], f[1], f[2], f[3]};
}

/// The Hamilton product, each lane's component worked exactly as the scalar formula below
/// writes it: the same four products, summed left to right. The w lane subtracts where the
/// others add; a - b is a + (-b) exactly, so it adds the products with their signs flipped.
/// (Only a NaN's sign bit may differ from the scalar form.)
inline __m128 product(__m128 a, __m128 b) {
    const __m128 flipW = _mm_setr_ps(0.0f, 0.0f, 0.0f, -0.0f);
    // Lanes x, y, z, w of the four terms of each component.
    const __m128 t1 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)), b);  // aw bx, aw by, aw bz, aw bw
    const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 2, 1, 0)),
                                 _mm_shuffle_ps(b, b, _MM_SHUFFLE(0, 3, 3, 3)));  // ax bw, ay bw, az bw, ax bx
    const __m128 t3 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 2, 1)),
                                 _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 1, 0, 2)));  // ay bz, az bx, ax by, ay by
    const __m128 t4 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 1, 0, 2)),
                                 _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 0, 2, 1)));  // az by, ax bz, ay bx, az bz
    __m128 sum = _mm_add_ps(t1, _mm_xor_ps(t2, flipW));
    sum = _mm_add_ps(sum, _mm_xor_ps(t3, flipW));
    return _mm_sub_ps(sum, t4);
}

}  // namespace quat_lanes
#endif

/// Hamilton product: applies b first, then a.
inline QUAT product(const QUAT& a, const QUAT& b) {
#if defined(__SSE2__)
    return quat_lanes::store(quat_lanes::product(quat_lanes::load(a), quat_lanes::load(b)));
#else
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
#endif
}

inline QUAT inverse(const QUAT& q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

/// rotate(q, v) with qInverse = inverse(q) computed once by the caller: the same result,
/// without the four divisions of the inverse, for many vectors turned by one q.
inline VECTOR rotate(const QUAT& q, const QUAT& qInverse, const VECTOR& v) {
#if defined(__SSE2__)
    // Both products in lanes, without the round trips through memory between them.
    const __m128 turned = quat_lanes::product(quat_lanes::product(quat_lanes::load(q), _mm_setr_ps(v.x, v.y, v.z, 0.0f)),
                                              quat_lanes::load(qInverse));
    const QUAT r = quat_lanes::store(turned);
#else
    QUAT r = product(product(q, QUAT(v.x, v.y, v.z, 0.0f)), qInverse);
#endif
    return {r.x, r.y, r.z};
}

/// Vector part of q (v, 0) q^-1.
inline VECTOR rotate(const QUAT& q, const VECTOR& v) { return rotate(q, inverse(q), v); }

inline float lengthSq(const QUAT& q) { return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w; }
