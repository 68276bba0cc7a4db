// ModelMeasures: what a model's triangles say of the solid they bound, before any shape is
// built from them: which way round they are wound, how thin the solid is and where it bends
// inwards. Scene files use them to wind a model as the shape build reads it and to refuse one
// too thin for the skin; the viewer and the stress test to name a model's real fault and its
// place, which the shrunk shape of a faulty model no longer shows.
#pragma once

#include <vector>

#include "geometry/Model.h"

/// Calls visit(a, b, c) with the corners of every triangle of the model whose corner indices
/// name points (the others cannot be read, and the shape build skips them too).
template <typename Visit>
void forEachTriangle(const Model& model, Visit visit) {
    for (const auto& mesh : model.meshes) {
        const int n = static_cast<int>(mesh->points.size());
        for (const MeshTriangle& t : mesh->triangles) {
            if (t.a >= 0 && t.b >= 0 && t.c >= 0 && t.a < n && t.b < n && t.c < n) {
                visit(mesh->points[t.a], mesh->points[t.b], mesh->points[t.c]);
            }
        }
    }
}

/// The volume the triangles enclose, taken as the shape build winds faces, clockwise seen from
/// outside (m^3): positive for a closed solid wound so, negative for one wound the other way.
double buildWoundVolume(const Model& model);

/// The smallest width of the model across its face normals (m), which for a convex solid is
/// its thinnest or close to it; 0 when the model is too large to search.
float thinnestWidth(const Model& model);

/// An edge of the model's own triangles, in model coordinates (m).
struct ModelEdge {
    VECTOR from;  // one end point
    VECTOR to;    // the other
};

/// The edges along which two of the model's triangles meet bending inwards: a corner of either
/// triangle lies in front of the other's plane by more than the shape check's bend tolerance,
/// "in front" taken with the faces wound the way the model's volume says is outwards. Only
/// edges that exactly two triangles share, running along it in opposite directions, are
/// judged; corners are matched by their exact coordinates. In the order in which the triangles
/// (and their edges ab, bc, ca) first name them.
std::vector<ModelEdge> inwardBends(const Model& model);
