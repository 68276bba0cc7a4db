// MassProperties: volume, centroid and inertia tensor of the solid that closed triangle meshes
// bound, for a body whose mass follows from its shape and a density.
//
// The integrals are the exact ones of the polyhedron (divergence theorem): each triangle
// (a, b, c) with the origin spans a tetrahedron of signed volume det[a b c] / 6, whose first
// moment is V (a + b + c) / 4 and whose second moment, the integral of x x^T, is
// V / 20 (a a^T + b b^T + c c^T + s s^T) with s = a + b + c. Summed over a closed surface the
// parts outside the solid cancel. The sums run in double about the centre of the points' box,
// so that a body far from its mesh origin loses no digits.
//
// Either winding is the same solid: when the signed volume comes out negative every sum
// changes sign together.
#pragma once

#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"

struct Mesh;

/// A solid whose volume is at most this fraction of the cube of its largest box side is
/// flat or empty: it has no mass to give a body (dimensionless).
inline constexpr double kMinVolumeFraction = 1e-9;

struct MassProperties {
    double volume = 0;  // m^3; mass = density x volume
    VECTOR centroid;    // centre of mass, in the meshes' frame (m)
    MATRIX inertia;     // about the centroid, axes of the meshes' frame, for density 1 (m^5):
                        //   a body's tensor is density x inertia
};

/// The mass properties of the solid bounded by the meshes' triangles together. Triangles with
/// a corner index outside their mesh's points are skipped, as the shape build skips them.
/// False (out untouched) when the volume is not positive beyond kMinVolumeFraction.
bool massProperties(const std::vector<const Mesh*>& meshes, MassProperties& out);
