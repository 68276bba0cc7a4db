// ConvexInset: the moving collision shape of a solid that is convex by construction (the box,
// sphere, cylinder, cone and hull a scene file names), built exactly instead of by the clean-up
// and the vertex-by-vertex shrink of Polyhedron::buildFromMeshes. That pipeline stays as it is
// for imported models; on such solids it fails where long thin triangles meet its collinear-
// edge rule (a box of 4 x 12 x 0.3 half extents) or where its shrink bends corners of more
// than three faces (many hulls).
//
// The shape it leaves is what buildFromMeshes(moving) leaves for a good model: a support table
// of the full solid, then the solid moved in by the skin, with welded vertices, edges with a
// unit direction, planar faces as closed loops of edges wound by the face normal rule of
// Polyhedron.h, and the adjacency rebuilt.
//
// 1. The full solid: the triangles merged into planar convex faces (coplanar within
//    kInsetCoplanarFraction of the solid's size), corners on fewer than three faces dropped
//    (they lie on an edge's line). Its support table is built from it.
// 2. The inset: every face plane moved in by the skin, and the solid behind all of them
//    (PlaneIntersection.h). A plane that no longer bounds anything drops out (a sphere's pole
//    triangles, a cone's sides near the apex). Where three planes meet, the corner lies where
//    the shrink takes it, to within the shrink's steps. Where more meet (a cone's apex, every
//    corner of a sphere), the moved planes in general no longer meet in one point and the
//    inset has a short edge or a small face there, the exact answer, while the shrink moves
//    the corner until it is at least the skin behind each plane; the two differ there.
// 3. No two corners nearer than kInsetShortestEdge: where the exact inset has such corners
//    (the ring next to a small sphere's pole, many near-coplanar faces of a hull), they are
//    thinned out and the inset becomes the hull of those kept. Its faces lie exactly the skin
//    inside their faces of the full solid, except a few tilted ones that bridge a corner left
//    out; every corner is at least the skin behind every face plane.
#pragma once

#include <string>

class Polyhedron;
struct Mesh;

/// The inset's shortest edge (m): twice the weld distance, so that the weld test (samePoint),
/// by which a face loop orders its corners, tells the two ends of every edge apart.
inline constexpr float kInsetShortestEdge = 0.01f;
/// A solid whose inset holds no ball of this radius is refused as too thin (m): its inset would
/// be thinner than its shortest edge.
inline constexpr float kInsetLeastDepth = 0.5f * kInsetShortestEdge;
/// Triangles whose corners lie within this fraction of the solid's size (its largest extent or
/// coordinate) of one plane make one face: float rounding of the corners, with room to spare.
inline constexpr double kInsetCoplanarFraction = 1e-6;
/// A corner in front of a face plane by more than this fraction of the solid's size makes the
/// mesh not convex.
inline constexpr double kInsetConvexFraction = 1e-5;

/// Builds shape as a moving collision shape from a closed convex triangle mesh (as ShapeMeshes
/// makes them; either winding), taking `skin` (m) off every face. Unlike buildFromMeshes it
/// prints nothing. False, with shape cleared and reason a short phrase, when the mesh "has a
/// point that is not finite", "is not a closed surface", "encloses no volume", "is not convex"
/// or "is thinner than twice the skin" (or than that and the least depth); "has an inset that
/// could not be made" is left for inconsistent results of the exact hull, which no input is
/// known to give.
bool buildConvexInset(const Mesh& mesh, float skin, Polyhedron& shape, std::string& reason);
