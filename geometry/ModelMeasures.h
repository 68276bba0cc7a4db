// ModelMeasures: what a model's triangles say of the solid they bound, before any shape is
// built from them: which way round they are wound, and how thin the solid is. Scene files use
// them to wind a model as the shape build reads it and to refuse one too thin for the skin; the
// viewer and the stress test to name a model's real fault.
#pragma once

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
