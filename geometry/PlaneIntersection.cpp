// intersectPlanes of PlaneIntersection.h: the deepest point, the dual hull, its corners merged
// where they coincide, and the corners thinned out where they lie nearer than the shortest edge.
#include "geometry/PlaneIntersection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "geometry/PlanarFaces.h"

namespace {

/// Most steps of the deepest-point simplex. It takes a few per plane that ends up touching
/// the ball; should a corner where many planes meet make it circle, it stops here with a
/// point that is still behind every plane, only not the deepest.
constexpr int kMaxSimplexSteps = 1000;
/// A simplex direction component or multiplier below this is zero (the rows (n, 1) have
/// length sqrt 2, so this is relative to 1).
constexpr double kSimplexZero = 1e-12;
/// Corners nearer than this fraction of the solid's size are one corner: some ten roundings of
/// a float, the precision of the planes given (from float corners) and of the shape made.
constexpr double kMergeFraction = 1e-6;
/// ... or nearer than this many steps of the exact hull's grid carried back to the solid:
/// a dual point off by one step moves its plane by size^2 / (depth x grid), and a corner where
/// planes meet at a small angle moves a few times that.
constexpr double kMergeGridSteps = 64.0;

using D3 = HullPoint;

/// Solves the k x k system m x = r (k <= 4) by elimination with partial pivoting; false when
/// it is singular.
bool solveSmall(double m[4][4], double r[4], int k, double x[4]) {
    for (int col = 0; col < k; ++col) {
        int pivot = col;
        for (int row = col + 1; row < k; ++row) {
            pivot = std::fabs(m[row][col]) > std::fabs(m[pivot][col]) ? row : pivot;
        }
        if (!(std::fabs(m[pivot][col]) > 0.0)) {
            return false;
        }
        std::swap(m[pivot], m[col]);
        std::swap(r[pivot], r[col]);
        for (int row = col + 1; row < k; ++row) {
            const double f = m[row][col] / m[col][col];
            for (int c = col; c < k; ++c) {
                m[row][c] -= f * m[col][c];
            }
            r[row] -= f * r[col];
        }
    }
    for (int row = k - 1; row >= 0; --row) {
        double s = r[row];
        for (int c = row + 1; c < k; ++c) {
            s -= m[row][c] * x[c];
        }
        x[row] = s / m[row][row];
    }
    return true;
}

/// The centre and radius of the largest ball behind all planes: maximise t over (x, t) with
/// n_i . x + t <= o_i, by an active-set simplex that starts at x = `near` with t its least
/// distance behind a plane (negative when it lies in front of one). Bland's rule (the lowest
/// index leaves and enters) keeps it from circling at corners where more than four rows meet.
/// False only for planes that bound no solid.
bool deepestPoint(const std::vector<BoundingPlane>& planes, const D3& near, D3& centre, double& depth) {
    const int m = static_cast<int>(planes.size());
    // Rows a . z <= b with z = (x - near, t) and a = (n, 1).
    std::vector<double> b(m);
    int first = 0;
    for (int i = 0; i < m; ++i) {
        b[i] = planes[i].offset - dot(planes[i].normal, near);
        first = b[i] < b[first] ? i : first;
    }
    auto row = [&](int i, double a[4]) {
        a[0] = planes[i].normal.x;
        a[1] = planes[i].normal.y;
        a[2] = planes[i].normal.z;
        a[3] = 1.0;
    };
    double z[4] = {0.0, 0.0, 0.0, b[first]};
    std::vector<int> active{first};
    std::vector<char> isActive(m, 0);
    isActive[first] = 1;
    for (int step = 0; step < kMaxSimplexSteps; ++step) {
        // The multipliers of the active rows for the objective c = (0, 0, 0, 1) projected on
        // them: (A A^T) lambda = A c, every entry of A c being 1.
        const int k = static_cast<int>(active.size());
        double rows[4][4];
        for (int j = 0; j < k; ++j) {
            row(active[j], rows[j]);
        }
        double gram[4][4];
        double rhs[4];
        for (int r = 0; r < k; ++r) {
            for (int c = 0; c < k; ++c) {
                gram[r][c] = rows[r][0] * rows[c][0] + rows[r][1] * rows[c][1] + rows[r][2] * rows[c][2] +
                             rows[r][3] * rows[c][3];
            }
            rhs[r] = 1.0;
        }
        double lambda[4] = {0.0, 0.0, 0.0, 0.0};
        if (!solveSmall(gram, rhs, k, lambda)) {
            break;
        }
        double p[4] = {0.0, 0.0, 0.0, 1.0};
        for (int j = 0; j < k; ++j) {
            for (int c = 0; c < 4; ++c) {
                p[c] -= lambda[j] * rows[j][c];
            }
        }
        const double pSize = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2]), std::fabs(p[3])});
        // Four independent rows fix the point: p is zero then but for rounding.
        if (k < 4 && pSize > kSimplexZero) {
            // Go along p until the first row outside the active set blocks.
            int blocking = -1;
            double alpha = std::numeric_limits<double>::infinity();
            for (int i = 0; i < m; ++i) {
                if (isActive[i]) {
                    continue;
                }
                double a[4];
                row(i, a);
                const double ap = a[0] * p[0] + a[1] * p[1] + a[2] * p[2] + a[3] * p[3];
                if (ap <= kSimplexZero * pSize) {
                    continue;
                }
                const double slack = b[i] - (a[0] * z[0] + a[1] * z[1] + a[2] * z[2] + a[3] * z[3]);
                const double reach = slack > 0.0 ? slack / ap : 0.0;
                if (reach < alpha) {
                    alpha = reach;
                    blocking = i;
                }
            }
            if (blocking < 0) {
                return false;
            }
            for (int c = 0; c < 4; ++c) {
                z[c] += alpha * p[c];
            }
            active.push_back(blocking);
            isActive[blocking] = 1;
            continue;
        }
        // The objective lies in the span of the active rows: the deepest point, unless a row
        // with a negative multiplier should let go.
        int leaving = -1;
        for (int j = 0; j < k; ++j) {
            if (lambda[j] < -kSimplexZero && (leaving < 0 || active[j] < active[leaving])) {
                leaving = j;
            }
        }
        if (leaving < 0) {
            break;
        }
        isActive[active[leaving]] = 0;
        active.erase(active.begin() + leaving);
    }
    centre = near + D3{z[0], z[1], z[2]};
    depth = z[3];
    return std::isfinite(depth);
}

/// The point where three planes n . y = e meet; false when they have no single one.
bool meet(const D3& n0, double e0, const D3& n1, double e1, const D3& n2, double e2, D3& out) {
    const D3 c12 = cross(n1, n2);
    const D3 c20 = cross(n2, n0);
    const D3 c01 = cross(n0, n1);
    const double det = dot(n0, c12);
    if (!(std::fabs(det) > 0.0)) {
        return false;
    }
    out = (c12 * e0 + c20 * e1 + c01 * e2) * (1.0 / det);
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

std::uint64_t edgeKey(int from, int to) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32 |
           static_cast<std::uint32_t>(to);
}

int findRoot(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

/// The dual construction for the planes at offsets `relative` to the deepest point (all
/// positive); the corners are relative to it too. `merge` receives the merge distance.
PlaneSolidResult dualSolid(const std::vector<BoundingPlane>& planes, const std::vector<double>& relative,
                           double depth, PlaneSolid& out, double& merge) {
    const int m = static_cast<int>(planes.size());
    std::vector<HullPoint> dual(m);
    for (int i = 0; i < m; ++i) {
        dual[i] = planes[i].normal * (1.0 / relative[i]);
    }
    std::vector<HullTriangle> hull;
    std::string reason;
    if (!exactHull(dual, 0.0, hull, reason)) {
        return PlaneSolidResult::Degenerate;
    }
    const int facets = static_cast<int>(hull.size());

    // The corner of each hull triangle, and the size of the solid.
    std::vector<D3> point(facets);
    double size = 0.0;
    for (int f = 0; f < facets; ++f) {
        const int* v = hull[f].v;
        if (!meet(planes[v[0]].normal, relative[v[0]], planes[v[1]].normal, relative[v[1]],
                  planes[v[2]].normal, relative[v[2]], point[f])) {
            return PlaneSolidResult::Degenerate;
        }
        size = std::max(size, length(point[f]));
    }
    merge = std::max(kMergeFraction * size, kMergeGridSteps * size * size / (depth * kHullGridHalfSpan));

    // Triangles across each directed edge; neighbours whose corners coincide are one corner.
    std::unordered_map<std::uint64_t, int> across;
    across.reserve(static_cast<size_t>(3 * facets));
    for (int f = 0; f < facets; ++f) {
        for (int k = 0; k < 3; ++k) {
            across.emplace(edgeKey(hull[f].v[k], hull[f].v[(k + 1) % 3]), f);
        }
    }
    std::vector<int> parent(facets);
    for (int f = 0; f < facets; ++f) {
        parent[f] = f;
    }
    for (int f = 0; f < facets; ++f) {
        for (int k = 0; k < 3; ++k) {
            const auto g = across.find(edgeKey(hull[f].v[(k + 1) % 3], hull[f].v[k]));
            if (g == across.end()) {
                return PlaneSolidResult::Degenerate;
            }
            if (length(point[f] - point[g->second]) < merge) {
                parent[findRoot(parent, f)] = findRoot(parent, g->second);
            }
        }
    }
    // Corners numbered in the order of their first triangle, each the mean of its triangles'.
    std::vector<int> cornerOf(facets, -1);
    std::vector<int> members;
    out.corners.clear();
    for (int f = 0; f < facets; ++f) {
        const int r = findRoot(parent, f);
        if (cornerOf[r] < 0) {
            cornerOf[r] = static_cast<int>(out.corners.size());
            out.corners.push_back(D3{});
            members.push_back(0);
        }
        cornerOf[f] = cornerOf[r];
        out.corners[cornerOf[f]] = out.corners[cornerOf[f]] + point[f];
        ++members[cornerOf[f]];
    }
    for (size_t c = 0; c < out.corners.size(); ++c) {
        out.corners[c] = out.corners[c] * (1.0 / members[c]);
    }

    // A face per hull corner: the triangles around it, counter-clockwise seen from outside,
    // are its corners in the solid counter-clockwise too; stored the other way round. Around
    // dual point i, the triangle after one holding ... -> p -> i is the one holding i -> p.
    std::vector<int> startOf(m, -1);
    for (int f = 0; f < facets; ++f) {
        for (int i : hull[f].v) {
            startOf[i] = startOf[i] < 0 ? f : startOf[i];
        }
    }
    std::vector<int> loop;
    std::vector<int> seenIn(out.corners.size(), -1);
    for (int i = 0; i < m; ++i) {
        if (startOf[i] < 0) {
            continue;
        }
        loop.clear();
        int f = startOf[i];
        int steps = 0;
        do {
            if (++steps > facets) {
                return PlaneSolidResult::Degenerate;
            }
            if (loop.empty() || loop.back() != cornerOf[f]) {
                loop.push_back(cornerOf[f]);
            }
            const int* v = hull[f].v;
            const int k = v[0] == i ? 0 : (v[1] == i ? 1 : 2);
            const auto next = across.find(edgeKey(i, v[(k + 2) % 3]));
            if (next == across.end()) {
                return PlaneSolidResult::Degenerate;
            }
            f = next->second;
        } while (f != startOf[i]);
        while (loop.size() > 1 && loop.back() == loop.front()) {
            loop.pop_back();
        }
        if (loop.size() < 3) {
            continue;  // all its corners merged into two or one: the plane only touches the solid
        }
        // A corner met twice, apart, would pinch the face.
        for (int c : loop) {
            if (seenIn[c] == i) {
                return PlaneSolidResult::Degenerate;
            }
            seenIn[c] = i;
        }
        std::reverse(loop.begin(), loop.end());
        out.faces.push_back(loop);
        out.normals.push_back(planes[i].normal);
        out.planeOfFace.push_back(i);
    }

    // Closed: every directed edge once, its reverse in another face, every corner on three
    // faces at least.
    std::unordered_set<std::uint64_t> directed;
    directed.reserve(across.size());
    std::vector<int> facesAt(out.corners.size(), 0);
    for (const std::vector<int>& face : out.faces) {
        for (size_t k = 0; k < face.size(); ++k) {
            if (!directed.insert(edgeKey(face[k], face[(k + 1) % face.size()])).second) {
                return PlaneSolidResult::Degenerate;
            }
            ++facesAt[face[k]];
        }
    }
    for (const std::uint64_t key : directed) {
        const int from = static_cast<int>(key >> 32);
        const int to = static_cast<int>(key & 0xffffffffu);
        if (directed.count(edgeKey(to, from)) == 0) {
            return PlaneSolidResult::Degenerate;
        }
    }
    for (int count : facesAt) {
        if (count < 3) {
            return PlaneSolidResult::Degenerate;
        }
    }
    return PlaneSolidResult::Solid;
}

}  // namespace

PlaneSolidResult intersectPlanes(const std::vector<BoundingPlane>& planes, const HullPoint& near,
                                 double minDepth, double minEdge, PlaneSolid& out) {
    out = PlaneSolid();
    D3 c;
    double depth = 0.0;
    if (planes.empty() || !deepestPoint(planes, near, c, depth)) {
        return PlaneSolidResult::Degenerate;
    }
    if (!(depth >= minDepth)) {
        return PlaneSolidResult::TooThin;
    }
    std::vector<double> relative(planes.size());
    for (size_t i = 0; i < planes.size(); ++i) {
        relative[i] = planes[i].offset - dot(planes[i].normal, c);
    }
    double merge = 0.0;
    PlaneSolidResult made = dualSolid(planes, relative, depth, out, merge);
    if (made == PlaneSolidResult::Solid) {
        out.depth = depth;
        made = thinCorners(minEdge, merge, out);
    }
    if (made != PlaneSolidResult::Solid) {
        out = PlaneSolid();
        return made;
    }
    for (D3& p : out.corners) {
        p = c + p;
    }
    return PlaneSolidResult::Solid;
}

PlaneSolidResult thinCorners(double minEdge, double tolerance, PlaneSolid& solid) {
    const int count = static_cast<int>(solid.corners.size());
    // In corner order, each corner not yet taken takes the others within minEdge; candidates
    // come from the corners sorted by x.
    std::vector<int> byX(count);
    for (int c = 0; c < count; ++c) {
        byX[c] = c;
    }
    std::sort(byX.begin(), byX.end(), [&](int a, int b) { return solid.corners[a].x < solid.corners[b].x; });
    std::vector<char> taken(count, 0);
    std::vector<HullPoint> kept;
    std::vector<int> keptCorner;
    for (int c = 0; c < count; ++c) {
        if (taken[c]) {
            continue;
        }
        kept.push_back(solid.corners[c]);
        keptCorner.push_back(c);
        const double x = solid.corners[c].x;
        auto it = std::lower_bound(byX.begin(), byX.end(), x - minEdge,
                                   [&](int a, double v) { return solid.corners[a].x < v; });
        for (; it != byX.end() && solid.corners[*it].x <= x + minEdge; ++it) {
            taken[*it] = taken[*it] || length(solid.corners[*it] - solid.corners[c]) < minEdge;
        }
    }
    if (kept.size() == solid.corners.size()) {
        return PlaneSolidResult::Solid;  // no two corners near each other
    }
    std::vector<HullTriangle> hull;
    std::string reason;
    if (!exactHull(kept, 0.0, hull, reason)) {
        return PlaneSolidResult::TooThin;
    }
    std::vector<SurfaceTriangle> triangles;
    triangles.reserve(hull.size());
    for (const HullTriangle& t : hull) {
        // The hull's triangles are counter-clockwise seen from outside; the face rule's, clockwise.
        triangles.push_back({{t.v[0], t.v[2], t.v[1]}});
    }
    std::vector<PlanarFace> faces;
    if (groupPlanarFaces(kept, triangles, tolerance, faces) != FaceGrouping::Faces) {
        return PlaneSolidResult::Degenerate;
    }

    // A face whose corners all lie on one plane of the solid's takes that plane's normal.
    std::vector<std::vector<int>> facesAt(count);
    for (size_t f = 0; f < solid.faces.size(); ++f) {
        for (int c : solid.faces[f]) {
            facesAt[c].push_back(static_cast<int>(f));
        }
    }
    // The corners of the new faces keep their order among themselves.
    std::vector<int> index(kept.size(), -1);
    for (const PlanarFace& face : faces) {
        for (int k : face.loop) {
            index[k] = 0;
        }
    }
    PlaneSolid thinned;
    thinned.depth = solid.depth;
    for (size_t k = 0; k < kept.size(); ++k) {
        if (index[k] == 0) {
            index[k] = static_cast<int>(thinned.corners.size());
            thinned.corners.push_back(kept[k]);
        }
    }
    std::vector<int> common;
    std::vector<int> narrowed;
    for (const PlanarFace& face : faces) {
        common = facesAt[keptCorner[face.loop.front()]];
        std::vector<int> loop;
        for (int k : face.loop) {
            loop.push_back(index[k]);
            const std::vector<int>& at = facesAt[keptCorner[k]];
            narrowed.clear();
            std::set_intersection(common.begin(), common.end(), at.begin(), at.end(),
                                  std::back_inserter(narrowed));
            common.swap(narrowed);
        }
        int plane = -1;
        HullPoint normal = face.normal;
        for (int f : common) {
            if (plane < 0 || dot(solid.normals[f], face.normal) > dot(normal, face.normal)) {
                plane = solid.planeOfFace[f];
                normal = solid.normals[f];
            }
        }
        thinned.faces.push_back(std::move(loop));
        thinned.normals.push_back(normal);
        thinned.planeOfFace.push_back(plane);
    }
    solid = std::move(thinned);
    return PlaneSolidResult::Solid;
}
