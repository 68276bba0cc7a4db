// TRANSFORM: places a local frame in the world. A local point p maps to
// position + rotate(orientation, p * scale) (component-wise scale).
#pragma once

#include "core/Quat.h"
#include "core/Vector.h"

struct TRANSFORM {
    QUAT orientation;                 // identity
    VECTOR position;                  // origin
    VECTOR scale{1.0f, 1.0f, 1.0f};   // unit; every rigid body keeps it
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
inline VECTOR toLocal(const TRANSFORM& t, const VECTOR& p) { return toLocalDirection(t, p - t.position); }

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
