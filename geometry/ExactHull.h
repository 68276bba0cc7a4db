// ExactHull: the convex hull of a point set in double precision, by incremental construction
// with exact side tests. hullMesh (ShapeMeshes.h) makes a scene file's hull solid with it, and
// the convex inset (ConvexInset.h) intersects half-spaces as the hull of their dual points.
//
// A tetrahedron of four extreme points starts the hull; every point not yet inside waits on
// one face it lies in front of. The farthest waiting point of a face then becomes a hull
// corner: the faces it sees (a patch, found by walking across edges) are removed and the
// patch's rim is joined to the new corner by a fan of new faces. O(n h) for n points and h
// hull corners.
//
// Which faces a new corner sees decides the hull's shape, and a wrong answer near a plane
// bends the hull inwards or leaves a face of no area. So the points are snapped to an integer
// grid finer than their float rounding (2^30 steps over half the box's longest side) and that
// test is made exactly, in 128-bit integers: seen means strictly in front. Only the choice of
// points is tolerant: a point waits on a face when it lies more than tol = tolerance x size in
// front of it, the size being the larger of the points' extent and their largest coordinate,
// so a point within tol of the hull is left out, and a set within tol of a plane is refused.
#pragma once

#include <cmath>
#include <string>
#include <vector>

/// Points are snapped to integers of at most this magnitude over half the box's longest side,
/// so that the sign of every plane test is exact in 128-bit arithmetic: differences of up to
/// 2^31, normals of up to 2^63, plane tests of up to 2^96.
inline constexpr double kHullGridHalfSpan = 1073741824.0;  // 2^30

/// A point of a hull's input.
struct HullPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Arithmetic on points in double precision, for the code built on the hull.
inline HullPoint operator+(const HullPoint& a, const HullPoint& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline HullPoint operator-(const HullPoint& a, const HullPoint& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline HullPoint operator*(const HullPoint& a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline double dot(const HullPoint& a, const HullPoint& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline HullPoint cross(const HullPoint& a, const HullPoint& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const HullPoint& a) {
    return std::sqrt(dot(a, a));
}

/// A face of a hull.
struct HullTriangle {
    int v[3] = {0, 0, 0};  // indices of input points, counter-clockwise seen from outside
    HullPoint normal;      // unit outward normal, from the exact normal on the grid
};

/// The triangles of the convex hull of the points (input points inside it are no corner).
/// False, with out empty and reason a short phrase, when the points do not span a solid:
/// fewer than four, a coordinate not finite, all in one place, on one line or in one plane
/// (within the tolerance).
bool exactHull(const std::vector<HullPoint>& points, double tolerance, std::vector<HullTriangle>& out,
               std::string& reason);
