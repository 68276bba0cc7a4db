// The points that the debug primitives draw, computed without GL so that tests can check
// them: arrow shafts and heads, box edges and plane squares.
#pragma once

#include <array>

#include "core/Vector.h"

/// Length of each arrow-head stroke along the shaft and across it, whatever the arrow's length.
inline constexpr float kArrowHeadSize = 0.1f;
/// Half the side of the square that drawPlane fills.
inline constexpr float kPlaneHalfSize = 5.0f;

/// The three strokes of an arrow from p to p + v, as start/end pairs: the shaft, then the two
/// head strokes from the tip back along the shaft and out along +-sideVector.
struct ArrowStrokes {
    VECTOR shaft[2];
    VECTOR head1[2];
    VECTOR head2[2];
};
ArrowStrokes arrowStrokes(const VECTOR& p, const VECTOR& v, float headSize = kArrowHeadSize);

/// The twelve edges of an axis-aligned box: the loop at min.z, the loop at max.z (corners
/// (min.x, min.y), (max.x, min.y), (max.x, max.y), (min.x, max.y)), then the four vertical edges
/// at those corners, each from min.z to max.z.
struct BoxEdges {
    std::array<VECTOR, 4> bottom;
    std::array<VECTOR, 4> top;
    std::array<VECTOR, 4> verticalFrom;
    std::array<VECTOR, 4> verticalTo;
};
BoxEdges boxEdges(const VECTOR& min, const VECTOR& max);

/// Corners p + U + W, p + U - W, p - U - W, p - U + W of the square perpendicular to n, with
/// U = 5 u, W = 5 w, u = normalise(sideVector(n)), w = normalise(n x u).
std::array<VECTOR, 4> planeCorners(const VECTOR& p, const VECTOR& n);
