// buildConvexInset of ConvexInset.h: the mesh welded and checked, its triangles grouped into
// faces, the full solid built for the support table, then replaced by the inset.
#include "geometry/ConvexInset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/MassProperties.h"
#include "geometry/Model.h"
#include "geometry/PlanarFaces.h"
#include "geometry/PlaneIntersection.h"
#include "geometry/Polyhedron.h"

namespace {

/// Fewest triangles of a closed surface: a tetrahedron's.
constexpr size_t kTetrahedronFaces = 4;

using D3 = HullPoint;

D3 toD3(const VECTOR& v) {
    return {v.x, v.y, v.z};
}
VECTOR toVector(const D3& v) {
    return VECTOR(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

std::uint64_t edgeKey(int from, int to) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32 |
           static_cast<std::uint32_t>(to);
}

/// The mesh as welded triangles, then as planar faces.
struct Solid {
    std::vector<D3> points;                  // every mesh point (welded ones unused)
    std::vector<int> order;                  // used points in order of first use, as the shape build welds
    std::vector<SurfaceTriangle> triangles;  // welded, wound by the face rule once windOutwards ran
    std::vector<PlanarFace> faces;
    double size = 0.0;  // largest extent or coordinate (m)
};

/// Welds the points the triangles use where they are the same point exactly, numbering them
/// in order of first use as the shape build does; fills order and the welded triangles. Points
/// merely near one another stay apart here, so that the planes are the mesh's own; the shape
/// made of the full solid thins them out. False when a point used is not finite.
bool weld(const Mesh& mesh, Solid& s) {
    const int n = static_cast<int>(mesh.points.size());
    std::vector<int> firstUse;
    std::vector<char> used(n, 0);
    std::vector<SurfaceTriangle> raw;
    for (const MeshTriangle& t : mesh.triangles) {
        // A corner index outside the point list cannot name a point: the triangle is skipped.
        if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= n || t.b >= n || t.c >= n) {
            continue;
        }
        raw.push_back({{t.a, t.b, t.c}});
        for (int p : {t.a, t.b, t.c}) {
            if (!used[p]) {
                const VECTOR& q = mesh.points[p];
                if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
                    return false;
                }
                used[p] = 1;
                firstUse.push_back(p);
            }
        }
    }
    // Equal points are neighbours once sorted; the first used of them stands for all.
    std::vector<int> sorted(firstUse);
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const VECTOR& p = mesh.points[a];
        const VECTOR& q = mesh.points[b];
        return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && p.z < q.z)));
    });
    std::vector<int> weldTo(n, -1);
    for (size_t k = 0; k < sorted.size(); ++k) {
        const bool repeat = k > 0 && mesh.points[sorted[k]] == mesh.points[sorted[k - 1]];
        weldTo[sorted[k]] = repeat ? weldTo[sorted[k - 1]] : sorted[k];
    }
    for (int p : firstUse) {
        if (weldTo[p] == p) {
            s.order.push_back(p);
        }
    }
    s.points.resize(n);
    for (int i = 0; i < n; ++i) {
        s.points[i] = toD3(mesh.points[i]);
    }
    for (const SurfaceTriangle& t : raw) {
        const SurfaceTriangle w{{weldTo[t.v[0]], weldTo[t.v[1]], weldTo[t.v[2]]}};
        if (w.v[0] != w.v[1] && w.v[1] != w.v[2] && w.v[2] != w.v[0]) {
            s.triangles.push_back(w);
        }
    }
    return true;
}

/// (B - C) x (A - C): twice the area along the outward normal.
D3 ruleNormal(const Solid& s, const SurfaceTriangle& t) {
    const D3& c = s.points[t.v[2]];
    return cross(s.points[t.v[1]] - c, s.points[t.v[0]] - c);
}

/// Turns the triangles to the face rule's winding when they enclose a negative volume; false
/// when they enclose none.
bool windOutwards(Solid& s) {
    D3 lo = s.points[s.order.front()];
    D3 hi = lo;
    for (int p : s.order) {
        const D3& q = s.points[p];
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        s.size = std::max({s.size, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
    }
    const D3 extents = hi - lo;
    const double extent = std::max({extents.x, extents.y, extents.z});
    s.size = std::max(s.size, extent);
    const D3 centre = (lo + hi) * 0.5;
    double sixVolumes = 0.0;
    for (const SurfaceTriangle& t : s.triangles) {
        sixVolumes += dot(s.points[t.v[2]] - centre, ruleNormal(s, t));
    }
    if (!(std::fabs(sixVolumes) > 6.0 * kMinVolumeFraction * extent * extent * extent)) {
        return false;
    }
    if (sixVolumes < 0.0) {
        for (SurfaceTriangle& t : s.triangles) {
            std::swap(t.v[1], t.v[2]);
        }
    }
    return true;
}

/// Every used point behind every face plane, within the convexity tolerance.
bool convex(const Solid& s) {
    const double tolerance = kInsetConvexFraction * s.size;
    for (const PlanarFace& face : s.faces) {
        for (int p : s.order) {
            if (dot(face.normal, s.points[p]) - face.offset > tolerance) {
                return false;
            }
        }
    }
    return true;
}

/// Replaces the shape's vertices, edges and faces by the given corners and face loops
/// (clockwise seen from outside) with their planes' normals, and rebuilds the adjacency.
void fillShape(const std::vector<D3>& corners, const std::vector<std::vector<int>>& loops,
               const std::vector<D3>& normals, Polyhedron& shape) {
    shape.clear();
    shape.vertices.reserve(corners.size());
    for (const D3& p : corners) {
        shape.addVertex(toVector(p));
    }
    std::unordered_map<std::uint64_t, int> edgeOf;
    edgeOf.reserve(2 * corners.size());
    shape.faces.reserve(loops.size());
    for (size_t f = 0; f < loops.size(); ++f) {
        const std::vector<int>& loop = loops[f];
        PolyFace face;
        face.edgeIndices.reserve(loop.size());
        for (size_t k = 0; k < loop.size(); ++k) {
            const int a = loop[k];
            const int b = loop[(k + 1) % loop.size()];
            const auto [it, added] =
                edgeOf.emplace(edgeKey(std::min(a, b), std::max(a, b)), static_cast<int>(shape.edges.size()));
            if (added) {
                PolyEdge e;
                e.from = a;
                e.to = b;
                const D3 along = corners[b] - corners[a];
                e.direction = toVector(along * (1.0 / length(along)));
                shape.edges.push_back(e);
            }
            face.edgeIndices.push_back(it->second);
        }
        face.normal = toVector(normals[f]);
        shape.faces.push_back(std::move(face));
    }
    shape.rebuildAdjacency();
}

/// The full solid as a shape, its points in the order the shape build welds them, corners
/// nearer than the inset's shortest edge thinned out as there.
PlaneSolidResult fillFullShape(const Solid& s, Polyhedron& shape) {
    std::vector<int> index(s.points.size(), -1);
    std::vector<char> kept(s.points.size(), 0);
    for (const PlanarFace& face : s.faces) {
        for (int p : face.loop) {
            kept[p] = 1;
        }
    }
    PlaneSolid full;
    for (int p : s.order) {
        if (kept[p]) {
            index[p] = static_cast<int>(full.corners.size());
            full.corners.push_back(s.points[p]);
        }
    }
    for (size_t f = 0; f < s.faces.size(); ++f) {
        std::vector<int> loop;
        for (int p : s.faces[f].loop) {
            loop.push_back(index[p]);
        }
        full.faces.push_back(std::move(loop));
        full.normals.push_back(s.faces[f].normal);
        full.planeOfFace.push_back(static_cast<int>(f));
    }
    const PlaneSolidResult thinned = thinCorners(kInsetShortestEdge, kInsetCoplanarFraction * s.size, full);
    if (thinned == PlaneSolidResult::Solid) {
        fillShape(full.corners, full.faces, full.normals, shape);
    }
    return thinned;
}

/// The reason for a solid that could not be made.
const char* failure(PlaneSolidResult result) {
    return result == PlaneSolidResult::TooThin ? "is thinner than twice the skin"
                                               : "has an inset that could not be made";
}

bool refuse(Polyhedron& shape, std::string& reason, const char* why) {
    shape.clear();
    reason = why;
    return false;
}

}  // namespace

bool buildConvexInset(const Mesh& mesh, float skin, Polyhedron& shape, std::string& reason) {
    shape.clear();
    // A rebuild starts afresh, and a debug pick into the old edges no longer means anything.
    shape.debugIndex = -1;
    Solid s;
    if (!weld(mesh, s)) {
        return refuse(shape, reason, "has a point that is not finite");
    }
    if (s.triangles.size() < kTetrahedronFaces) {
        return refuse(shape, reason, "is not a closed surface");
    }
    if (!windOutwards(s)) {
        return refuse(shape, reason, "encloses no volume");
    }
    switch (groupPlanarFaces(s.points, s.triangles, kInsetCoplanarFraction * s.size, s.faces)) {
        case FaceGrouping::Faces:
            break;
        case FaceGrouping::Open:
            return refuse(shape, reason, "is not a closed surface");
        case FaceGrouping::NotPlanar:
            return refuse(shape, reason, "is not convex");
    }
    if (!convex(s)) {
        return refuse(shape, reason, "is not convex");
    }

    // The support table describes the full solid, before the skin is taken off.
    const PlaneSolidResult full = fillFullShape(s, shape);
    if (full != PlaneSolidResult::Solid) {
        return refuse(shape, reason, failure(full));
    }
    shape.buildSupportTable();

    std::vector<BoundingPlane> planes;
    planes.reserve(s.faces.size());
    for (const PlanarFace& face : s.faces) {
        planes.push_back({face.normal, face.offset - skin});
    }
    D3 near;
    for (const PolyVertex& v : shape.vertices) {
        near = near + toD3(v.position);
    }
    near = near * (1.0 / static_cast<double>(shape.vertices.size()));
    PlaneSolid inset;
    const PlaneSolidResult made = intersectPlanes(planes, near, kInsetLeastDepth, kInsetShortestEdge, inset);
    if (made != PlaneSolidResult::Solid) {
        return refuse(shape, reason, failure(made));
    }
    fillShape(inset.corners, inset.faces, inset.normals, shape);
    return true;
}
