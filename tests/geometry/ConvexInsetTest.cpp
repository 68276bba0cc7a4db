// The exact moving shape of a convex solid: closed and convex, its faces the skin inside the
// solid's face planes and its corners at least the skin inside all of them, with the support
// table of the full solid; the same shape as the standard build where that succeeds; thin,
// open and non-convex meshes refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "QuietStdout.h"
#include "core/DirectionCell.h"
#include "core/Settings.h"
#include "geometry/ConvexInset.h"
#include "geometry/Model.h"
#include "geometry/Polyhedron.h"
#include "geometry/ShapeCheck.h"
#include "geometry/ShapeMeshes.h"

namespace {

/// Relative to the solid's size, how far a corner of the inset may lie from where the planes
/// put it: float rounding, corners merged within a millionth of the size, and triangles within
/// kInsetCoplanarFraction of one plane made one face on their mean plane.
constexpr double kRoundingFraction = 10.0 * kInsetCoplanarFraction;
/// Unit normals whose dot product exceeds this are one direction, up to the rounding of a float
/// normal: a face parallel to a face of the solid.
constexpr double kParallelDot = 1.0 - 1e-10;
/// The standard shrink steps a corner 1 mm against a face normal at a time until it lies the
/// skin behind each plane: its corners lie up to a step per plane further in.
constexpr float kShrinkStep = 0.001f;

struct Plane {
    double n[3];
    double d;  // n . x <= d inside
    double depth(const VECTOR& p) const { return d - (n[0] * p.x + n[1] * p.y + n[2] * p.z); }
};

/// The plane of every triangle of the mesh with an area, outward by the face rule
/// (B - C) x (A - C).
std::vector<Plane> trianglePlanes(const Mesh& m) {
    std::vector<Plane> planes;
    for (const MeshTriangle& t : m.triangles) {
        const VECTOR& a = m.points[t.a];
        const VECTOR& b = m.points[t.b];
        const VECTOR& c = m.points[t.c];
        const double u[3] = {double(b.x) - c.x, double(b.y) - c.y, double(b.z) - c.z};
        const double w[3] = {double(a.x) - c.x, double(a.y) - c.y, double(a.z) - c.z};
        Plane p{{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]}, 0.0};
        const double len = std::sqrt(p.n[0] * p.n[0] + p.n[1] * p.n[1] + p.n[2] * p.n[2]);
        if (len == 0.0) {
            continue;
        }
        for (double& x : p.n) {
            x /= len;
        }
        p.d = p.n[0] * a.x + p.n[1] * a.y + p.n[2] * a.z;
        planes.push_back(p);
    }
    return planes;
}

float solidSize(const Mesh& m) {
    float size = 0.0f;
    for (const VECTOR& p : m.points) {
        size = std::max({size, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    return size;
}

/// What the inset's geometry shows against the solid's triangle planes.
struct InsetGeometry {
    double shallowest = 1e9;   // least depth of a corner behind any plane (m)
    double faceError = 0.0;    // largest distance of a parallel face's corner from the skin depth (m)
    double deepestFace = 0.0;  // largest depth of a face's corner behind the solid's support plane
                               //   in the face's direction (m)
    int tiltedFaces = 0;       // faces parallel to no face of the solid
    float shortestEdge = 1e9f;
};

InsetGeometry measure(const Polyhedron& shape, const Mesh& m, float skin) {
    const std::vector<Plane> planes = trianglePlanes(m);
    InsetGeometry g;
    for (const PolyVertex& v : shape.vertices) {
        for (const Plane& p : planes) {
            g.shallowest = std::min(g.shallowest, p.depth(v.position));
        }
    }
    std::vector<VECTOR> corners;
    for (size_t f = 0; f < shape.faces.size(); ++f) {
        const VECTOR& n = shape.faces[f].normal;
        const double size = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        // The solid's plane most nearly parallel, if any is.
        const Plane* parallel = nullptr;
        double best = kParallelDot;
        for (const Plane& p : planes) {
            const double cosine = (p.n[0] * n.x + p.n[1] * n.y + p.n[2] * n.z) / size;
            if (cosine > best) {
                best = cosine;
                parallel = &p;
            }
        }
        if (parallel == nullptr) {
            ++g.tiltedFaces;
            continue;
        }
        shape.facePolygon(static_cast<int>(f), corners);
        for (const VECTOR& c : corners) {
            g.faceError = std::max(g.faceError, std::fabs(parallel->depth(c) - skin));
        }
    }
    for (size_t f = 0; f < shape.faces.size(); ++f) {
        const VECTOR& n = shape.faces[f].normal;
        double support = -1e9;
        for (const VECTOR& p : m.points) {
            support = std::max(support, double(n.x) * p.x + double(n.y) * p.y + double(n.z) * p.z);
        }
        shape.facePolygon(static_cast<int>(f), corners);
        for (const VECTOR& c : corners) {
            g.deepestFace = std::max(g.deepestFace,
                                     support - (double(n.x) * c.x + double(n.y) * c.y + double(n.z) * c.z));
        }
    }
    for (const PolyEdge& e : shape.edges) {
        g.shortestEdge =
            std::min(g.shortestEdge, length(shape.vertices[e.to].position - shape.vertices[e.from].position));
    }
    return g;
}

/// 1024 points on the unit sphere: a hull of about two thousand triangles.
Mesh sphereCloudHull() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<VECTOR> points;
    while (points.size() < 1024) {
        const VECTOR p(unit(random), unit(random), unit(random));
        if (lengthSq(p) > 0.01f) {
            points.push_back(normalise(p));
        }
    }
    Mesh hull;
    std::string reason;
    EXPECT_TRUE(hullMesh(points, hull, reason)) << reason;
    return hull;
}

Mesh box(float x, float y, float z) {
    Mesh m;
    boxMesh(VECTOR(x, y, z), m);
    return m;
}
Mesh sphere(float radius, int facets) {
    Mesh m;
    sphereMesh(radius, facets, m);
    return m;
}
Mesh cylinder(float radius, float height, int facets) {
    Mesh m;
    cylinderMesh(radius, height, facets, m);
    return m;
}
Mesh cone(float radius, float height, int facets) {
    Mesh m;
    coneMesh(radius, height, facets, m);
    return m;
}

Polyhedron standardBuild(const Mesh& m) {
    Polyhedron shape;
    QuietStdout quiet;
    shape.buildFromMeshes({&m}, true);
    return shape;
}

}  // namespace

// The solids a scene file makes, among them those the standard build leaves open or bent: a
// long thin box, 32-facet spheres and cones, a hull of 1024 points. Each inset is closed and
// convex, its corners at least the skin inside every face plane of the solid, its faces
// parallel to the solid's exactly the skin inside (tilted only where near corners were thinned
// out), no edge shorter than kInsetShortestEdge.
TEST(ConvexInset, SolidsBuildIntoClosedConvexInsets) {
    struct Case {
        const char* name;
        Mesh mesh;
        bool mayTilt;  // corners nearer than the shortest edge are thinned out
    };
    const Case cases[] = {
        {"box 4 x 12 x 0.3", box(4.0f, 12.0f, 0.3f), false},
        {"box 3 x 10 x 0.3", box(3.0f, 10.0f, 0.3f), false},
        {"cube", box(1.0f, 1.0f, 1.0f), false},
        {"sphere of 32 facets, radius 0.3", sphere(0.3f, 32), true},
        {"sphere of 32 facets, radius 0.5", sphere(0.5f, 32), false},
        {"sphere of 32 facets, radius 1", sphere(1.0f, 32), false},
        {"sphere of 32 facets, radius 2", sphere(2.0f, 32), false},
        {"sphere of 12 facets", sphere(1.0f, 12), false},
        {"cone of 32 facets", cone(1.0f, 2.0f, 32), false},
        {"small cone of 32 facets", cone(0.5f, 1.0f, 32), false},
        {"flat cone of 32 facets", cone(2.0f, 0.6f, 32), false},
        {"cylinder of 32 facets", cylinder(0.4f, 2.0f, 32), false},
        {"hull of 1024 points on a sphere", sphereCloudHull(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyhedron shape;
        std::string reason;
        ASSERT_TRUE(buildConvexInset(c.mesh, kCollisionSkin, shape, reason)) << reason;
        const ShapeCheck check = checkClosedConvex(shape);
        EXPECT_TRUE(check.closedConvex()) << check.text;
        const InsetGeometry g = measure(shape, c.mesh, kCollisionSkin);
        const double rounding = kRoundingFraction * solidSize(c.mesh);
        EXPECT_GE(g.shallowest, kCollisionSkin - rounding);
        EXPECT_LE(g.faceError, rounding);
        EXPECT_GE(g.shortestEdge, kInsetShortestEdge);
        if (!c.mayTilt) {
            EXPECT_EQ(g.tiltedFaces, 0);
        }
        // On these solids, round or with faces that stay, a tilted face lies no further in than
        // the shortest edge beyond the skin (at a sharp corner the exact inset itself lies
        // further in along a tilted direction).
        EXPECT_LE(g.deepestFace, kCollisionSkin + kInsetShortestEdge);
    }
}

// Where the standard build succeeds, the two hold the same shape: the same counts, the same
// support table of the full solid (the sphere's radii differ by float rounding, as its band
// quads merge in the standard build only where rounding lets them), and corners of three faces
// where the shrink puts them, up to its steps. A corner of more faces (the cone's apex, every
// corner of a sphere) is where its moved planes meet, which the shrink only approaches.
TEST(ConvexInset, MatchesTheStandardBuildWhereItSucceeds) {
    struct Case {
        const char* name;
        Mesh mesh;
    };
    const Case cases[] = {
        {"cube", box(1.0f, 1.0f, 1.0f)},
        {"flat box", box(2.0f, 2.0f, 0.5f)},
        {"box 3 x 10 x 0.3", box(3.0f, 10.0f, 0.3f)},
        {"cylinder of 16 facets", cylinder(1.0f, 2.0f, 16)},
        {"cone of 16 facets", cone(0.7f, 1.2f, 16)},
        {"sphere of 12 facets", sphere(1.0f, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Polyhedron standard = standardBuild(c.mesh);
        ASSERT_TRUE(checkClosedConvex(standard).closedConvex());
        Polyhedron inset;
        std::string reason;
        ASSERT_TRUE(buildConvexInset(c.mesh, kCollisionSkin, inset, reason)) << reason;
        EXPECT_EQ(inset.vertices.size(), standard.vertices.size());
        EXPECT_EQ(inset.edges.size(), standard.edges.size());
        EXPECT_EQ(inset.faces.size(), standard.faces.size());
        const float rounding = static_cast<float>(kRoundingFraction) * solidSize(c.mesh);
        for (int cell = 0; cell < kDirectionCellCount; ++cell) {
            ASSERT_EQ(inset.supportTable[cell].vertex, standard.supportTable[cell].vertex) << "cell " << cell;
            ASSERT_NEAR(inset.supportTable[cell].radius, standard.supportTable[cell].radius, rounding)
                << "cell " << cell;
        }
        int threeFaced = 0;
        for (const PolyVertex& v : standard.vertices) {
            if (v.edgeRefs.size() != 3) {
                continue;
            }
            ++threeFaced;
            float nearest = 1e9f;
            for (const PolyVertex& w : inset.vertices) {
                nearest = std::min(nearest, length(w.position - v.position));
            }
            EXPECT_LE(nearest, std::sqrt(3.0f) * kShrinkStep + rounding);
        }
        if (c.mesh.points.size() == 8) {
            // A box's inset is the box of the half extents less the skin, exactly.
            EXPECT_EQ(threeFaced, 8);
            const VECTOR half = c.mesh.boxMax - VECTOR(kCollisionSkin, kCollisionSkin, kCollisionSkin);
            for (const PolyVertex& v : inset.vertices) {
                EXPECT_NEAR(std::fabs(v.position.x), half.x, rounding);
                EXPECT_NEAR(std::fabs(v.position.y), half.y, rounding);
                EXPECT_NEAR(std::fabs(v.position.z), half.z, rounding);
            }
        }
    }
}

// The support table describes the full solid even where the standard build fails: every cell
// holds a corner of the whole box and the distance to its surface along the cell's direction.
TEST(ConvexInset, SupportTableIsTheFullSolids) {
    const VECTOR half(4.0f, 12.0f, 0.3f);
    Polyhedron shape;
    std::string reason;
    ASSERT_TRUE(buildConvexInset(box(half.x, half.y, half.z), kCollisionSkin, shape, reason)) << reason;
    int filled = 0;
    for (int cell = 0; cell < kDirectionCellCount; ++cell) {
        const SupportCell& s = shape.supportTable[cell];
        if (s.radius == 0.0f) {
            continue;  // a cell the table does not use
        }
        ++filled;
        const VECTOR d = cellToDirection(cell);
        const float toSurface =
            std::min({half.x / std::fabs(d.x), half.y / std::fabs(d.y), half.z / std::fabs(d.z)});
        EXPECT_NEAR(s.radius, toSurface, 1e-4f * toSurface) << "cell " << cell;
        EXPECT_EQ(std::fabs(s.vertex.x), half.x);
        EXPECT_EQ(std::fabs(s.vertex.y), half.y);
        EXPECT_EQ(std::fabs(s.vertex.z), half.z);
    }
    EXPECT_GT(filled, 0);
}

TEST(ConvexInset, RefusesThinOpenAndNonConvexMeshes) {
    Mesh flatHull;
    std::string hullReason;
    ASSERT_TRUE(hullMesh(
        {{-1, -1, -0.1f}, {1, -1, -0.1f}, {1, 1, 0.1f}, {-1, 1, 0.1f}, {0, 0, -0.12f}, {0.3f, 0.2f, 0.14f}},
        flatHull, hullReason))
        << hullReason;
    Mesh open = box(1.0f, 1.0f, 1.0f);
    open.triangles.pop_back();
    Mesh dented = box(1.0f, 1.0f, 1.0f);
    dented.points[0] = dented.points[0] * 0.5f;
    Mesh sheet;
    planeMesh(2.0f, 2.0f, sheet);
    for (size_t t = 0, n = sheet.triangles.size(); t < n; ++t) {
        const MeshTriangle& top = sheet.triangles[t];
        sheet.triangles.push_back({top.a, top.c, top.b, nullptr});
    }
    struct Case {
        const char* name;
        Mesh mesh;
        const char* reason;
    };
    const Case cases[] = {
        {"box thinner than twice the skin", box(1.0f, 1.0f, 0.14f), "is thinner than twice the skin"},
        {"box thinner than twice the skin and the shortest edge",
         box(1.0f, 1.0f, 0.15f + 0.4f * kInsetShortestEdge), "is thinner than twice the skin"},
        {"flat hull", flatHull, "is thinner than twice the skin"},
        {"box less a triangle", open, "is not a closed surface"},
        {"no triangles", Mesh(), "is not a closed surface"},
        {"box with a corner pushed in", dented, "is not convex"},
        {"both sides of a plane", sheet, "encloses no volume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyhedron shape;
        std::string reason;
        EXPECT_FALSE(buildConvexInset(c.mesh, kCollisionSkin, shape, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(shape.empty());
        EXPECT_TRUE(shape.vertices.empty());
    }
}

// Either winding is the same solid.
TEST(ConvexInset, TakesEitherWinding) {
    Mesh m = cone(1.0f, 2.0f, 24);
    Polyhedron asMade;
    std::string reason;
    ASSERT_TRUE(buildConvexInset(m, kCollisionSkin, asMade, reason)) << reason;
    for (MeshTriangle& t : m.triangles) {
        std::swap(t.b, t.c);
    }
    Polyhedron reversed;
    ASSERT_TRUE(buildConvexInset(m, kCollisionSkin, reversed, reason)) << reason;
    EXPECT_TRUE(checkClosedConvex(reversed).closedConvex());
    ASSERT_EQ(reversed.vertices.size(), asMade.vertices.size());
    ASSERT_EQ(reversed.faces.size(), asMade.faces.size());
    for (size_t v = 0; v < asMade.vertices.size(); ++v) {
        EXPECT_TRUE(asMade.vertices[v].position == reversed.vertices[v].position) << "vertex " << v;
    }
}

// Random hulls of 5 to 60 points, seeded: every one builds into a closed convex inset with its
// corners at least the skin inside and its faces parallel to the solid's exactly the skin inside. Four
// corners of a tetrahedron of inradius 0.58 m keep each solid thick enough to have an inset; the others fall
// anywhere in the box about it.
TEST(ConvexInset, RandomHullsBuildClosedConvex) {
    const VECTOR tetrahedron[] = {
        {1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}, {-1.0f, -1.0f, 1.0f}};
    for (int seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> count(1, 56);
        std::uniform_real_distribution<float> unit(-1.2f, 1.2f);
        std::vector<VECTOR> points(std::begin(tetrahedron), std::end(tetrahedron));
        for (int i = count(random); i > 0; --i) {
            points.emplace_back(unit(random), unit(random), unit(random));
        }
        std::shuffle(points.begin(), points.end(), random);
        Mesh hull;
        std::string reason;
        ASSERT_TRUE(hullMesh(points, hull, reason)) << reason;
        Polyhedron shape;
        ASSERT_TRUE(buildConvexInset(hull, kCollisionSkin, shape, reason)) << reason;
        const ShapeCheck check = checkClosedConvex(shape);
        ASSERT_TRUE(check.closedConvex()) << check.text;
        const InsetGeometry g = measure(shape, hull, kCollisionSkin);
        const double rounding = kRoundingFraction * solidSize(hull);
        ASSERT_GE(g.shallowest, kCollisionSkin - rounding);
        ASSERT_LE(g.faceError, rounding);
        ASSERT_GE(g.shortestEdge, kInsetShortestEdge);
    }
}
