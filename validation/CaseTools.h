// CaseTools: what the cases' answers and measures share: steps of a time, a run of steps, the
// semi-implicit Euler step's exact sums, angles.
#pragma once

#include <cmath>

#include "CaseRun.h"

inline constexpr double kPi = 3.14159265358979323846;
/// Degrees in a radian.
inline constexpr double kDegreesPerRadian = 180.0 / kPi;

/// Steps of dt in seconds, rounded.
inline int stepsOf(double seconds, float dt) {
    return static_cast<int>(std::lround(seconds / static_cast<double>(dt)));
}

inline void runSteps(CaseRun& run, int steps, float dt) {
    for (int i = 0; i < steps; ++i) {
        run.step(dt);
    }
}

/// The semi-implicit Euler step's exact sum for a constant acceleration a from x0, v0:
/// v_n = v0 + n a dt, x_n = x0 + n v0 dt + a dt^2 n (n + 1) / 2.
inline double integratedPosition(double x0, double v0, double a, int n, double dt) {
    return x0 + n * v0 * dt + a * dt * dt * n * (n + 1) / 2.0;
}

/// The constant acceleration that the semi-implicit Euler step turns into a distance s over n
/// steps of dt from rest: the inverse of integratedPosition.
inline double integratedAcceleration(double s, int n, double dt) {
    return 2.0 * s / (dt * dt * n * (n + 1));
}

/// The sine of the slope of a body turned about x, as the ramps and slabs of the cases are: its
/// +y axis runs downhill.
inline double slopeSine(const QUAT& orientation) {
    return -static_cast<double>(rotate(orientation, VECTOR(0, 1, 0)).z);
}
