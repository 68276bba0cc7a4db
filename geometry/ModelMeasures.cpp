#include "geometry/ModelMeasures.h"

#include <algorithm>
#include <vector>

#include "core/Settings.h"

namespace {

/// Largest triangle count times point count for which the thinnest width is searched (the
/// brute force over every face normal).
constexpr long long kWidthSearchBudget = 20000000;

}  // namespace

double buildWoundVolume(const Model& model) {
    // a.(b x c) / 6 is a tetrahedron's volume with the origin, positive for a triangle that runs
    // counter-clockwise seen from outside: the build's clockwise winding gives it the other sign.
    double volume = 0.0;
    forEachTriangle(model, [&volume](const VECTOR& a, const VECTOR& b, const VECTOR& c) {
        volume -= static_cast<double>(dot(a, cross(b, c))) / 6.0;
    });
    return volume;
}

float thinnestWidth(const Model& model) {
    std::vector<VECTOR> points;
    long long triangles = 0;
    for (const auto& mesh : model.meshes) {
        points.insert(points.end(), mesh->points.begin(), mesh->points.end());
        triangles += static_cast<long long>(mesh->triangles.size());
    }
    if (triangles * static_cast<long long>(points.size()) > kWidthSearchBudget) {
        return 0.0f;
    }
    float thinnest = kFarAway;
    forEachTriangle(model, [&thinnest, &points](const VECTOR& a, const VECTOR& b, const VECTOR& c) {
        const VECTOR normal = cross(b - a, c - a);
        if (lengthSq(normal) <= 0.0f) {
            return;
        }
        const VECTOR d = normalise(normal);
        float lo = kFarAway;
        float hi = -kFarAway;
        for (const VECTOR& p : points) {
            lo = std::min(lo, dot(p, d));
            hi = std::max(hi, dot(p, d));
        }
        thinnest = std::min(thinnest, hi - lo);
    });
    return thinnest;
}
