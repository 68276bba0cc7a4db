// ShapeMeshes: triangle meshes of the solids a scene file names by shape instead of by model
// file: box, sphere, cylinder, cone, the convex hull of given points, and the two static
// grounds, a flat plane and a height field. Each function fills a whole Mesh as the .3ds import
// does (points, triangles without material, three unit normals per triangle in corner order,
// the mesh's box), so that the shape build and the renderer take it like any imported mesh.
//
// Winding: every triangle is stored clockwise seen from outside (from above for the grounds).
// The shape build's face rule (B - C) x (A - C) then gives the outward normal, so a moving
// build of a solid is a closed convex shape and a static build of a ground faces up; and the
// renderer, whose view flips z and keeps counter-clockwise faces, draws the outside. It is the
// order of the pile's ground, (v00, v11, v10) and (v00, v01, v11) for a cell whose v10 lies
// along +x and v01 along +y.
//
// Normals: flat faces (box, caps, hull, grounds) carry their face normal at all three corners;
// round sides carry the smooth surface's normal at each corner, so that they shade round.
//
// Sizes are taken as given: the caller checks that they are positive and finite. A moving
// solid thinner than twice the collision skin comes out of the build inside out (its shrink
// crosses over), as any model that thin does.
#pragma once

#include <string>
#include <vector>

#include "core/Vector.h"

struct Mesh;

/// Fewest facets around the axis of a sphere, cylinder or cone: a triangular section.
inline constexpr int kMinShapeFacets = 3;
/// Most facets around a round solid that is to move. The moving build loses larger counts: its
/// clean-up combines consecutive edges that turn by less than about 8 degrees (so a rim of 45
/// facets or more), and its shrink breaks cones of 40 facets and spheres of 40 under 0.5 m.
/// The meshes take any count; a static solid has no clean-up and no shrink.
inline constexpr int kMaxShapeFacets = 32;
/// Fewest bands of a sphere from pole to pole: two make a double pyramid.
inline constexpr int kMinSphereBands = 2;
/// Largest side of a plane's grid cell (m): a ground made of triangles about a body's size,
/// as the pile's ground of 2 x 2 m cells is, rather than two triangles of any size.
inline constexpr float kPlaneCellSize = 2.0f;
/// Most grid cells along each side of a plane; a larger plane gets larger cells.
inline constexpr int kMaxPlaneCells = 128;
/// Fewest points a hull needs: the corners of a tetrahedron.
inline constexpr int kMinHullPoints = 4;
/// A point nearer a hull face plane than this fraction of the points' size (the larger of
/// their extent and their largest coordinate, as the float inputs are rounded at that scale)
/// lies on the plane: it neither extends the hull nor makes the set solid.
inline constexpr double kHullPlaneTolerance = 1e-6;

/// A box of the given half extents, centred on the origin: 8 points, 12 triangles.
void boxMesh(const VECTOR& halfExtents, Mesh& out);
/// A sphere about the origin: `facets` around z (at least kMinShapeFacets), facets / 2 bands
/// from pole to pole (at least kMinSphereBands), poles on the z axis, every point on the sphere.
void sphereMesh(float radius, int facets, Mesh& out);
/// A cylinder along z from -height / 2 to height / 2, its rims `facets`-gons (at least
/// kMinShapeFacets) with their corners on the circle of the radius.
void cylinderMesh(float radius, float height, int facets, Mesh& out);
/// A cone along z, its base a `facets`-gon (at least kMinShapeFacets) with corners on the
/// circle of the radius at z = -height / 2, its apex at z = height / 2.
void coneMesh(float radius, float height, int facets, Mesh& out);
/// The convex hull of the points, in their own coordinates, with the points inside it left
/// out. False, with out empty and reason a short phrase, when the points do not span a solid:
/// fewer than kMinHullPoints, a coordinate not finite, all in one place, on one line or in one
/// plane (within kHullPlaneTolerance).
bool hullMesh(const std::vector<VECTOR>& points, Mesh& out, std::string& reason);
/// A flat static ground of sizeX by sizeY centred on the origin, its top at z = 0 facing +z,
/// cut into a grid of cells no larger than kPlaneCellSize per side (but at most
/// kMaxPlaneCells per side), two triangles per cell.
void planeMesh(float sizeX, float sizeY, Mesh& out);
/// A static ground of rows x columns heights (row-major): corner (r, c) at
/// x = (c - (columns - 1) / 2) spacingX, y = (r - (rows - 1) / 2) spacingY,
/// z = heights[r columns + c], two triangles per cell, facing up. Fewer than two rows or
/// columns, or a height count other than rows x columns, give an empty mesh.
void heightFieldMesh(int rows, int columns, const std::vector<float>& heights, float spacingX, float spacingY,
                     Mesh& out);
