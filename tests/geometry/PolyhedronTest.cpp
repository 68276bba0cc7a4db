// The polyhedron model: welding, shared edges and winding, loop geometry, box tests,
// the support table, the build from meshes and the world bounds of an object.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "TestSolids.h"
#include "TestUtil.h"
#include "core/RigidBody.h"
#include "core/Settings.h"
#include "core/Transform.h"
#include "geometry/Polyhedron.h"
#include "geometry/WorldObject.h"

namespace {

bool loopHolds(const PolyFace& f, int e) {
    return std::find(f.edgeIndices.begin(), f.edgeIndices.end(), e) != f.edgeIndices.end();
}

}  // namespace

TEST(PolyhedronWeld, PointsWithinTheWeldDistanceShareAVertex) {
    struct Case {
        const char* name;
        VECTOR offset;
        bool reused;
    };
    const Case cases[] = {
        {"0.004 away reuses the vertex", {0.004f, 0, 0}, true},
        {"0.0049 away on a diagonal reuses it", {0.0035f, 0.0035f, 0}, true},
        {"0.01 away makes a new vertex", {0, 0.01f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyhedron p;
        const VECTOR base(1, 2, 3);
        int first = p.addVertex(base);
        int found = p.findVertex(base + c.offset);
        EXPECT_EQ(found, c.reused ? first : -1);
        // addEdge welds its ends the same way.
        int e = p.addEdge(base + c.offset, VECTOR(5, 5, 5));
        ASSERT_GE(e, 0);
        EXPECT_EQ(p.edges[e].from == first, c.reused);
        EXPECT_EQ(p.vertices.size(), c.reused ? 2u : 3u);
    }
}

TEST(PolyhedronWeld, FindVertexReturnsTheFirstMatchAndAddEdgeRefusesOneVertex) {
    Polyhedron p;
    p.addVertex(VECTOR(0, 0, 0));
    p.addVertex(VECTOR(0.004f, 0, 0));
    EXPECT_EQ(p.findVertex(VECTOR(0.003f, 0, 0)), 0);
    EXPECT_EQ(p.findVertex(VECTOR(1, 0, 0)), -1);
    EXPECT_EQ(p.addEdge(VECTOR(0, 0, 0), VECTOR(0.001f, 0, 0)), -1);
    EXPECT_TRUE(p.edges.empty());
    // Its direction is the unit vector between the given points.
    int e = p.addEdge(VECTOR(0, 0, 0), VECTOR(0, 3, 0));
    EXPECT_TRUE(near(p.edges[e].direction, VECTOR(0, 1, 0)));
    EXPECT_EQ(p.edges[e].forwardFace, -1);
    EXPECT_EQ(p.edges[e].backwardFace, -1);
}

TEST(PolyhedronWeld, FindEdgeMatchesEitherDirectionAndPrefersTheClosest) {
    Polyhedron p;
    int a = p.addEdge(VECTOR(0, 0, 0), VECTOR(1, 0, 0));
    EXPECT_EQ(p.findEdge(VECTOR(1, 0, 0), VECTOR(0, 0, 0)), a);
    EXPECT_EQ(p.findEdge(VECTOR(0, 0, 0), VECTOR(0, 1, 0)), -1);
    // A second edge between vertices near the same spots (added without welding) is
    // found when it matches more closely.
    int v0 = p.addVertex(VECTOR(0.003f, 0, 0));
    int v1 = p.addVertex(VECTOR(1.003f, 0, 0));
    p.edges.push_back(PolyEdge{v0, v1, VECTOR(1, 0, 0), -1, -1});
    EXPECT_EQ(p.findEdge(VECTOR(0.0029f, 0, 0), VECTOR(1.0029f, 0, 0)), 1);
    EXPECT_EQ(p.findEdge(VECTOR(0.0001f, 0, 0), VECTOR(1.0001f, 0, 0)), a);
}

TEST(PolyhedronFaces, TwoTrianglesShareOneEdgeWithOppositeRuns) {
    Polyhedron p;
    // Clockwise seen from +z: both normals point up, so the shared edge runs one way in
    // the first loop and the other way in the second.
    p.addPolygon({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    p.addPolygon({{1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    ASSERT_EQ(p.vertices.size(), 4u);
    ASSERT_EQ(p.edges.size(), 5u);
    ASSERT_EQ(p.faces.size(), 2u);
    EXPECT_TRUE(near(p.faces[0].normal, VECTOR(0, 0, 1)));
    EXPECT_TRUE(near(p.faces[1].normal, VECTOR(0, 0, 1)));
    const int shared = p.findEdge(VECTOR(0, 1, 0), VECTOR(1, 0, 0));
    ASSERT_GE(shared, 0);
    EXPECT_TRUE(loopHolds(p.faces[0], shared));
    EXPECT_TRUE(loopHolds(p.faces[1], shared));

    p.rebuildAdjacency();
    const PolyEdge& e = p.edges[shared];
    EXPECT_TRUE((e.forwardFace == 0 && e.backwardFace == 1) || (e.forwardFace == 1 && e.backwardFace == 0));
    int both[2];
    p.facesOfEdge(shared, false, both);
    EXPECT_EQ(both[0], 0);
    EXPECT_EQ(both[1], 1);
    // Every edge is listed at both of its vertices, with the side it has there.
    size_t refs = 0;
    for (size_t v = 0; v < p.vertices.size(); ++v) {
        for (const EdgeRef& r : p.vertices[v].edgeRefs) {
            const PolyEdge& edge = p.edges[r.edge];
            EXPECT_EQ(r.side == 0 ? edge.from : edge.to, static_cast<int>(v));
            ++refs;
        }
    }
    EXPECT_EQ(refs, 10u);
    // An outer edge has one face only.
    const int outer = p.findEdge(VECTOR(0, 0, 0), VECTOR(0, 1, 0));
    EXPECT_TRUE(p.edges[outer].forwardFace == -1 || p.edges[outer].backwardFace == -1);
}

TEST(PolyhedronFaces, DegenerateTrianglesAddNoFace) {
    struct Case {
        const char* name;
        std::vector<VECTOR> points;
        size_t edges;
    };
    const Case cases[] = {
        // The closing side welds onto the middle one: one edge remains.
        {"two corners 0.004 apart", {{0, 0, 0}, {0.004f, 0, 0}, {0, 1, 0}}, 1},
        {"two points only", {{0, 0, 0}, {1, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyhedron p;
        p.addPolygon(c.points);
        EXPECT_TRUE(p.faces.empty());
        // The edges already made stay, as loose edges.
        EXPECT_EQ(p.edges.size(), c.edges);
    }
}

TEST(PolyhedronFaces, FacePolygonFollowsTheLoopWhateverWayItsEdgesWereMade) {
    Polyhedron p;
    const VECTOR a(0, 0, 0), b(0, 2, 0), c(2, 2, 0), d(2, 0, 0);
    // Two edges made against the loop's direction before the face reuses them.
    p.addEdge(b, a);
    p.addEdge(d, c);
    p.addPolygon({a, b, c, d});
    ASSERT_EQ(p.faces.size(), 1u);
    ASSERT_EQ(p.edges.size(), 4u);
    std::vector<VECTOR> corners;
    p.facePolygon(0, corners);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_TRUE(near(corners[0], a));
    EXPECT_TRUE(near(corners[1], b));
    EXPECT_TRUE(near(corners[2], c));
    EXPECT_TRUE(near(corners[3], d));
    EXPECT_TRUE(near(p.faceCorner(0, 0, false), a));
    EXPECT_TRUE(near(p.faceCorner(0, 0, true), b));
    EXPECT_TRUE(near(p.faceCorner(0, 2, false), c));
    EXPECT_TRUE(near(p.faceCorner(0, 2, true), d));
    EXPECT_TRUE(near(p.faces[0].normal, VECTOR(0, 0, 1)));
}

TEST(PolyhedronFaces, BoxTestsAreStrict) {
    Polyhedron p;
    p.addPolygon({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    struct Case {
        const char* name;
        VECTOR lo, hi;
        bool edge0, face0;
    };
    const Case cases[] = {
        {"box over the face", {0.5f, 0.5f, -1}, {2, 2, 1}, false, true},
        {"box over edge 0's middle", {-0.5f, 0.2f, -1}, {0.5f, 0.4f, 1}, true, true},
        {"box touching at x = 1 only", {1, -1, -1}, {2, 2, 1}, false, false},
        {"box far away", {5, 5, 5}, {6, 6, 6}, false, false},
    };
    // Edge 0 runs from (0, 0, 0) to (0, 1, 0): its box has no width in x or z.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.edgeOverlapsBox(0, c.lo, c.hi), c.edge0);
        EXPECT_EQ(p.faceOverlapsBox(0, c.lo, c.hi), c.face0);
    }
}

TEST(PolyhedronSupport, CubeSupportVertexAndSurfaceRadius) {
    const float h = 1.0f;
    Polyhedron p;
    solids::addTriangles(p, solids::cube(h));
    p.buildSupportTable();

    VECTOR out(7, 7, 7);
    const VECTOR diagonal = normalise(VECTOR(1, 1, 1));
    p.supportVertex(diagonal, out);
    EXPECT_TRUE(near(out, VECTOR(h, h, h)));
    out = VECTOR(7, 7, 7);
    p.supportVertex(normalise(VECTOR(-1, 1, -1)), out);
    EXPECT_TRUE(near(out, VECTOR(-h, h, -h)));
    // Straight up is a pole cell: one of the top corners answers.
    p.supportVertex(VECTOR(0, 0, 1), out);
    EXPECT_FLOAT_EQ(out.z, h);

    // The radius is measured along the cell's centre direction c, which meets the side of
    // the cube whose axis is largest in c: h / max |c_i|.
    const VECTOR directions[] = {VECTOR(1, 0, 0), VECTOR(0, -1, 0), VECTOR(0, 0, 1), diagonal,
                                 normalise(VECTOR(1, 2, -3))};
    for (const VECTOR& d : directions) {
        VECTOR c = cellToDirection(directionToCell(d));
        float expected = h / std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
        EXPECT_NEAR(p.surfaceRadius(d), expected, 1e-3f) << d.x << "," << d.y << "," << d.z;
    }
    EXPECT_NEAR(p.surfaceRadius(VECTOR(1, 0, 0)), h, 0.01f);
}

TEST(PolyhedronSupport, OriginOutsideLeavesTheCallersPoint) {
    // A cube beside the origin: directions pointing away from it find no positive vertex.
    Mesh m = solids::cube(1.0f);
    for (VECTOR& v : m.points) {
        v += VECTOR(5, 0, 0);
    }
    Polyhedron p;
    solids::addTriangles(p, m);
    p.buildSupportTable();
    VECTOR out(7, 7, 7);
    p.supportVertex(VECTOR(-1, 0, 0), out);
    EXPECT_TRUE(near(out, VECTOR(7, 7, 7)));
    EXPECT_EQ(p.surfaceRadius(VECTOR(-1, 0, 0)), 0.0f);
    // Towards the cube the ray meets its near side at x = 4 (through the cell's centre).
    VECTOR c = cellToDirection(directionToCell(VECTOR(1, 0, 0)));
    EXPECT_NEAR(p.surfaceRadius(VECTOR(1, 0, 0)), 4.0f / c.x, 1e-3f);
}

TEST(PolyhedronBuild, EmptyOrBrokenMeshesGiveAnEmptyShape) {
    Mesh badIndices;
    badIndices.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    badIndices.triangles = {{0, 1, 3, nullptr}, {-1, 1, 2, nullptr}};
    const std::vector<std::vector<const Mesh*>> inputs = {{}, {nullptr}, {&badIndices}};
    for (bool moving : {false, true}) {
        for (const auto& meshes : inputs) {
            Polyhedron p;
            std::string out = solids::printed([&] { p.buildFromMeshes(meshes, moving); });
            EXPECT_TRUE(p.vertices.empty());
            EXPECT_TRUE(p.edges.empty());
            EXPECT_TRUE(p.faces.empty());
            EXPECT_EQ(out, "\nVertices:\n\nEdges:\n\nFaces:\n");
            VECTOR keep(1, 2, 3);
            p.supportVertex(VECTOR(1, 0, 0), keep);
            EXPECT_TRUE(near(keep, VECTOR(1, 2, 3)));
        }
    }
}

TEST(PolyhedronBuild, StaticMeshStaysAWeldedTriangleMesh) {
    Mesh m = solids::cube(1.0f);
    Polyhedron p;
    std::vector<const Mesh*> meshes = {&m};
    std::string out = solids::printed([&] { p.buildFromMeshes(meshes, false); });
    EXPECT_EQ(p.vertices.size(), 8u);
    EXPECT_EQ(p.edges.size(), 18u);
    EXPECT_EQ(p.faces.size(), 12u);
    EXPECT_EQ(out.find("Combined"), std::string::npos);
    EXPECT_EQ(out.rfind("\nVertices:\n", 0), 0u);
    // Adjacency is ready: each edge has a face on either side.
    for (const PolyEdge& e : p.edges) {
        EXPECT_GE(e.forwardFace, 0);
        EXPECT_GE(e.backwardFace, 0);
    }
}

TEST(WorldObjectBounds, ModelBoxUnderThePoseWidenedByTheSkin) {
    struct Case {
        const char* name;
        bool withBody;
        TRANSFORM pose;
        VECTOR lo, hi;
    };
    const float s = static_cast<float>(std::sqrt(0.5));
    TRANSFORM moved;
    moved.position = VECTOR(10, 0, -2);
    moved.orientation = QUAT(0, 0, std::sin(0.3926991f), std::cos(0.3926991f));  // 45 degrees about z
    const float half = 0.5f * (s + s);                                           // cos 45 + sin 45
    const Case cases[] = {
        {"at the origin", false, TRANSFORM(), {-0.65f, -0.65f, -0.65f}, {0.65f, 0.65f, 0.65f}},
        {"own transform moved",
         false,
         moved,
         {10 - half - 0.15f, -half - 0.15f, -2.65f},
         {10 + half + 0.15f, half + 0.15f, -1.35f}},
        {"body's predicted pose",
         true,
         moved,
         {10 - half - 0.15f, -half - 0.15f, -2.65f},
         {10 + half + 0.15f, half + 0.15f, -1.35f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldObject object;
        object.model.boxMin = VECTOR(-0.5f, -0.5f, -0.5f);
        object.model.boxMax = VECTOR(0.5f, 0.5f, 0.5f);
        RigidBody body(&object);
        if (c.withBody) {
            object.body = &body;
            body.newTransform = c.pose;
            // The committed pose is not the one that counts.
            body.transform.position = VECTOR(100, 100, 100);
        } else {
            object.transform = c.pose;
        }
        object.updateBounds();
        EXPECT_TRUE(near(object.aabbMin, c.lo, 1e-5f));
        EXPECT_TRUE(near(object.aabbMax, c.hi, 1e-5f));
    }
}

TEST(WorldObjectBounds, SameBitsAsTheCornersOneByOne) {
    // The box as the plain loop makes it: each corner through toWorld, then std::min and
    // std::max from +-kFarAway in corner order (x varies fastest).
    auto reference = [](const Model& model, const TRANSFORM& pose, VECTOR& lo, VECTOR& hi) {
        lo = VECTOR(kFarAway, kFarAway, kFarAway);
        hi = VECTOR(-kFarAway, -kFarAway, -kFarAway);
        for (int corner = 0; corner < 8; ++corner) {
            const VECTOR local((corner & 1) ? model.boxMax.x : model.boxMin.x,
                               (corner & 2) ? model.boxMax.y : model.boxMin.y,
                               (corner & 4) ? model.boxMax.z : model.boxMin.z);
            const VECTOR p = toWorld(pose, local);
            lo = VECTOR(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = VECTOR(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const VECTOR margin(kCollisionSkin, kCollisionSkin, kCollisionSkin);
        lo = lo - margin;
        hi = hi + margin;
    };
    auto sameBits = [](const VECTOR& a, const VECTOR& b) {
        return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
               std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
               std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
    };
    struct Case {
        const char* name;
        TRANSFORM pose;
        VECTOR boxMin, boxMax;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TRANSFORM far;
    far.position = VECTOR(2e6f, -2e6f, 5.0f);  // beyond kFarAway: the start value wins
    TRANSFORM lost;
    lost.orientation = QUAT(nan, 0.0f, 0.0f, 1.0f);  // every corner NaN
    TRANSFORM half;
    half.position = VECTOR(inf, 1.0f, 2.0f);  // x NaN at some corners (inf + -inf), not all
    half.orientation = QUAT(0.0f, 0.0f, 0.38268343f, 0.9238795f);
    half.scale = VECTOR(inf, 1.0f, 1.0f);
    TRANSFORM flat;
    flat.scale = VECTOR(0.0f, -1.0f, 1.0f);
    std::vector<Case> cases = {
        {"identity", TRANSFORM(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"beyond the start value", far, {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}},
        {"NaN orientation", lost, {-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}},
        {"some corners NaN", half, {-1.0f, -2.0f, -3.0f}, {0.0f, 2.0f, 3.0f}},
        {"zero scale and signed zeros", flat, {-0.0f, 0.0f, -0.0f}, {0.0f, 0.0f, 1.0f}},
    };
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int k = 0; k < 200; ++k) {
        Case c{"random pose", TRANSFORM(), {}, {}};
        c.pose.position = VECTOR(u(rng), u(rng), u(rng));
        c.pose.orientation = QUAT(u(rng), u(rng), u(rng), u(rng));  // not of unit length
        c.pose.scale = VECTOR(u(rng), u(rng), u(rng));
        c.boxMin = VECTOR(u(rng), u(rng), u(rng));
        c.boxMax = c.boxMin + VECTOR(std::fabs(u(rng)), std::fabs(u(rng)), std::fabs(u(rng)));
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldObject object;
        object.model.boxMin = c.boxMin;
        object.model.boxMax = c.boxMax;
        object.transform = c.pose;
        object.updateBounds();
        VECTOR lo;
        VECTOR hi;
        reference(object.model, c.pose, lo, hi);
        EXPECT_TRUE(sameBits(object.aabbMin, lo)) << object.aabbMin.x << " " << lo.x;
        EXPECT_TRUE(sameBits(object.aabbMax, hi)) << object.aabbMax.x << " " << hi.x;
    }
}
