// hullMesh of ShapeMeshes.h: the exact hull of ExactHull.h made into a mesh. Its tolerance
// (kHullPlaneTolerance) leaves out the points within float rounding of the hull, and refuses
// sets within it of a plane.
#include <algorithm>

#include "core/Settings.h"
#include "geometry/ExactHull.h"
#include "geometry/Model.h"
#include "geometry/ShapeMeshes.h"

bool hullMesh(const std::vector<VECTOR>& points, Mesh& out, std::string& reason) {
    out = Mesh();
    out.boxMin = VECTOR(kEmptyBoxCorner, kEmptyBoxCorner, kEmptyBoxCorner);
    out.boxMax = VECTOR(-kEmptyBoxCorner, -kEmptyBoxCorner, -kEmptyBoxCorner);
    std::vector<HullPoint> input;
    input.reserve(points.size());
    for (const VECTOR& v : points) {
        input.push_back({v.x, v.y, v.z});
    }
    std::vector<HullTriangle> hull;
    if (!exactHull(input, kHullPlaneTolerance, hull, reason)) {
        return false;
    }

    // The mesh: the hull's corners in input order, each face clockwise (a, c, b) with its
    // own normal at the three corners.
    std::vector<bool> corner(points.size(), false);
    for (const HullTriangle& f : hull) {
        for (int k : f.v) {
            corner[k] = true;
        }
    }
    std::vector<int> index(points.size(), -1);
    for (size_t i = 0; i < points.size(); ++i) {
        if (corner[i]) {
            index[i] = static_cast<int>(out.points.size());
            out.points.push_back(points[i]);
            const VECTOR& q = points[i];
            out.boxMin =
                VECTOR(std::min(out.boxMin.x, q.x), std::min(out.boxMin.y, q.y), std::min(out.boxMin.z, q.z));
            out.boxMax =
                VECTOR(std::max(out.boxMax.x, q.x), std::max(out.boxMax.y, q.y), std::max(out.boxMax.z, q.z));
        }
    }
    for (const HullTriangle& f : hull) {
        out.triangles.push_back({index[f.v[0]], index[f.v[2]], index[f.v[1]], nullptr});
        const VECTOR normal(static_cast<float>(f.normal.x), static_cast<float>(f.normal.y),
                            static_cast<float>(f.normal.z));
        out.normals.insert(out.normals.end(), 3, normal);
    }
    return true;
}
