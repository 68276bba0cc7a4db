/*
 * Turns the rotation part of a column-major matrix into a quaternion. A positive trace takes the
 * trace branch; otherwise the quaternion is built from the largest diagonal element, which keeps
 * the divisor large. lookAt lays its normalised basis out as matrix columns and converts them the
 * same way.
 */
#include "core/Transform.h"

#include <cmath>

namespace {

float sqrtD(float v) {
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

}  // namespace

void quatFromMatrix(const float m[16], TRANSFORM& out) {
    auto R = [m](int r, int c) { return m[4 * c + r]; };
    float t = R(0, 0) + R(1, 1) + R(2, 2);
    QUAT& q = out.orientation;
    if (t > 0.0f) {
        float s = sqrtD(t + 1.0f);
        float f = 0.5f / s;
        q.w = s / 2.0f;
        q.x = (R(2, 1) - R(1, 2)) * f;
        q.y = (R(0, 2) - R(2, 0)) * f;
        q.z = (R(1, 0) - R(0, 1)) * f;
        return;
    }
    static constexpr int kNext[3] = {1, 2, 0};
    // For a half-turn about X the diagonal is (1, -1, -1), so i = 0, s = sqrt(1 + 2 + 1) = 2 and f
    // = 0.25, giving x = 1 and w = y = z = 0.
    int i = R(0, 0) < R(1, 1) ? 1 : 0;
    if (R(2, 2) > R(i, i)) {
        i = 2;
    }
    int j = kNext[i];
    int k = kNext[j];
    float s = sqrtD(R(i, i) - (R(j, j) + R(k, k)) + 1.0f);
    float c[3];
    c[i] = s / 2.0f;
    // A zero s would make f infinite, so the other parts come out zero instead.
    float f = s != 0.0f ? 0.5f / s : 0.0f;
    q.w = (R(k, j) - R(j, k)) * f;
    c[j] = (R(j, i) + R(i, j)) * f;
    c[k] = (R(k, i) + R(i, k)) * f;
    q.x = c[0];
    q.y = c[1];
    q.z = c[2];
}

TRANSFORM lookAt(const VECTOR& eye, const VECTOR& up, const VECTOR& target) {
    VECTOR f = normalise(target - eye);
    VECTOR s = normalise(cross(up, f));
    VECTOR u = normalise(cross(f, s));
    // Columns s, u, f of a column-major 4x4 matrix.
    const float m[16] = {s.x, s.y, s.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z, 0, 0, 0, 0, 1};
    TRANSFORM t;
    quatFromMatrix(m, t);
    t.position = eye;
    return t;
}
