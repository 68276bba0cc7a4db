// MATRIX: 3x3 matrix stored row by row (m[0..2] is row 0). M*v dots each row with v.
#pragma once

#include "core/Quat.h"
#include "core/Vector.h"

struct MATRIX {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    constexpr MATRIX() = default;
    constexpr MATRIX(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                     float m22)
        : m{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}

    float operator()(int r, int c) const { return m[3 * r + c]; }
    float& operator()(int r, int c) { return m[3 * r + c]; }
};

inline VECTOR operator*(const MATRIX& a, const VECTOR& v) {
    return {a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z, a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
            a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z};
}

/// Row-by-column product A*B.
MATRIX product(const MATRIX& a, const MATRIX& b);
MATRIX transpose(const MATRIX& a);
/// Adjugate over the determinant (cofactor expansion along the first row); no singularity test.
MATRIX inverse(const MATRIX& a);
/// Rotation matrix of a unit quaternion.
MATRIX rotationMatrix(const QUAT& q);
inline MATRIX diagonal(float a, float b, float c) {
    return MATRIX(a, 0, 0, 0, b, 0, 0, 0, c);
}
