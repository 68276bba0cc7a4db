// exactHull of ExactHull.h. Faces here are counter-clockwise seen from outside:
// n = (b - a) x (c - a) points out.
#include "geometry/ExactHull.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "geometry/ShapeMeshes.h"

namespace {

__extension__ typedef __int128 Wide;

using D3 = HullPoint;

/// A point on the integer grid.
struct G3 {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;
};

struct HullFace {
    int v[3] = {0, 0, 0};      // corners, counter-clockwise seen from outside
    Wide n[3] = {0, 0, 0};     // outward normal (b - a) x (c - a) on the grid, exact
    Wide offset = 0;           // n . a
    double length = 0.0;       // |n|, for distances
    bool alive = true;         // false once a new corner has seen it
    std::vector<int> outside;  // points in front of it by more than the tolerance
};

class HullBuilder {
  public:
    HullBuilder(const std::vector<G3>& points, double tolerance) : q(points), tol(tolerance) {}

    /// Builds the hull from the tetrahedron a, b, c, d (not coplanar); false when the faces
    /// left do not close a solid, which exact plane tests leave to no input known.
    bool build(int a, int b, int c, int d) {
        // Turn the base so that d lies behind it, then the three sides follow from its edges.
        if (side(makeFace(a, b, c), d) > 0) {
            std::swap(b, c);
        }
        if (!addFace(a, b, c) || !addFace(a, d, b) || !addFace(b, d, c) || !addFace(c, d, a)) {
            return false;
        }
        for (int i = 0; i < static_cast<int>(q.size()); ++i) {
            if (i != a && i != b && i != c && i != d) {
                assign(i, 0, static_cast<int>(faces.size()));
            }
        }
        // Faces are only appended, and a new face only takes points from removed ones, so
        // one walk over the growing list sees every face that ever has points waiting.
        for (size_t f = 0; f < faces.size(); ++f) {
            if (faces[f].alive && !faces[f].outside.empty() && !addCorner(static_cast<int>(f))) {
                return false;
            }
        }
        return closed();
    }

    std::vector<HullFace> faces;

  private:
    static std::uint64_t key(int from, int to) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32 |
               static_cast<std::uint32_t>(to);
    }

    HullFace makeFace(int a, int b, int c) const {
        HullFace f;
        f.v[0] = a;
        f.v[1] = b;
        f.v[2] = c;
        const Wide u[3] = {q[b].x - q[a].x, q[b].y - q[a].y, q[b].z - q[a].z};
        const Wide w[3] = {q[c].x - q[a].x, q[c].y - q[a].y, q[c].z - q[a].z};
        f.n[0] = u[1] * w[2] - u[2] * w[1];
        f.n[1] = u[2] * w[0] - u[0] * w[2];
        f.n[2] = u[0] * w[1] - u[1] * w[0];
        f.offset = f.n[0] * q[a].x + f.n[1] * q[a].y + f.n[2] * q[a].z;
        const double nx = static_cast<double>(f.n[0]);
        const double ny = static_cast<double>(f.n[1]);
        const double nz = static_cast<double>(f.n[2]);
        f.length = std::sqrt(nx * nx + ny * ny + nz * nz);
        return f;
    }

    /// Exact side of point i: positive in front of the face, zero on its plane.
    Wide side(const HullFace& f, int i) const {
        return f.n[0] * q[i].x + f.n[1] * q[i].y + f.n[2] * q[i].z - f.offset;
    }

    /// Distance of point i in front of the face (grid units).
    double distance(const HullFace& f, int i) const { return static_cast<double>(side(f, i)) / f.length; }

    /// The remaining faces close a solid (at least a tetrahedron's four), every edge of one
    /// running the other way along exactly one other face.
    bool closed() const {
        int alive = 0;
        for (const HullFace& f : faces) {
            alive += f.alive ? 1 : 0;
            for (int e = 0; f.alive && e < 3; ++e) {
                if (edgeFace.count(key(f.v[(e + 1) % 3], f.v[e])) == 0) {
                    return false;
                }
            }
        }
        return alive >= kMinHullPoints;
    }

    /// Adds a face and claims its three directed edges; false when one is claimed already.
    bool addFace(int a, int b, int c) {
        const int index = static_cast<int>(faces.size());
        for (int k = 0; k < 3; ++k) {
            const int from = k == 0 ? a : (k == 1 ? b : c);
            const int to = k == 0 ? b : (k == 1 ? c : a);
            if (!edgeFace.emplace(key(from, to), index).second) {
                return false;
            }
        }
        faces.push_back(makeFace(a, b, c));
        return true;
    }

    /// Puts point i on the outside list of the first face of [first, end) it lies in front
    /// of by more than the tolerance; a point in front of none is inside the hull (or on it
    /// within the tolerance) and is dropped.
    void assign(int i, int first, int end) {
        for (int f = first; f < end; ++f) {
            if (faces[f].alive && distance(faces[f], i) > tol) {
                faces[f].outside.push_back(i);
                return;
            }
        }
    }

    /// Makes the farthest point waiting on face f a hull corner.
    bool addCorner(int f) {
        int eye = faces[f].outside.front();
        for (int i : faces[f].outside) {
            eye = side(faces[f], i) > side(faces[f], eye) ? i : eye;
        }
        // The faces the eye sees, strictly in front of them: a walk across edges from f. The
        // exact test keeps the hull convex (a face the eye sees is never kept beside a new
        // one) and gives no new face without area (the eye on an edge's line sees neither
        // face of that edge).
        std::vector<int> seen{f};
        std::vector<bool> visible(faces.size(), false);
        visible[f] = true;
        std::vector<std::pair<int, int>> horizon;
        for (size_t k = 0; k < seen.size(); ++k) {
            const HullFace& face = faces[seen[k]];
            for (int e = 0; e < 3; ++e) {
                const int from = face.v[e];
                const int to = face.v[(e + 1) % 3];
                const auto across = edgeFace.find(key(to, from));
                if (across == edgeFace.end()) {
                    return false;
                }
                const int g = across->second;
                if (visible[g]) {
                    continue;
                }
                if (side(faces[g], eye) > 0) {
                    visible[g] = true;
                    seen.push_back(g);
                } else {
                    horizon.emplace_back(from, to);
                }
            }
        }
        // Remove the patch, keeping the points that waited on it.
        std::vector<int> orphans;
        for (int g : seen) {
            HullFace& face = faces[g];
            face.alive = false;
            for (int i : face.outside) {
                if (i != eye) {
                    orphans.push_back(i);
                }
            }
            face.outside.clear();
            face.outside.shrink_to_fit();
            for (int e = 0; e < 3; ++e) {
                edgeFace.erase(key(face.v[e], face.v[(e + 1) % 3]));
            }
        }
        // A horizon edge from -> to ran that way in a seen face, so (from, to, eye) turns the
        // same way as the face it replaces.
        const int first = static_cast<int>(faces.size());
        for (const auto& [from, to] : horizon) {
            if (!addFace(from, to, eye)) {
                return false;
            }
        }
        for (int i : orphans) {
            assign(i, first, static_cast<int>(faces.size()));
        }
        return true;
    }

    const std::vector<G3>& q;
    double tol;                                       // grid units
    std::unordered_map<std::uint64_t, int> edgeFace;  // directed edge -> the face it runs along
};

/// Index of the point farthest from the line through a and b (unit direction dir).
int farthestFromLine(const std::vector<D3>& p, int a, const D3& dir, double& best) {
    int found = -1;
    best = -1.0;
    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        const double d = length(cross(p[i] - p[a], dir));
        if (d > best) {
            best = d;
            found = i;
        }
    }
    return found;
}

}  // namespace

bool exactHull(const std::vector<HullPoint>& points, double tolerance, std::vector<HullTriangle>& out,
               std::string& reason) {
    out.clear();
    if (static_cast<int>(points.size()) < kMinHullPoints) {
        reason = "needs at least 4 points";
        return false;
    }
    constexpr double kNone = std::numeric_limits<double>::infinity();
    D3 lo{kNone, kNone, kNone};
    D3 hi{-kNone, -kNone, -kNone};
    double largest = 0.0;
    for (const HullPoint& v : points) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            reason = "has a point whose coordinates are not finite numbers";
            return false;
        }
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        largest = std::max({largest, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    }
    // Work about the box's centre, where double keeps the most digits of the differences.
    const D3 centre{0.5 * (lo.x + hi.x), 0.5 * (lo.y + hi.y), 0.5 * (lo.z + hi.z)};
    std::vector<D3> p;
    p.reserve(points.size());
    for (const HullPoint& v : points) {
        p.push_back(v - centre);
    }
    const D3 extents = hi - lo;
    const double extent = std::max({extents.x, extents.y, extents.z});
    const double tol = tolerance * std::max(extent, largest);
    if (extent <= tol) {
        reason = "the points all lie in one place";
        return false;
    }

    // The tetrahedron to start from: the two extremes along the longest box side, the point
    // farthest from their line, the point farthest from the plane of those three.
    const int axis = extents.x >= extents.y && extents.x >= extents.z ? 0 : (extents.y >= extents.z ? 1 : 2);
    auto along = [axis](const D3& q) { return axis == 0 ? q.x : (axis == 1 ? q.y : q.z); };
    int a = 0;
    int b = 0;
    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        a = along(p[i]) < along(p[a]) ? i : a;
        b = along(p[i]) > along(p[b]) ? i : b;
    }
    const D3 ab = p[b] - p[a];
    const double abLength = length(ab);
    double lineDistance = 0.0;
    const int c = farthestFromLine(p, a, {ab.x / abLength, ab.y / abLength, ab.z / abLength}, lineDistance);
    if (lineDistance <= tol) {
        reason = "the points lie on one line";
        return false;
    }
    const D3 n = cross(ab, p[c] - p[a]);
    const double nLength = length(n);
    const D3 unit{n.x / nLength, n.y / nLength, n.z / nLength};
    int d = a;
    for (int i = 0; i < static_cast<int>(p.size()); ++i) {
        d = std::fabs(dot(unit, p[i] - p[a])) > std::fabs(dot(unit, p[d] - p[a])) ? i : d;
    }
    if (std::fabs(dot(unit, p[d] - p[a])) <= tol) {
        reason = "the points lie in one plane";
        return false;
    }

    // The points on the integer grid, the box's longest side spanning 2 kHullGridHalfSpan.
    const double scale = kHullGridHalfSpan / (0.5 * extent);
    std::vector<G3> grid;
    grid.reserve(p.size());
    for (const D3& v : p) {
        grid.push_back({std::llround(v.x * scale), std::llround(v.y * scale), std::llround(v.z * scale)});
    }
    HullBuilder hull(grid, tol * scale);
    if (!hull.build(a, b, c, d)) {
        reason = "the hull of the points does not close";
        return false;
    }

    for (const HullFace& f : hull.faces) {
        if (f.alive) {
            HullTriangle t;
            std::copy(f.v, f.v + 3, t.v);
            t.normal = {static_cast<double>(f.n[0]) / f.length, static_cast<double>(f.n[1]) / f.length,
                        static_cast<double>(f.n[2]) / f.length};
            out.push_back(t);
        }
    }
    return true;
}
