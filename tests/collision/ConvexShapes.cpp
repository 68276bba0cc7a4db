/*
 * Builds convex test shapes as outward-wound face loops mirrored into a Polyhedron, and gives
 * double-precision brute-force reference distances between two posed shapes. Each make function
 * adds its faces through addConvexFace and ends with finishShape, which fills the corner list and
 * undirected edge list that bruteDistance indexes, so a shape must be finished before it is
 * measured. bruteDistance takes the least vertex-face and edge-edge distance, then accepts it only
 * if the direction between those closest points separates the two corner sets by more than the
 * gap. outsideDistance and segmentGap reuse the same double helpers for single points and
 * segments.
 */
#include "ConvexShapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Used for the even angular spacing of the prism, cone and globe vertices.
constexpr double kPi = 3.14159265358979323846;

// Plain double triple for the reference maths; only the operators and helpers below are defined
// for it.
struct D3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

D3 operator+(const D3& a, const D3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator-(const D3& a, const D3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator*(double k, const D3& a) {
    return {k * a.x, k * a.y, k * a.z};
}
double dotD(const D3& a, const D3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 crossD(const D3& a, const D3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double lenD(const D3& a) {
    return std::sqrt(dotD(a, a));
}

/// Local point to world in double precision: p' = t + R(q) (p * s) for a unit q, by
/// v + 2w (u x v) + 2 u x (u x v).
D3 worldD(const TRANSFORM& t, const VECTOR& p) {
    // Scale is applied per axis in local space before the rotation.
    const D3 v{static_cast<double>(p.x) * t.scale.x, static_cast<double>(p.y) * t.scale.y,
               static_cast<double>(p.z) * t.scale.z};
    // The quaternion is normalised here, so a non-unit but nonzero q still gives a pure rotation.
    const double n = std::sqrt(static_cast<double>(t.orientation.x) * t.orientation.x +
                               static_cast<double>(t.orientation.y) * t.orientation.y +
                               static_cast<double>(t.orientation.z) * t.orientation.z +
                               static_cast<double>(t.orientation.w) * t.orientation.w);
    const D3 u{t.orientation.x / n, t.orientation.y / n, t.orientation.z / n};
    const double w = t.orientation.w / n;
    const D3 uv = crossD(u, v);
    // Example: q = (0, 0, 0.707, 0.707), v = (1, 0, 0): u x v = (0, 0.707, 0), 2w(u x v) = (0, 1,
    // 0), 2u x (u x v) = (-1, 0, 0), so r = (0, 1, 0), a quarter turn about z.
    const D3 r = v + 2.0 * w * uv + 2.0 * crossD(u, uv);
    return r + D3{t.position.x, t.position.y, t.position.z};
}

using Polygon = std::vector<D3>;

// Keeps each face's corner order, so the local winding carries over to the world loops.
std::vector<Polygon> worldFaces(const TestShape& s, const TRANSFORM& t) {
    std::vector<Polygon> out;
    for (const std::vector<VECTOR>& f : s.faces) {
        Polygon p;
        for (const VECTOR& c : f) {
            p.push_back(worldD(t, c));
        }
        out.push_back(p);
    }
    return out;
}

// A counter-clockwise unit square in the xy plane, seen from +z, gives n = (0, 0, 1).
D3 polygonNormal(const Polygon& p) {
    // Newell's method, robust for any planar convex polygon; oriented by the loop order.
    D3 n;
    for (size_t i = 0; i < p.size(); ++i) {
        const D3& a = p[i];
        const D3& b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return (1.0 / lenD(n)) * n;
}

/// Distance from p to the polygon when p projects inside it, else infinity (the boundary
/// is covered by the edge-edge pairs).
double pointFaceDistance(const D3& p, const Polygon& f, D3& q) {
    const D3 n = polygonNormal(f);
    // Signed height of p above the face plane; q is its foot on that plane.
    const double h = dotD(n, p - f[0]);
    q = p - h * n;
    int sign = 0;
    // q lies inside when every nonzero edge side has one sign; zero sides (q on an edge line) are
    // skipped, so the boundary counts as inside.
    for (size_t i = 0; i < f.size(); ++i) {
        const D3 e = f[(i + 1) % f.size()] - f[i];
        const double side = dotD(crossD(e, q - f[i]), n);
        const int s = side > 0.0 ? 1 : (side < 0.0 ? -1 : 0);
        if (s != 0) {
            if (sign != 0 && s != sign) {
                return std::numeric_limits<double>::infinity();
            }
            sign = s;
        }
    }
    return std::fabs(h);
}

/// Distance between segments p1-q1 and p2-q2 (clamped closest points of the two lines).
double segmentDistance(const D3& p1, const D3& q1, const D3& p2, const D3& q2, D3& c1, D3& c2) {
    // Example: p1 = (0,0,0), q1 = (2,0,0), p2 = (1,-1,1), q2 = (1,1,1) give a = e = 4, b = 0, c =
    // -2, f = 2, s = t = 0.5, c1 = (1,0,0), c2 = (1,0,1), distance 1.
    const D3 d1 = q1 - p1;
    const D3 d2 = q2 - p2;
    const D3 r = p1 - p2;
    const double a = dotD(d1, d1);
    const double e = dotD(d2, d2);
    const double f = dotD(d2, r);
    double s = 0.0;
    double t = 0.0;
    const double c = dotD(d1, r);
    const double b = dotD(d1, d2);
    const double denom = a * e - b * b;
    // For near-parallel lines the relative test keeps s = 0 and lets t pick the closest point on
    // the second segment.
    if (denom > 1e-14 * a * e) {
        s = std::clamp((b * f - c * e) / denom, 0.0, 1.0);
    }
    // t is solved for the chosen s; if it leaves [0, 1] it is clamped and s is solved again for
    // that end.
    t = (b * s + f) / e;
    if (t < 0.0) {
        t = 0.0;
        s = std::clamp(-c / a, 0.0, 1.0);
    } else if (t > 1.0) {
        t = 1.0;
        s = std::clamp((b - c) / a, 0.0, 1.0);
    }
    c1 = p1 + s * d1;
    c2 = p2 + t * d2;
    return lenD(c1 - c2);
}

}  // namespace

// Needs at least three coplanar corners; the first three set the normal used for the outward test.
void addConvexFace(TestShape& s, std::vector<VECTOR> corners, const VECTOR& inside) {
    VECTOR centre;
    for (const VECTOR& c : corners) {
        centre += c;
    }
    centre *= 1.0f / static_cast<float>(corners.size());
    // The rule normal (P1 - P2) x (P0 - P2) must point away from the inside.
    const VECTOR n = cross(corners[1] - corners[2], corners[0] - corners[2]);
    // If the rule normal leans towards the inside point the loop is reversed, and the same loop
    // goes to both poly and faces.
    if (dot(n, centre - inside) < 0.0f) {
        std::reverse(corners.begin(), corners.end());
    }
    s.poly.addPolygon(corners);
    s.faces.push_back(corners);
}

// Corners merge only on exact equality, which works because the make functions reuse the same
// VECTOR values for shared corners.
void finishShape(TestShape& s) {
    s.poly.rebuildAdjacency();
    auto cornerIndex = [&](const VECTOR& p) {
        for (size_t i = 0; i < s.corners.size(); ++i) {
            if (s.corners[i] == p) {
                return static_cast<int>(i);
            }
        }
        s.corners.push_back(p);
        return static_cast<int>(s.corners.size()) - 1;
    };
    for (const std::vector<VECTOR>& f : s.faces) {
        for (size_t i = 0; i < f.size(); ++i) {
            const int u = cornerIndex(f[i]);
            const int v = cornerIndex(f[(i + 1) % f.size()]);
            bool known = false;
            // Each edge is kept once whichever way round it appears, so a box ends with 8 corners
            // and 12 edges.
            for (size_t e = 0; e < s.edgeEnds.size(); e += 2) {
                known = known || (s.edgeEnds[e] == v && s.edgeEnds[e + 1] == u) ||
                        (s.edgeEnds[e] == u && s.edgeEnds[e + 1] == v);
            }
            if (!known) {
                s.edgeEnds.push_back(u);
                s.edgeEnds.push_back(v);
            }
        }
    }
}

// An origin-centred box of half sizes hx, hy, hz; the origin serves as the inside point.
void makeBox(TestShape& s, float hx, float hy, float hz) {
    s.name = "box";
    const VECTOR o;
    auto p = [&](int i, int j, int k) { return VECTOR(i ? hx : -hx, j ? hy : -hy, k ? hz : -hz); };
    addConvexFace(s, {p(0, 0, 0), p(1, 0, 0), p(1, 1, 0), p(0, 1, 0)}, o);
    addConvexFace(s, {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)}, o);
    addConvexFace(s, {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, o);
    addConvexFace(s, {p(0, 1, 0), p(1, 1, 0), p(1, 1, 1), p(0, 1, 1)}, o);
    addConvexFace(s, {p(0, 0, 0), p(0, 1, 0), p(0, 1, 1), p(0, 0, 1)}, o);
    addConvexFace(s, {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)}, o);
    finishShape(s);
}

// base / 3 is the z of the centroid of the triangular cross-section (base, base, ridge = -base),
// so it lies inside for either flip.
void makeWedge(TestShape& s, float hx, float hy, float hz, bool flipped) {
    s.name = "wedge";
    const float base = flipped ? hz : -hz;
    const float ridge = -base;
    const VECTOR inside(0.0f, 0.0f, base / 3.0f);
    const VECTOR b0(-hx, -hy, base), b1(hx, -hy, base), b2(hx, hy, base), b3(-hx, hy, base);
    const VECTOR r0(-hx, 0.0f, ridge), r1(hx, 0.0f, ridge);
    addConvexFace(s, {b0, b1, b2, b3}, inside);
    addConvexFace(s, {b0, b1, r1, r0}, inside);
    addConvexFace(s, {b3, b2, r1, r0}, inside);
    addConvexFace(s, {b0, b3, r0}, inside);
    addConvexFace(s, {b1, b2, r1}, inside);
    finishShape(s);
}

// Each ring vertex is computed once and reused in the caps and sides, so finishShape merges them.
void makePrism(TestShape& s, int n, float r, float hz) {
    s.name = "prism";
    std::vector<VECTOR> bottom;
    std::vector<VECTOR> top;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        const float x = static_cast<float>(r * std::cos(a));
        const float y = static_cast<float>(r * std::sin(a));
        bottom.emplace_back(x, y, -hz);
        top.emplace_back(x, y, hz);
    }
    const VECTOR o;
    addConvexFace(s, bottom, o);
    addConvexFace(s, top, o);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        addConvexFace(s, {bottom[i], bottom[j], top[j], top[i]}, o);
    }
    finishShape(s);
}

void makeCone(TestShape& s, int n, float r, float hz) {
    s.name = "cone";
    std::vector<VECTOR> base;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n;
        base.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), -hz);
    }
    const VECTOR apex(0.0f, 0.0f, hz);
    // A point on the axis between base and apex, inside the cone for any positive r and hz.
    const VECTOR inside(0.0f, 0.0f, -hz / 2.0f);
    addConvexFace(s, base, inside);
    for (int i = 0; i < n; ++i) {
        addConvexFace(s, {base[i], base[(i + 1) % n], apex}, inside);
    }
    finishShape(s);
}

// Gives sectors x rings faces: a triangle fan at each pole and planar trapezoids between rings, so
// rings must be at least 2.
void makeGlobe(TestShape& s, int sectors, int rings, float r) {
    s.name = "globe";
    // Ring k (1 .. rings-1) at polar angle k pi / rings; the poles close the bands.
    std::vector<std::vector<VECTOR>> ring(rings + 1);
    for (int k = 1; k < rings; ++k) {
        const double polar = kPi * k / rings;
        for (int i = 0; i < sectors; ++i) {
            const double a = 2.0 * kPi * i / sectors;
            ring[k].emplace_back(static_cast<float>(r * std::sin(polar) * std::cos(a)),
                                 static_cast<float>(r * std::sin(polar) * std::sin(a)),
                                 static_cast<float>(r * std::cos(polar)));
        }
    }
    const VECTOR north(0.0f, 0.0f, r);
    const VECTOR south(0.0f, 0.0f, -r);
    const VECTOR o;
    for (int i = 0; i < sectors; ++i) {
        const int j = (i + 1) % sectors;
        addConvexFace(s, {north, ring[1][i], ring[1][j]}, o);
        for (int k = 1; k + 1 < rings; ++k) {
            addConvexFace(s, {ring[k][i], ring[k + 1][i], ring[k + 1][j], ring[k][j]}, o);
        }
        addConvexFace(s, {south, ring[rings - 1][i], ring[rings - 1][j]}, o);
    }
    finishShape(s);
}

// The centroid is the inside point, so the corners may be given in any order.
void makeTetrahedron(TestShape& s, const VECTOR& a, const VECTOR& b, const VECTOR& c, const VECTOR& d) {
    s.name = "tetrahedron";
    const VECTOR inside = 0.25f * (a + b + c + d);
    addConvexFace(s, {a, b, c}, inside);
    addConvexFace(s, {a, b, d}, inside);
    addConvexFace(s, {a, c, d}, inside);
    addConvexFace(s, {b, c, d}, inside);
    finishShape(s);
}

// Returns -1 when the shapes touch, overlap, or are not separated by more than gap.
double bruteDistance(const TestShape& a, const TRANSFORM& ta, const TestShape& b, const TRANSFORM& tb,
                     double gap) {
    const std::vector<Polygon> fa = worldFaces(a, ta);
    const std::vector<Polygon> fb = worldFaces(b, tb);
    std::vector<D3> va;
    std::vector<D3> vb;
    for (const VECTOR& c : a.corners) {
        va.push_back(worldD(ta, c));
    }
    for (const VECTOR& c : b.corners) {
        vb.push_back(worldD(tb, c));
    }
    double best = std::numeric_limits<double>::infinity();
    D3 bestA;
    D3 bestB;
    // Vertex of one against face of the other.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<D3>& points = pass == 0 ? va : vb;
        const std::vector<Polygon>& faces = pass == 0 ? fb : fa;
        for (const D3& p : points) {
            for (const Polygon& f : faces) {
                D3 foot;
                const double d = pointFaceDistance(p, f, foot);
                if (d < best) {
                    best = d;
                    // bestA always lies on shape a and bestB on shape b, whichever pass found
                    // them.
                    bestA = pass == 0 ? p : foot;
                    bestB = pass == 0 ? foot : p;
                }
            }
        }
    }
    // Edge against edge.
    for (size_t i = 0; i < a.edgeEnds.size(); i += 2) {
        // edgeEnds index into corners, which va and vb hold in the same order.
        const D3& p1 = va[a.edgeEnds[i]];
        const D3& q1 = va[a.edgeEnds[i + 1]];
        for (size_t j = 0; j < b.edgeEnds.size(); j += 2) {
            D3 c1;
            D3 c2;
            const double d = segmentDistance(p1, q1, vb[b.edgeEnds[j]], vb[b.edgeEnds[j + 1]], c1, c2);
            if (d < best) {
                best = d;
                bestA = c1;
                bestB = c2;
            }
        }
    }
    // Separated only when the closest points' direction is a separating axis.
    if (!(best > 0.0)) {
        return -1.0;
    }
    // Example: two boxes of half size 1 centred 3 apart on x give best = 1, axis (1,0,0), hiA = 1,
    // loB = 2, so the gap is 1.
    const D3 axis = (1.0 / best) * (bestB - bestA);
    double hiA = -std::numeric_limits<double>::infinity();
    double loB = std::numeric_limits<double>::infinity();
    for (const D3& p : va) {
        hiA = std::max(hiA, dotD(axis, p));
    }
    for (const D3& p : vb) {
        loB = std::min(loB, dotD(axis, p));
    }
    return loB - hiA > gap ? best : -1.0;
}

// Converts the float endpoints and returns only the segment distance.
double segmentGap(const VECTOR& p1, const VECTOR& q1, const VECTOR& p2, const VECTOR& q2) {
    D3 c1;
    D3 c2;
    return segmentDistance({p1.x, p1.y, p1.z}, {q1.x, q1.y, q1.z}, {p2.x, p2.y, p2.z}, {q2.x, q2.y, q2.z}, c1,
                           c2);
}

// Largest signed distance from p to any face plane: positive means outside, negative means inside.
// Example: p = (3,0,0) against an origin box of half size 1 gives 2 from the +x face.
double outsideDistance(const TestShape& s, const TRANSFORM& t, const VECTOR& p) {
    const D3 q{p.x, p.y, p.z};
    double worst = -std::numeric_limits<double>::infinity();
    for (const Polygon& f : worldFaces(s, t)) {
        // Newell's normal turned away from the local origin, which lies inside every shape here.
        D3 n = polygonNormal(f);
        D3 c;
        for (const D3& v : f) {
            c = c + v;
        }
        c = (1.0 / static_cast<double>(f.size())) * c;
        // The world image of the local origin, used to turn each normal outwards.
        const D3 centre = worldD(t, VECTOR());
        if (dotD(n, c - centre) < 0.0) {
            n = -1.0 * n;
        }
        worst = std::max(worst, dotD(n, q - f[0]));
    }
    return worst;
}
