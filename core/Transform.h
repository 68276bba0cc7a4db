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

/// One pose's mappings into the world for many vectors: the quaternion inverse that
/// toWorld and toWorldDirection derive for every vector is computed once, and every result is
/// exactly that of the free function.
struct WorldMapping {
    explicit WorldMapping(const TRANSFORM& t) : pose(t), inverseOrientation(inverse(t.orientation)) {}

    VECTOR toWorldDirection(const VECTOR& d) const {
        return rotate(pose.orientation, inverseOrientation, scaled(d, pose.scale));
    }
    VECTOR toWorld(const VECTOR& p) const { return pose.position + toWorldDirection(p); }

    TRANSFORM pose;           // the pose mapped
    QUAT inverseOrientation;  // inverse(pose.orientation)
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
