// Box overlap and segment-against-polygon tests shared by collision, picking and the octree.
#pragma once

#include <span>

#include "core/Vector.h"

/// True when the boxes overlap by a positive amount on every axis; boxes that only touch do not.
bool boxesOverlap(const VECTOR& minA, const VECTOR& maxA, const VECTOR& minB, const VECTOR& maxB);

/// Crossing parameter t in [0, 1] of the segment p0 -> p1 with a planar convex polygon
/// (at least three corners), or -1 when it misses. The normal is (c1 - c2) x (c0 - c2);
/// collinear first corners give a zero normal and a NaN result.
float segmentHitsPolygon(std::span<const VECTOR> polygon, const VECTOR& p0, const VECTOR& p1);
