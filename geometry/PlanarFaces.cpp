// groupPlanarFaces of PlanarFaces.h: the triangles paired across their edges, grown into
// faces from the largest, each face's rim traced into its loop.
#include "geometry/PlanarFaces.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace {

std::uint64_t edgeKey(int from, int to) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32 |
           static_cast<std::uint32_t>(to);
}

/// The triangle across each directed edge; false when an edge is not shared by exactly one
/// other triangle running the other way.
bool pairEdges(const std::vector<SurfaceTriangle>& triangles,
               std::unordered_map<std::uint64_t, int>& across) {
    across.reserve(3 * triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t) {
        const int* v = triangles[t].v;
        for (int k = 0; k < 3; ++k) {
            if (!across.emplace(edgeKey(v[k], v[(k + 1) % 3]), static_cast<int>(t)).second) {
                return false;
            }
        }
    }
    for (const auto& [key, t] : across) {
        if (across.count(edgeKey(static_cast<int>(key & 0xffffffffu), static_cast<int>(key >> 32))) == 0) {
            return false;
        }
    }
    return true;
}

/// The face of every triangle, and the faces' planes; false when a triangle of no area lies
/// on no face.
bool growFaces(const std::vector<HullPoint>& points, const std::vector<SurfaceTriangle>& triangles,
               const std::unordered_map<std::uint64_t, int>& across, double tolerance,
               std::vector<int>& faceOf, std::vector<PlanarFace>& faces) {
    const int count = static_cast<int>(triangles.size());
    // (B - C) x (A - C): twice the area along the outward normal.
    std::vector<HullPoint> normal(count);
    std::vector<double> area(count);
    for (int t = 0; t < count; ++t) {
        const int* v = triangles[t].v;
        normal[t] = cross(points[v[1]] - points[v[2]], points[v[0]] - points[v[2]]);
        area[t] = length(normal[t]);
    }
    std::vector<int> bySize(count);
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(), [&](int a, int b) { return area[a] > area[b]; });
    // A triangle this small has no normal to trust: it joins the face whose plane it lies on.
    const double noArea = tolerance * tolerance;
    faceOf.assign(count, -1);
    std::vector<int> queue;
    for (int seed : bySize) {
        if (faceOf[seed] >= 0 || !(area[seed] > noArea)) {
            continue;
        }
        const int face = static_cast<int>(faces.size());
        const HullPoint n = normal[seed] * (1.0 / area[seed]);
        const double offset = dot(n, points[triangles[seed].v[0]]);
        HullPoint sum;
        faceOf[seed] = face;
        queue.assign(1, seed);
        for (size_t q = 0; q < queue.size(); ++q) {
            const int* v = triangles[queue[q]].v;
            sum = sum + normal[queue[q]];
            for (int k = 0; k < 3; ++k) {
                const int u = across.at(edgeKey(v[(k + 1) % 3], v[k]));
                if (faceOf[u] >= 0 || (area[u] > noArea && dot(normal[u], n) <= 0.0)) {
                    continue;
                }
                bool onPlane = true;
                for (int p : triangles[u].v) {
                    onPlane = onPlane && std::fabs(dot(n, points[p]) - offset) <= tolerance;
                }
                if (onPlane) {
                    faceOf[u] = face;
                    queue.push_back(u);
                }
            }
        }
        PlanarFace planar;
        planar.normal = sum * (1.0 / length(sum));
        planar.offset = -std::numeric_limits<double>::infinity();
        for (int t : queue) {
            for (int p : triangles[t].v) {
                planar.offset = std::max(planar.offset, dot(planar.normal, points[p]));
            }
        }
        faces.push_back(std::move(planar));
    }
    return std::find(faceOf.begin(), faceOf.end(), -1) == faceOf.end();
}

/// Each face's rim as one loop in its triangles' winding; false when a rim is not one simple
/// loop.
bool traceRims(const std::vector<HullPoint>& points, const std::vector<SurfaceTriangle>& triangles,
               const std::unordered_map<std::uint64_t, int>& across, const std::vector<int>& faceOf,
               std::vector<PlanarFace>& faces) {
    std::vector<std::vector<int>> trianglesOf(faces.size());
    for (size_t t = 0; t < triangles.size(); ++t) {
        trianglesOf[faceOf[t]].push_back(static_cast<int>(t));
    }
    std::vector<int> next(points.size(), -1);
    std::vector<int> rim;
    for (size_t f = 0; f < faces.size(); ++f) {
        rim.clear();
        for (int t : trianglesOf[f]) {
            const int* v = triangles[t].v;
            for (int k = 0; k < 3; ++k) {
                const int a = v[k];
                const int b = v[(k + 1) % 3];
                if (faceOf[across.at(edgeKey(b, a))] == static_cast<int>(f)) {
                    continue;
                }
                if (next[a] >= 0) {
                    return false;  // the rim passes a corner twice
                }
                next[a] = b;
                rim.push_back(a);
            }
        }
        std::vector<int>& loop = faces[f].loop;
        int p = rim.front();
        do {
            loop.push_back(p);
            p = next[p];
        } while (p >= 0 && p != rim.front() && loop.size() <= rim.size());
        const bool simple = p == rim.front() && loop.size() == rim.size();
        for (int a : rim) {
            next[a] = -1;
        }
        if (!simple) {
            return false;
        }
    }
    return true;
}

}  // namespace

FaceGrouping groupPlanarFaces(const std::vector<HullPoint>& points,
                              const std::vector<SurfaceTriangle>& triangles, double tolerance,
                              std::vector<PlanarFace>& out) {
    out.clear();
    std::unordered_map<std::uint64_t, int> across;
    if (triangles.empty() || !pairEdges(triangles, across)) {
        return FaceGrouping::Open;
    }
    std::vector<int> faceOf;
    if (!growFaces(points, triangles, across, tolerance, faceOf, out) ||
        !traceRims(points, triangles, across, faceOf, out)) {
        out.clear();
        return FaceGrouping::NotPlanar;
    }
    // Corners on fewer than three faces lie on an edge's line: no loop keeps them.
    std::vector<int> facesAt(points.size(), 0);
    for (const PlanarFace& face : out) {
        for (int p : face.loop) {
            ++facesAt[p];
        }
    }
    for (PlanarFace& face : out) {
        std::vector<int>& loop = face.loop;
        loop.erase(std::remove_if(loop.begin(), loop.end(), [&](int p) { return facesAt[p] < 3; }),
                   loop.end());
        if (loop.size() < 3) {
            out.clear();
            return FaceGrouping::NotPlanar;
        }
    }
    return FaceGrouping::Faces;
}
