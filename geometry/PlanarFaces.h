// PlanarFaces: a closed triangle surface of a convex solid grouped into planar polygon faces,
// as the convex inset needs them twice: for the mesh it is given, and for the hull of its
// corners once near ones are merged.
//
// From the largest triangle not yet placed, a face takes the neighbours whose corners lie
// within the tolerance of that triangle's plane, then theirs, and so on (measured against the
// first plane, so that a slowly curving surface does not creep into one face). A face's normal
// is the area-weighted mean of its triangles', its offset the largest of its corners'. Its loop
// is its rim, the edges its triangles do not share with one another, in their winding; corners
// on fewer than three faces lie on the line of an edge (or inside a face) and are left out, so
// no loop has a collinear corner.
#pragma once

#include <vector>

#include "geometry/ExactHull.h"

/// A triangle of a surface, wound by the face rule of Polyhedron.h: (B - C) x (A - C) points
/// out of the solid.
struct SurfaceTriangle {
    int v[3] = {0, 0, 0};  // point indices
};

struct PlanarFace {
    std::vector<int> loop;  // point indices, clockwise seen from outside (the face rule)
    HullPoint normal;       // unit, outward
    double offset = 0.0;    // largest normal . corner (m)
};

enum class FaceGrouping {
    Faces,      // out holds the faces
    Open,       // an edge is not shared by exactly two triangles running opposite ways
    NotPlanar,  // a triangle of no area lies on no face, or a face's rim is not one simple loop
};

/// Groups the triangles into planar faces; corners within `tolerance` (m) of a face's plane
/// count as on it.
FaceGrouping groupPlanarFaces(const std::vector<HullPoint>& points,
                              const std::vector<SurfaceTriangle>& triangles, double tolerance,
                              std::vector<PlanarFace>& out);
