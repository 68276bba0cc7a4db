// Convex test shapes built in code, with an independent brute-force distance between two of
// them in double precision for checking the closest-feature tester.
#pragma once

#include <vector>

#include "core/Transform.h"
#include "core/Vector.h"
#include "geometry/Polyhedron.h"

/// A convex polyhedron and the face polygons it was built from (local, outward order).
struct TestShape {
    const char* name = "";
    Polyhedron poly;
    std::vector<std::vector<VECTOR>> faces;  // corners per face, in loop order
    std::vector<VECTOR> corners;             // distinct corners, filled by finishShape
    std::vector<int> edgeEnds;               // distinct edges as pairs of corner indices
};

/// Adds one face whose corners are in cyclic order (either way round): the loop is turned so
/// that the normal rule gives the normal pointing away from `inside`.
void addConvexFace(TestShape& s, std::vector<VECTOR> corners, const VECTOR& inside);
/// Rebuilds the adjacency and lists the distinct corners and edges after all faces were added.
void finishShape(TestShape& s);

void makeBox(TestShape& s, float hx, float hy, float hz);
/// A prism with a triangular cross-section in y-z: bottom at -hz (width 2 hy), ridge along x
/// at +hz. Flipped, the ridge is at -hz and the top at +hz.
void makeWedge(TestShape& s, float hx, float hy, float hz, bool flipped);
/// An n-sided prism of circumradius r, caps at -hz and +hz.
void makePrism(TestShape& s, int n, float r, float hz);
/// An n-sided pyramid: base at -hz, apex at +hz (n edges meet at the apex).
void makeCone(TestShape& s, int n, float r, float hz);
/// A globe of `sectors` longitudes and `rings` latitude bands (quads, triangles at the poles).
void makeGlobe(TestShape& s, int sectors, int rings, float r);
void makeTetrahedron(TestShape& s, const VECTOR& a, const VECTOR& b, const VECTOR& c, const VECTOR& d);

/// Smallest distance between the two shapes by brute force over vertex-face and edge-edge
/// pairs, or a negative value when the shapes are not separated by more than `gap`: for
/// disjoint convex shapes the direction between the closest points is a separating axis,
/// and for overlapping ones no axis is.
double bruteDistance(const TestShape& a, const TRANSFORM& ta, const TestShape& b, const TRANSFORM& tb,
                     double gap);
/// Distance between the segments p1-q1 and p2-q2.
double segmentGap(const VECTOR& p1, const VECTOR& q1, const VECTOR& p2, const VECTOR& q2);
/// Largest signed distance of p over the shape's face planes: <= 0 inside. The shape's local
/// origin must lie inside it.
double outsideDistance(const TestShape& s, const TRANSFORM& t, const VECTOR& p);
