// Box overlap and segment-against-polygon tests shared by collision, picking and the octree.
#pragma once

#include <cmath>
#include <span>

#include "core/Vector.h"

/// True when the boxes overlap by a positive amount on every axis; boxes that only touch do not.
/// Inline: the octree query tests every listed face's box against one query box with it.
inline bool boxesOverlap(const VECTOR& minA, const VECTOR& maxA, const VECTOR& minB, const VECTOR& maxB) {
    const float* a0 = &minA.x;
    const float* a1 = &maxA.x;
    const float* b0 = &minB.x;
    const float* b1 = &maxB.x;
    for (int i = 0; i < 3; ++i) {
        float halfExtents = ((a1[i] - a0[i]) + (b1[i] - b0[i])) * 0.5f;
        float centreDistance = std::fabs((a0[i] + a1[i]) * 0.5f - (b0[i] + b1[i]) * 0.5f);
        if (!(halfExtents > centreDistance)) {
            return false;
        }
    }
    return true;
}

/// Crossing parameter t in [0, 1] of the segment p0 -> p1 with a planar convex polygon
/// (at least three corners), or -1 when it misses. The normal is (c1 - c2) x (c0 - c2);
/// collinear first corners give a zero normal and a NaN result.
float segmentHitsPolygon(std::span<const VECTOR> polygon, const VECTOR& p0, const VECTOR& p1);
