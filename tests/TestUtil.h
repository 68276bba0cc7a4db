// Shared tolerance helpers for the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/Quat.h"
#include "core/RigidBody.h"
#include "core/Vector.h"

// Passes when each coordinate differs by at most tol on its own, a box test rather than a distance
// test: (0,0,0) against (1e-5,1e-5,1e-5) passes at the default tolerance though the two lie about
// 1.7e-5 apart. A NaN on either side fails, since every comparison with NaN is false.
inline ::testing::AssertionResult near(const VECTOR& a, const VECTOR& b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ") beyond " << tol;
}

// Applies the same per-component test to all four components, so q and -q, which describe one
// rotation, fail unless every component is at most tol/2 in size.
inline ::testing::AssertionResult near(const QUAT& a, const QUAT& b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
        std::fabs(a.w - b.w) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << ") beyond " << tol;
}

/// Every coordinate of v is a finite number.
inline bool finite(const VECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The body's committed pose and velocities are finite numbers.
inline bool finiteState(const RigidBody& b) {
    const QUAT& q = b.transform.orientation;
    return finite(b.transform.position) && finite(b.linearVelocity) && finite(b.angularVelocity) &&
           std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
