// VECTOR: three floats used for points, directions, velocities, forces and impulses.
// Square roots are taken in double precision and converted back, so that results
// match on every compiler whatever its float sqrt does.
#pragma once

#include <cmath>

struct VECTOR {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr VECTOR() = default;
    constexpr VECTOR(float x, float y, float z) : x(x), y(y), z(z) {}

    VECTOR& operator+=(const VECTOR& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    VECTOR& operator-=(const VECTOR& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    VECTOR& operator*=(float k) {
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }
};

inline VECTOR operator+(const VECTOR& a, const VECTOR& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline VECTOR operator-(const VECTOR& a, const VECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline VECTOR operator-(const VECTOR& a) {
    return {-a.x, -a.y, -a.z};
}
inline VECTOR operator*(const VECTOR& a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline VECTOR operator*(float k, const VECTOR& a) {
    return {a.x * k, a.y * k, a.z * k};
}
inline bool operator==(const VECTOR& a, const VECTOR& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline float dot(const VECTOR& a, const VECTOR& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline VECTOR cross(const VECTOR& a, const VECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// Component-wise product (used for the scale of a TRANSFORM).
inline VECTOR scaled(const VECTOR& a, const VECTOR& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

inline float lengthSq(const VECTOR& a) {
    return dot(a, a);
}

inline float length(const VECTOR& a) {
    return static_cast<float>(std::sqrt(static_cast<double>(lengthSq(a))));
}

/// A vector across n: n x (1, 0, 0) when |n.y| is strictly the largest component, else
/// n x (0, 1, 0). Not normalised: its length is |n| times the sine of the angle between n and
/// that axis. Contact tangents, joint axes and the arrows drawn all start from it.
inline VECTOR sideVector(const VECTOR& n) {
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    if (ay > ax && ay > az) {
        return cross(n, VECTOR(1.0f, 0.0f, 0.0f));
    }
    return cross(n, VECTOR(0.0f, 1.0f, 0.0f));
}

/// Unit vector along a; a zero vector is returned unchanged.
inline VECTOR normalise(const VECTOR& a) {
    float len = length(a);
    if (len == 0.0f) {
        return a;
    }
    return {a.x / len, a.y / len, a.z / len};
}
