// ContactMaterial: how two bodies' surfaces combine where they touch. Each body carries its own
// friction and restitution coefficients; a contact takes the geometric mean of the frictions
// (so that a slippery surface stays slippery against a rough one, and two equal ones keep
// their value) and the larger restitution (so that a bouncy ball bounces on any floor), as
// the peer engines combine them.
#pragma once

#include <algorithm>
#include <cmath>

/// Friction coefficient of a body that sets none (1).
inline constexpr float kDefaultFriction = 0.1f;
/// Restitution coefficient of a body that sets none (1).
inline constexpr float kDefaultRestitution = 0.6f;

/// sqrt(fA fB). In double, so that equal coefficients give back exactly their own value: the
/// square of a float is exact in double, and so is the root of an exact square.
inline float combinedFriction(float fA, float fB) {
    return static_cast<float>(std::sqrt(static_cast<double>(fA) * static_cast<double>(fB)));
}

/// max(eA, eB).
inline float combinedRestitution(float eA, float eB) {
    return std::max(eA, eB);
}
