// The meshes of the shapes a scene file names, and the mass properties of a closed mesh:
// volume, centroid and inertia against closed forms, every solid built into a closed convex
// shape with outward normals, the grounds facing up, the hull of point sets and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "QuietStdout.h"
#include "TestUtil.h"
#include "geometry/MassProperties.h"
#include "geometry/Model.h"
#include "geometry/Polyhedron.h"
#include "geometry/ShapeCheck.h"
#include "geometry/ShapeMeshes.h"

namespace {

constexpr double kPi = std::numbers::pi;
/// Relative slack of a faceted solid's mass properties against the exact ones of the same
/// polyhedron: the points are floats (rounding near 1e-7), summed in double.
constexpr double kExactRelative = 2e-6;
/// A point of a hull's input lies at most this fraction of its distance from the origin in
/// front of a hull face: float rounding at that scale.
constexpr float kInsideSlack = 1e-6f;
/// A face normal of a build and the mesh normal it comes from agree to this (cosine).
constexpr float kSameDirection = 0.999f;

enum class Kind { Box, Sphere, Cylinder, Cone };

struct SolidCase {
    const char* name;
    Kind kind;
    VECTOR size;  // box: half extents; round: (radius, height, -) (a sphere's height unused)
    int facets;
};

Mesh makeSolid(const SolidCase& c) {
    Mesh m;
    switch (c.kind) {
        case Kind::Box:
            boxMesh(c.size, m);
            break;
        case Kind::Sphere:
            sphereMesh(c.size.x, c.facets, m);
            break;
        case Kind::Cylinder:
            cylinderMesh(c.size.x, c.size.y, c.facets, m);
            break;
        case Kind::Cone:
            coneMesh(c.size.x, c.size.y, c.facets, m);
            break;
    }
    return m;
}

/// Volume, centroid height and the two principal moments about the centroid (density 1) of
/// a solid symmetric about z.
struct AxialMass {
    double volume;
    double centroidZ;
    double ixx;  // = iyy
    double izz;
};

/// The exact mass properties of a stack of regular n-gons about z, corner 0 on +x, whose
/// circumradius runs linearly in z between the given (z, radius) sections: the faceted
/// sphere, cylinder and cone are such stacks. A section of circumradius R has area A1 R^2 and
/// polar moment J1 R^4 (n triangles from the centre); the slab integrals of R^2, z R^2, R^4
/// and z^2 R^2 are polynomials of degree at most 4, which three-point Gauss quadrature gives
/// exactly.
AxialMass stackedPolygons(const std::vector<std::pair<double, double>>& sections, int n) {
    const double t = 2.0 * kPi / n;
    const double a1 = 0.5 * n * std::sin(t);
    const double j1 = n * std::sin(t) * (2.0 + std::cos(t)) / 12.0;
    const double node = std::sqrt(0.6);
    const double nodes[3] = {-node, 0.0, node};
    const double weights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    double v = 0.0, mz = 0.0, r4 = 0.0, z2 = 0.0;
    for (size_t k = 0; k + 1 < sections.size(); ++k) {
        const auto [za, ra] = sections[k];
        const auto [zb, rb] = sections[k + 1];
        const double halfWidth = 0.5 * (zb - za);
        for (int q = 0; q < 3; ++q) {
            const double u = 0.5 * (nodes[q] + 1.0);
            const double z = za + u * (zb - za);
            const double r = ra + u * (rb - ra);
            const double w = weights[q] * halfWidth;
            v += w * a1 * r * r;
            mz += w * a1 * z * r * r;
            r4 += w * r * r * r * r;
            z2 += w * a1 * z * z * r * r;
        }
    }
    const double zc = mz / v;
    return {v, zc, 0.5 * j1 * r4 + z2 - v * zc * zc, j1 * r4};
}

/// The smooth solid's closed form, and the faceted polyhedron's exact values.
void expectedMass(const SolidCase& c, AxialMass& smooth, AxialMass& faceted) {
    const double r = c.size.x;
    const double h = c.size.y;
    const int n = c.facets;
    switch (c.kind) {
        case Kind::Box: {
            const double a = c.size.x, b = c.size.y, d = c.size.z;
            const double m = 8.0 * a * b * d;
            // Only cubes and square prisms (a = b) are tabled, so ixx = iyy.
            smooth = faceted = {m, 0.0, m * (b * b + d * d) / 3.0, m * (a * a + b * b) / 3.0};
            return;
        }
        case Kind::Sphere: {
            const double m = 4.0 / 3.0 * kPi * r * r * r;
            smooth = {m, 0.0, 0.4 * m * r * r, 0.4 * m * r * r};
            const int bands = std::max(n / 2, kMinSphereBands);
            std::vector<std::pair<double, double>> s;
            for (int k = 0; k <= bands; ++k) {
                const double lat = kPi * (static_cast<double>(k) / bands - 0.5);
                s.emplace_back(r * std::sin(lat), k == 0 || k == bands ? 0.0 : r * std::cos(lat));
            }
            faceted = stackedPolygons(s, n);
            return;
        }
        case Kind::Cylinder: {
            const double m = kPi * r * r * h;
            smooth = {m, 0.0, m * (3.0 * r * r + h * h) / 12.0, 0.5 * m * r * r};
            faceted = stackedPolygons({{-0.5 * h, r}, {0.5 * h, r}}, n);
            return;
        }
        case Kind::Cone: {
            const double m = kPi * r * r * h / 3.0;
            // Centroid a quarter of the height above the base.
            smooth = {m, -0.25 * h, 3.0 / 80.0 * m * (4.0 * r * r + h * h), 0.3 * m * r * r};
            faceted = stackedPolygons({{-0.5 * h, r}, {0.5 * h, 0.0}}, n);
            return;
        }
    }
}

::testing::AssertionResult nearRelative(double got, double want, double relative, const char* what) {
    if (std::fabs(got - want) <= relative * std::fabs(want)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << what << " " << got << " vs " << want << " beyond " << relative << " relative";
}

/// The mass properties against an axial reference: the tensor diagonal with ixx = iyy, its
/// off-diagonal terms zero, the centroid on the z axis.
void expectAxialMass(const MassProperties& mp, const AxialMass& want, double relative, double scale) {
    EXPECT_TRUE(nearRelative(mp.volume, want.volume, relative, "volume"));
    EXPECT_TRUE(near(mp.centroid, VECTOR(0.0f, 0.0f, static_cast<float>(want.centroidZ)),
                     static_cast<float>(relative * scale)));
    EXPECT_TRUE(nearRelative(mp.inertia(0, 0), want.ixx, relative, "Ixx"));
    EXPECT_TRUE(nearRelative(mp.inertia(1, 1), want.ixx, relative, "Iyy"));
    EXPECT_TRUE(nearRelative(mp.inertia(2, 2), want.izz, relative, "Izz"));
    const double offScale = kExactRelative * want.izz;
    EXPECT_NEAR(mp.inertia(0, 1), 0.0, offScale);
    EXPECT_NEAR(mp.inertia(0, 2), 0.0, offScale);
    EXPECT_NEAR(mp.inertia(1, 2), 0.0, offScale);
    EXPECT_EQ(mp.inertia(0, 1), mp.inertia(1, 0));
    EXPECT_EQ(mp.inertia(0, 2), mp.inertia(2, 0));
    EXPECT_EQ(mp.inertia(1, 2), mp.inertia(2, 1));
}

MassProperties massOf(const Mesh& m) {
    MassProperties mp;
    EXPECT_TRUE(massProperties({&m}, mp));
    return mp;
}

void expectSameMass(const MassProperties& got, const MassProperties& want, double relative) {
    EXPECT_TRUE(nearRelative(got.volume, want.volume, relative, "volume"));
    // Relative to the centroid's distance from the origin, the scale of its float rounding.
    EXPECT_TRUE(near(got.centroid, want.centroid,
                     static_cast<float>(relative) * std::max(1.0f, length(want.centroid))));
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(got.inertia.m[k], want.inertia.m[k],
                    relative * std::fabs(want.inertia.m[0] + want.inertia.m[4]))
            << "element " << k;
    }
}

/// The mesh as the import gives one: unit normals three per triangle, no material, corner
/// indices in range, its box that of its points.
void expectCompleteMesh(const Mesh& m) {
    ASSERT_EQ(m.normals.size(), 3 * m.triangles.size());
    VECTOR lo = m.points.front(), hi = m.points.front();
    for (const VECTOR& p : m.points) {
        lo = VECTOR(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = VECTOR(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    EXPECT_EQ(m.boxMin, lo);
    EXPECT_EQ(m.boxMax, hi);
    const int n = static_cast<int>(m.points.size());
    for (const MeshTriangle& t : m.triangles) {
        ASSERT_TRUE(t.a >= 0 && t.b >= 0 && t.c >= 0 && t.a < n && t.b < n && t.c < n);
        EXPECT_EQ(t.material, nullptr);
    }
    for (const VECTOR& normal : m.normals) {
        EXPECT_NEAR(length(normal), 1.0f, 1e-5f);
    }
}

/// Each stored corner normal points to the side the face rule (B - C) x (A - C) gives the
/// triangle, and away from `inside`: the build and the renderer both see the outside.
void expectNormalsOutward(const Mesh& m, const VECTOR& inside) {
    for (size_t j = 0; j < m.triangles.size(); ++j) {
        const MeshTriangle& t = m.triangles[j];
        const VECTOR& a = m.points[t.a];
        const VECTOR& b = m.points[t.b];
        const VECTOR& c = m.points[t.c];
        const VECTOR rule = cross(b - c, a - c);
        const VECTOR corners[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            const VECTOR& normal = m.normals[3 * j + k];
            EXPECT_GT(dot(normal, rule), 0.0f) << "triangle " << j << " corner " << k;
            EXPECT_GT(dot(normal, corners[k] - inside), 0.0f) << "triangle " << j << " corner " << k;
        }
    }
}

Polyhedron build(const Mesh& m, bool moving, BuildStages* stages = nullptr) {
    Polyhedron shape;
    QuietStdout quiet;
    shape.buildFromMeshes({&m}, moving, stages);
    return shape;
}

const SolidCase kSolids[] = {
    {"cube", Kind::Box, {1.0f, 1.0f, 1.0f}, 0},
    {"flat box", Kind::Box, {2.0f, 2.0f, 0.5f}, 0},
    {"sphere of 3 facets (double pyramid)", Kind::Sphere, {1.0f, 0, 0}, 3},
    {"sphere of 8 facets", Kind::Sphere, {1.5f, 0, 0}, 8},
    {"sphere of 32 facets", Kind::Sphere, {0.8f, 0, 0}, 32},
    {"sphere of 64 facets", Kind::Sphere, {2.0f, 0, 0}, 64},
    {"cylinder of 3 facets", Kind::Cylinder, {1.0f, 2.0f, 0}, 3},
    {"cylinder of 16 facets", Kind::Cylinder, {0.7f, 3.0f, 0}, 16},
    {"cylinder of 32 facets", Kind::Cylinder, {1.0f, 1.5f, 0}, 32},
    {"cylinder of 64 facets", Kind::Cylinder, {2.0f, 1.0f, 0}, 64},
    {"cone of 4 facets", Kind::Cone, {1.0f, 2.0f, 0}, 4},
    {"cone of 24 facets", Kind::Cone, {1.2f, 0.9f, 0}, 24},
    {"cone of 32 facets", Kind::Cone, {1.0f, 2.0f, 0}, 32},
    {"cone of 64 facets", Kind::Cone, {0.6f, 3.0f, 0}, 64},
};

}  // namespace

// Two references per solid. The faceted polyhedron's own closed form (a box is its own; the
// round solids are stacks of regular n-gons) is met to float rounding. The smooth solid's
// closed form is met only as closely as the facets allow: an inscribed n-gon lacks a fraction
// of about t^2 / 6 of the circle's area (t = 2 pi / n), the sphere's bands lose as much again
// along z, and the moments weight the outer rim more, so the slack is t^2.
TEST(ShapeMeshes, SolidsHaveTheMassPropertiesOfTheirClosedForms) {
    for (const SolidCase& c : kSolids) {
        SCOPED_TRACE(c.name);
        const Mesh m = makeSolid(c);
        const MassProperties mp = massOf(m);
        AxialMass smooth{}, faceted{};
        expectedMass(c, smooth, faceted);
        const double scale = std::max({c.size.x, c.size.y, c.size.z});
        expectAxialMass(mp, faceted, kExactRelative, scale);
        const double t = c.kind == Kind::Box ? 0.0 : 2.0 * kPi / c.facets;
        const double slack = std::max(kExactRelative, t * t);
        expectAxialMass(mp, smooth, slack, scale);
    }
}

// The moving build cleans up, shrinks by the skin and must leave a closed convex shape; the
// counts after the clean-up show that the planar quads and caps merged into single faces.
// Solids of more than kMaxShapeFacets facets are meshes for static use only.
TEST(ShapeMeshes, SolidsBuildIntoClosedConvexShapesWithOutwardNormals) {
    for (const SolidCase& c : kSolids) {
        SCOPED_TRACE(c.name);
        const Mesh m = makeSolid(c);
        expectCompleteMesh(m);
        expectNormalsOutward(m, VECTOR());
        if (c.facets > kMaxShapeFacets) {
            continue;
        }
        BuildStages stages;
        const Polyhedron shape = build(m, true, &stages);
        const ShapeCheck check = checkClosedConvex(shape);
        EXPECT_TRUE(check.closedConvex()) << check.text;
        const int n = c.facets;
        switch (c.kind) {
            case Kind::Box:
                EXPECT_EQ(stages.cleaned.vertices, 8);
                EXPECT_EQ(stages.cleaned.faces, 6);
                break;
            case Kind::Sphere:
                // The band quads are planar only up to rounding: their merge is not required.
                EXPECT_EQ(stages.cleaned.vertices, 2 + n * (std::max(n / 2, 2) - 1));
                break;
            case Kind::Cylinder:
                EXPECT_EQ(stages.cleaned.vertices, 2 * n);
                EXPECT_EQ(stages.cleaned.faces, n + 2);
                break;
            case Kind::Cone:
                EXPECT_EQ(stages.cleaned.vertices, n + 1);
                EXPECT_EQ(stages.cleaned.faces, n + 1);
                break;
        }
    }
}

TEST(ShapeMeshes, RoundSolidsPutTheirCornersOnTheSurface) {
    Mesh sphere;
    sphereMesh(1.5f, 12, sphere);
    EXPECT_EQ(sphere.points.size(), 2u + 12u * 5u);
    for (const VECTOR& p : sphere.points) {
        EXPECT_NEAR(length(p), 1.5f, 1e-6f);
    }
    EXPECT_TRUE(near(sphere.boxMin, VECTOR(-1.5f, -1.5f, -1.5f), 1e-6f));
    EXPECT_TRUE(near(sphere.boxMax, VECTOR(1.5f, 1.5f, 1.5f), 1e-6f));

    Mesh cylinder;
    cylinderMesh(0.5f, 3.0f, 7, cylinder);
    EXPECT_EQ(cylinder.points.size(), 14u);
    for (const VECTOR& p : cylinder.points) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 0.5f, 1e-6f);
        EXPECT_EQ(std::fabs(p.z), 1.5f);
    }

    Mesh cone;
    coneMesh(0.5f, 3.0f, 7, cone);
    int apexes = 0;
    for (const VECTOR& p : cone.points) {
        if (p.z == 1.5f) {
            EXPECT_EQ(p.x, 0.0f);
            EXPECT_EQ(p.y, 0.0f);
            ++apexes;
        } else {
            EXPECT_EQ(p.z, -1.5f);
            EXPECT_NEAR(std::hypot(p.x, p.y), 0.5f, 1e-6f);
        }
    }
    EXPECT_EQ(apexes, 1);

    // Fewer facets than a triangle are raised to one.
    Mesh thin;
    cylinderMesh(1.0f, 1.0f, 1, thin);
    EXPECT_EQ(thin.points.size(), 6u);
}

TEST(ShapeMeshes, HullOfACubesCornersIsTheBox) {
    const float h = 1.25f;
    std::vector<VECTOR> points;
    for (int i = 0; i < 8; ++i) {
        points.emplace_back((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    }
    // Interior points, points on the faces and edges, and repeats of corners.
    points.insert(points.begin() + 3, VECTOR(0.1f, -0.2f, 0.3f));
    points.push_back(VECTOR(0.0f, 0.0f, h));
    points.push_back(VECTOR(h, 0.5f, -h));
    points.push_back(VECTOR(-h, -h, -h));
    points.push_back(VECTOR(h, h, h));
    points.push_back(VECTOR(h, h, h));
    points.push_back(VECTOR(-0.9f, 0.9f, -0.9f));

    Mesh hull;
    std::string reason;
    ASSERT_TRUE(hullMesh(points, hull, reason)) << reason;
    expectCompleteMesh(hull);
    expectNormalsOutward(hull, VECTOR());
    EXPECT_EQ(hull.points.size(), 8u);
    EXPECT_EQ(hull.triangles.size(), 12u);
    Mesh box;
    boxMesh(VECTOR(h, h, h), box);
    expectSameMass(massOf(hull), massOf(box), kExactRelative);
    const ShapeCheck check = checkClosedConvex(build(hull, true));
    EXPECT_TRUE(check.closedConvex()) << check.text;
}

// A random hull is checked as the triangle surface it is, through a static build, which takes
// the triangles as they come: the moving build's shrink steps every corner on its own and
// bends many random hulls at corners where more than three faces meet, whoever made them.
TEST(ShapeMeshes, HullOfARandomCloudContainsItAndIsClosedConvex) {
    enum class Spread { InBox, OnSphere, OnLattice };
    struct Cloud {
        const char* name;
        int count;
        Spread spread;
        int seeds;  // clouds drawn, one per seed
    };
    const Cloud clouds[] = {
        {"2000 points in a box (few on the hull)", 2000, Spread::InBox, 1},
        {"600 points on a sphere (all on the hull)", 600, Spread::OnSphere, 1},
        // Many points on one plane or one line: the cases where a face is seen by a hair,
        // which rounding decides either way.
        {"lattice points far from the origin", 60, Spread::OnLattice, 40},
    };
    for (const Cloud& cloud : clouds) {
        for (int seed = 0; seed < cloud.seeds; ++seed) {
            SCOPED_TRACE(std::string(cloud.name) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
            std::uniform_int_distribution<int> step(-2, 2);
            std::vector<VECTOR> points;
            for (int i = 0; i < cloud.count; ++i) {
                const VECTOR p(3.0f * unit(random), 2.0f * unit(random), 1.5f * unit(random));
                const VECTOR lattice(static_cast<float>(step(random)), static_cast<float>(step(random)),
                                     static_cast<float>(step(random)));
                switch (cloud.spread) {
                    case Spread::InBox:
                        points.push_back(p);
                        break;
                    case Spread::OnSphere:
                        points.push_back(normalise(p) * 2.0f);
                        break;
                    case Spread::OnLattice:
                        points.push_back(lattice * 10.0f + VECTOR(1.0e4f, 0.0f, 0.0f));
                        break;
                }
            }
            Mesh hull;
            std::string reason;
            ASSERT_TRUE(hullMesh(points, hull, reason)) << reason;
            expectCompleteMesh(hull);
            // Every point lies behind or on every face plane.
            for (size_t j = 0; j < hull.triangles.size(); ++j) {
                const VECTOR& n = hull.normals[3 * j];
                const VECTOR& a = hull.points[hull.triangles[j].a];
                for (const VECTOR& p : points) {
                    ASSERT_LE(dot(n, p - a), kInsideSlack * length(p)) << "triangle " << j;
                }
            }
            const MassProperties mp = massOf(hull);
            expectNormalsOutward(hull, mp.centroid);
            const ShapeCheck check = checkClosedConvex(build(hull, false));
            EXPECT_TRUE(check.closedConvex()) << check.text;

            // The same cloud moved moves the centroid by as much and changes nothing else.
            const VECTOR offset(40.0f, -12.5f, 3.0f);
            std::vector<VECTOR> moved;
            for (const VECTOR& p : points) {
                moved.push_back(p + offset);
            }
            Mesh movedHull;
            ASSERT_TRUE(hullMesh(moved, movedHull, reason)) << reason;
            MassProperties shifted = massOf(movedHull);
            shifted.centroid -= offset;
            // Relative to the offset's size: the moved points are rounded at that scale.
            expectSameMass(shifted, mp, 1e-5);
        }
    }
}

// The hull of a faceted sphere's corners, with points inside and repeats, is that sphere: the
// same solid, and a moving build of it is closed and convex like the sphere's own.
TEST(ShapeMeshes, HullOfASpheresCornersIsTheSphere) {
    Mesh sphere;
    sphereMesh(1.5f, 16, sphere);
    std::vector<VECTOR> points = sphere.points;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> inside(-0.8f, 0.8f);
    for (int i = 0; i < 300; ++i) {
        points.emplace_back(inside(random), inside(random), inside(random));
    }
    points.insert(points.end(), sphere.points.begin(), sphere.points.begin() + 20);
    std::shuffle(points.begin(), points.end(), random);

    Mesh hull;
    std::string reason;
    ASSERT_TRUE(hullMesh(points, hull, reason)) << reason;
    expectCompleteMesh(hull);
    expectNormalsOutward(hull, VECTOR());
    EXPECT_EQ(hull.points.size(), sphere.points.size());
    expectSameMass(massOf(hull), massOf(sphere), kExactRelative);
    const ShapeCheck check = checkClosedConvex(build(hull, true));
    EXPECT_TRUE(check.closedConvex()) << check.text;
}

TEST(ShapeMeshes, HullRefusesPointsThatSpanNoSolid) {
    struct Case {
        const char* name;
        std::vector<VECTOR> points;
        const char* reason;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "needs at least 4 points"},
        {"all equal",
         {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
         "the points all lie in one place"},
        {"collinear",
         {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {-3, -3, -3}, {0.5f, 0.5f, 0.5f}},
         "the points lie on one line"},
        {"four points, two of them distinct",
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}},
         "the points lie on one line"},
        {"coplanar in a tilted plane",
         {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}, {0.5f, 0.25f, 0.75f}},
         "the points lie in one plane"},
        {"a point not finite",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, nan}},
         "has a point whose coordinates are not finite numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh out;
        boxMesh(VECTOR(1, 1, 1), out);
        std::string reason;
        EXPECT_FALSE(hullMesh(c.points, out, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(out.points.empty());
        EXPECT_TRUE(out.triangles.empty());
        EXPECT_TRUE(out.normals.empty());
    }
}

TEST(ShapeMeshes, PlanesAreGridsOfCellsFacingUp) {
    struct Case {
        const char* name;
        float sizeX, sizeY;
        int cellsX, cellsY;
    };
    const Case cases[] = {
        {"the pile's ground, 64 x 64 m", 64.0f, 64.0f, 32, 32},
        {"smaller than one cell", 1.0f, 0.5f, 1, 1},
        {"a part cell rounds up", 5.0f, 3.0f, 3, 2},
        {"too long for 2 m cells", 1000.0f, 10.0f, kMaxPlaneCells, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        planeMesh(c.sizeX, c.sizeY, m);
        expectCompleteMesh(m);
        EXPECT_EQ(m.points.size(), static_cast<size_t>((c.cellsX + 1) * (c.cellsY + 1)));
        EXPECT_EQ(m.triangles.size(), static_cast<size_t>(2 * c.cellsX * c.cellsY));
        EXPECT_TRUE(near(m.boxMin, VECTOR(-0.5f * c.sizeX, -0.5f * c.sizeY, 0.0f)));
        EXPECT_TRUE(near(m.boxMax, VECTOR(0.5f * c.sizeX, 0.5f * c.sizeY, 0.0f)));
        for (const VECTOR& normal : m.normals) {
            EXPECT_EQ(normal, VECTOR(0, 0, 1));
        }
        const Polyhedron ground = build(m, false);
        EXPECT_EQ(ground.faces.size(), m.triangles.size());
        for (const PolyFace& f : ground.faces) {
            ASSERT_TRUE(near(f.normal, VECTOR(0, 0, 1), 1e-6f));
        }
    }
}

TEST(ShapeMeshes, HeightFieldPutsCornersWhereDocumentedAndFacesUp) {
    const int rows = 3, columns = 4;
    const float dx = 1.5f, dy = 2.0f;
    std::vector<float> heights;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            heights.push_back(0.5f * static_cast<float>(r * r) - 0.75f * static_cast<float>(c) +
                              (r == 1 && c == 2 ? 2.0f : 0.0f));
        }
    }
    Mesh m;
    heightFieldMesh(rows, columns, heights, dx, dy, m);
    expectCompleteMesh(m);
    ASSERT_EQ(m.points.size(), static_cast<size_t>(rows * columns));
    EXPECT_EQ(m.triangles.size(), static_cast<size_t>(2 * (rows - 1) * (columns - 1)));
    // Corner (r, c) at x = (c - 1.5) dx, y = (r - 1) dy.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            SCOPED_TRACE("corner " + std::to_string(r) + ", " + std::to_string(c));
            EXPECT_TRUE(near(m.points[r * columns + c],
                             VECTOR((static_cast<float>(c) - 1.5f) * dx, (static_cast<float>(r) - 1.0f) * dy,
                                    heights[r * columns + c])));
        }
    }
    const Polyhedron ground = build(m, false);
    ASSERT_EQ(ground.faces.size(), m.triangles.size());
    for (size_t f = 0; f < ground.faces.size(); ++f) {
        EXPECT_GT(ground.faces[f].normal.z, 0.0f) << "face " << f;
        EXPECT_GT(dot(ground.faces[f].normal, m.normals[3 * f]), kSameDirection) << "face " << f;
    }

    // Sizes that do not match their heights give nothing to build.
    Mesh empty;
    heightFieldMesh(1, 4, {0, 0, 0, 0}, dx, dy, empty);
    EXPECT_TRUE(empty.points.empty() && empty.triangles.empty());
    heightFieldMesh(2, 2, {0, 0, 0}, dx, dy, empty);
    EXPECT_TRUE(empty.points.empty() && empty.triangles.empty());
}

TEST(ShapeMeshes, MassPropertiesTakeEitherWindingAndRefuseFlatInput) {
    Mesh box;
    boxMesh(VECTOR(0.5f, 1.0f, 2.0f), box);
    // Moved off the origin, so that the centroid is not where the sums start.
    for (VECTOR& p : box.points) {
        p += VECTOR(3.0f, -1.0f, 2.0f);
    }
    const MassProperties want = massOf(box);
    EXPECT_TRUE(nearRelative(want.volume, 8.0 * 0.5 * 1.0 * 2.0, kExactRelative, "volume"));
    EXPECT_TRUE(near(want.centroid, VECTOR(3.0f, -1.0f, 2.0f)));

    Mesh reversed = box;
    for (MeshTriangle& t : reversed.triangles) {
        std::swap(t.b, t.c);
    }
    expectSameMass(massOf(reversed), want, kExactRelative);

    // A triangle naming a point the mesh does not have is skipped, as the shape build skips it.
    Mesh badCorner = box;
    badCorner.triangles.push_back({0, 1, 8, nullptr});
    badCorner.triangles.push_back({-1, 2, 3, nullptr});
    expectSameMass(massOf(badCorner), want, kExactRelative);

    // Split over two meshes, the solid is the same.
    Mesh firstHalf = box, secondHalf = box;
    firstHalf.triangles.resize(6);
    secondHalf.triangles.erase(secondHalf.triangles.begin(), secondHalf.triangles.begin() + 6);
    MassProperties split;
    ASSERT_TRUE(massProperties({&firstHalf, &secondHalf}, split));
    expectSameMass(split, want, kExactRelative);

    // Flat or empty: no volume, nothing written.
    Mesh plane;
    planeMesh(4.0f, 4.0f, plane);
    Mesh sheet = plane;  // both sides of the plane: closed, but flat
    for (const MeshTriangle& t : plane.triangles) {
        sheet.triangles.push_back({t.a, t.c, t.b, nullptr});
    }
    Mesh nothing;
    for (const Mesh* m : {&plane, &sheet, &nothing}) {
        MassProperties out;
        out.volume = -1.0;
        EXPECT_FALSE(massProperties({m}, out));
        EXPECT_EQ(out.volume, -1.0);
    }
    MassProperties out;
    EXPECT_FALSE(massProperties({}, out));
}
