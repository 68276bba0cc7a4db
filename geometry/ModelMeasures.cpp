#include "geometry/ModelMeasures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/Settings.h"
#include "geometry/ShapeCheck.h"

namespace {

/// Largest triangle count times point count for which the thinnest width is searched (the
/// brute force over every face normal).
constexpr long long kWidthSearchBudget = 20000000;

/// Orders points by their coordinates, so that corners at the same place get one number.
struct PointOrder {
    bool operator()(const VECTOR& p, const VECTOR& q) const {
        return p.x != q.x ? p.x < q.x : (p.y != q.y ? p.y < q.y : p.z < q.z);
    }
};

/// A triangle by the numbers of its corners.
struct NumberedTriangle {
    std::array<int, 3> corner;  // numbers of a, b and c, in the triangle's order
    VECTOR normal;              // outward unit normal; zero for a triangle without area
};

/// The triangles that run along one edge, each by its index and the slot k of its edge
/// (corner k to corner k + 1).
struct EdgeUses {
    int count = 0;         // triangles along the edge
    int triangle[2] = {};  // the first two triangles
    int slot[2] = {};      // and their edge slots
};

bool finite(const VECTOR& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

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

std::vector<ModelEdge> inwardBends(const Model& model) {
    // Number the corners by place and give each triangle its outward normal: the build winds
    // faces clockwise seen from outside, (c - a) x (b - a), unless the volume says the model
    // is wound the other way round.
    const float outward = buildWoundVolume(model) < 0.0 ? -1.0f : 1.0f;
    std::map<VECTOR, int, PointOrder> numbers;
    std::vector<VECTOR> points;
    std::vector<NumberedTriangle> triangles;
    float extent = 0.0f;
    forEachTriangle(model, [&](const VECTOR& a, const VECTOR& b, const VECTOR& c) {
        if (!finite(a) || !finite(b) || !finite(c)) {
            return;
        }
        NumberedTriangle t;
        const VECTOR corners[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            auto [at, added] = numbers.emplace(corners[k], static_cast<int>(points.size()));
            if (added) {
                points.push_back(corners[k]);
                extent = std::max(
                    {extent, std::fabs(corners[k].x), std::fabs(corners[k].y), std::fabs(corners[k].z)});
            }
            t.corner[k] = at->second;
        }
        const VECTOR n = cross(c - a, b - a) * outward;
        t.normal = lengthSq(n) > 0.0f ? normalise(n) : VECTOR();
        triangles.push_back(t);
    });

    // The triangles along each edge, the edges in the order they are first named.
    std::map<std::pair<int, int>, int> edgeOf;
    std::vector<EdgeUses> edges;
    for (int t = 0; t < static_cast<int>(triangles.size()); ++t) {
        for (int k = 0; k < 3; ++k) {
            const int p = triangles[t].corner[k];
            const int q = triangles[t].corner[(k + 1) % 3];
            auto [at, added] = edgeOf.emplace(std::minmax(p, q), static_cast<int>(edges.size()));
            if (added) {
                edges.emplace_back();
            }
            EdgeUses& uses = edges[at->second];
            if (uses.count < 2) {
                uses.triangle[uses.count] = t;
                uses.slot[uses.count] = k;
            }
            ++uses.count;
        }
    }

    // Far from the origin float rounding alone moves corners off their planes: the tolerance
    // grows with the model's extent, as the shape check's does.
    const float tolerance = std::max(kBendTolerance, kBendPerExtent * extent);
    std::vector<ModelEdge> bends;
    for (const EdgeUses& uses : edges) {
        if (uses.count != 2) {
            continue;
        }
        const NumberedTriangle& first = triangles[uses.triangle[0]];
        const NumberedTriangle& second = triangles[uses.triangle[1]];
        const int from = first.corner[uses.slot[0]];
        // Both triangles wound alike along the edge: no inside to bend towards.
        if (second.corner[uses.slot[1]] == from) {
            continue;
        }
        const VECTOR& onEdge = points[from];
        const VECTOR& beyondFirst = points[first.corner[(uses.slot[0] + 2) % 3]];
        const VECTOR& beyondSecond = points[second.corner[(uses.slot[1] + 2) % 3]];
        if (dot(first.normal, beyondSecond - onEdge) > tolerance ||
            dot(second.normal, beyondFirst - onEdge) > tolerance) {
            bends.push_back({onEdge, points[first.corner[(uses.slot[0] + 1) % 3]]});
        }
    }
    return bends;
}
