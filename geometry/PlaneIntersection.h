// PlaneIntersection: the convex solid of the points behind every one of a set of planes, with
// no edge shorter than a given length. The convex inset (ConvexInset.h) is such a solid.
//
// The method: the deepest point c, the centre of the largest ball behind all planes (a small
// simplex on position and radius), lies strictly inside. Seen from c the plane n . x <= o has
// the dual point n / (o - n . c), and the solid is the dual of the convex hull of those points
// (ExactHull.h): its faces are the planes whose dual points are hull corners, its corners the
// hull's triangles (where their three planes meet), its edges the hull's edges. A plane whose
// dual point lies inside the hull bounds nothing and drops out, as a sphere's pole triangles do
// once moved in far enough.
//
// Planes that meet nearly in one point give corners a hair apart (the input's rounding, or the
// grid of the exact hull): corners nearer than a merge distance far below a millimetre are one
// corner. Corners further apart but nearer than the shortest edge asked for are real, yet the
// weld test (samePoint) could not tell the ends of an edge between them apart. Then the corners
// are thinned out: in their order, each corner not yet taken takes the others within the
// shortest edge of it, and the solid becomes the convex hull of the corners that took (grouped
// into planar faces, PlanarFaces.h). No two of those are nearer than the shortest edge, and all
// are corners of the exact solid, so the hull lies inside it. Its faces that still lie on one
// of the planes keep that plane's normal; the few that span a gap left by the corners taken
// are tilted a little.
#pragma once

#include <vector>

#include "geometry/ExactHull.h"

/// A plane bounding a solid: the solid holds the points x with normal . x <= offset.
struct BoundingPlane {
    HullPoint normal;     // unit, pointing out of the solid
    double offset = 0.0;  // m
};

/// The solid that a set of planes bounds.
struct PlaneSolid {
    std::vector<HullPoint> corners;       // positions (m)
    std::vector<std::vector<int>> faces;  // corner indices of each face, clockwise seen from outside
    std::vector<HullPoint> normals;       // each face's unit outward normal
    std::vector<int> planeOfFace;         // the plane each face lies on; -1 for a tilted face
    double depth = 0.0;                   // radius of the largest ball inside (m)
};

enum class PlaneSolidResult {
    Solid,       // out holds the solid
    TooThin,     // no ball of the least depth fits behind all planes: empty, flat or too thin
    Degenerate,  // the dual hull or its faces came out inconsistent (no input known)
};

/// The solid behind all planes, whose largest inner ball has a radius of at least minDepth and
/// whose edges are at least minEdge long (m). `near` is a point near the solid (its corners'
/// average, say), about which the sums are taken.
PlaneSolidResult intersectPlanes(const std::vector<BoundingPlane>& planes, const HullPoint& near,
                                 double minDepth, double minEdge, PlaneSolid& out);

/// Thins out the solid's corners where two lie nearer each other than minEdge (m), as above,
/// grouping the hull of those kept into faces with a coplanar tolerance (m); a solid without
/// such corners is left as it is. The corners kept keep their order. A solid whose corners
/// all lie in one plane once thinned is TooThin.
PlaneSolidResult thinCorners(double minEdge, double tolerance, PlaneSolid& solid);
