// The clean-up passes and their console lines: the box, coplanar merges, collinear
// chains, duplicates, T-junctions, short edges, loop winding, and termination on soups.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ConvexCheck.h"
#include "TestSolids.h"
#include "TestUtil.h"
#include "geometry/Polyhedron.h"

namespace {

// Every index of the shape names a record that exists and no loop holds -1.
::testing::AssertionResult indicesValid(const Polyhedron& p) {
    const int v = static_cast<int>(p.vertices.size());
    const int e = static_cast<int>(p.edges.size());
    for (const PolyEdge& edge : p.edges) {
        if (edge.from < 0 || edge.from >= v || edge.to < 0 || edge.to >= v) {
            return ::testing::AssertionFailure() << "edge end out of range";
        }
    }
    for (const PolyFace& face : p.faces) {
        for (int i : face.edgeIndices) {
            if (i < 0 || i >= e) {
                return ::testing::AssertionFailure() << "loop entry " << i << " out of range";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<VECTOR> corners(const Polyhedron& p, int face) {
    std::vector<VECTOR> c;
    p.facePolygon(face, c);
    return c;
}

// The corners of a loop read from where `first` stands, in either direction.
::testing::AssertionResult loopIs(const std::vector<VECTOR>& got, const std::vector<VECTOR>& want) {
    if (got.size() == want.size()) {
        const size_t n = got.size();
        for (size_t start = 0; start < n; ++start) {
            for (int step : {1, -1}) {
                bool all = true;
                for (size_t k = 0; k < n && all; ++k) {
                    size_t at = (start + n + step * static_cast<int>(k)) % n;
                    all = near(got[at], want[k], 1e-4f);
                }
                if (all) {
                    return ::testing::AssertionSuccess();
                }
            }
        }
    }
    ::testing::AssertionResult r = ::testing::AssertionFailure() << "loop";
    for (const VECTOR& c : got) {
        r << " (" << c.x << "," << c.y << "," << c.z << ")";
    }
    return r;
}

}  // namespace

TEST(PolyhedronCleanup, BoxOfTwelveTrianglesBecomesSixQuads) {
    Polyhedron p;
    solids::addTriangles(p, solids::cube(1.0f));
    ASSERT_EQ(p.faces.size(), 12u);
    ASSERT_EQ(p.edges.size(), 18u);
    std::string out = solids::printed([&] { p.cleanUp(); });
    // The six diagonals were made as edges 2, 5, 10, 14, 16 and 17; each merge moves the
    // last face into the place of the one merged away. No merged loop has collinear
    // neighbours, so there is no "Combining edges" line.
    EXPECT_EQ(out,
              "Combined face 0 and 1\n"
              "Combined face 2 and 3\n"
              "Combined face 4 and 5\n"
              "Combined face 6 and 7\n"
              "Combined face 5 and 7\n"
              "Combined face 1 and 3\n"
              "Removing unused edge 2\n"
              "Removing unused edge 5\n"
              "Removing unused edge 10\n"
              "Removing unused edge 14\n"
              "Removing unused edge 16\n"
              "Removing unused edge 17\n");
    EXPECT_EQ(p.vertices.size(), 8u);
    EXPECT_EQ(p.edges.size(), 12u);
    ASSERT_EQ(p.faces.size(), 6u);
    for (const PolyFace& f : p.faces) {
        EXPECT_EQ(f.edgeIndices.size(), 4u);
    }
    p.rebuildAdjacency();
    EXPECT_TRUE(isClosedConvex(p, 1e-5f));
}

TEST(PolyhedronCleanup, MergedQuadKeepsTheFirstTrianglesNormal) {
    Polyhedron p;
    p.addPolygon({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    // The second triangle is tilted by far less than the coplanar threshold allows.
    p.addPolygon({{1, 0, 0}, {0, 1, 0}, {1, 1, 0.0001f}});
    const VECTOR firstNormal = p.faces[0].normal;
    ASSERT_FALSE(p.faces[1].normal == firstNormal);
    std::string out = solids::printed([&] { p.mergeCoplanarFaces(); });
    EXPECT_EQ(out, "Combined face 0 and 1\n");
    ASSERT_EQ(p.faces.size(), 1u);
    EXPECT_EQ(p.faces[0].normal, firstNormal);
    EXPECT_EQ(p.faces[0].edgeIndices.size(), 4u);
    // The diagonal is in no loop any more.
    const int diagonal = p.findEdge(VECTOR(0, 1, 0), VECTOR(1, 0, 0));
    EXPECT_EQ(std::count(p.faces[0].edgeIndices.begin(), p.faces[0].edgeIndices.end(), diagonal), 0);
    EXPECT_TRUE(loopIs(corners(p, 0), {{0, 0, 0}, {0, 1, 0}, {1, 1, 0.0001f}, {1, 0, 0}}));
}

TEST(PolyhedronCleanup, MergeIsSkippedWhenTheLoopsDoNotChain) {
    Polyhedron p;
    p.addPolygon({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    // A coplanar "face" on the shared diagonal whose other edges lead nowhere near it.
    int shared = p.findEdge(VECTOR(0, 1, 0), VECTOR(1, 0, 0));
    int x = p.addEdge(VECTOR(5, 5, 0), VECTOR(6, 5, 0));
    int y = p.addEdge(VECTOR(7, 5, 0), VECTOR(8, 5, 0));
    p.faces.push_back(PolyFace{{shared, x, y}, p.faces[0].normal});
    std::string out = solids::printed([&] { p.mergeCoplanarFaces(); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(p.faces.size(), 2u);
    EXPECT_TRUE(p.mergeLoops(0, 1).empty());
}

TEST(PolyhedronCleanup, CollinearChainsAreCombined) {
    Polyhedron p;
    // The bottom side is made of two collinear edges.
    p.addPolygon({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {1, 0, 0}});
    ASSERT_EQ(p.faces[0].edgeIndices.size(), 5u);
    std::string out = solids::printed([&] { p.combineCollinearEdges(); });
    EXPECT_EQ(out, "Combining edges 3 and 4\n");
    EXPECT_EQ(p.faces[0].edgeIndices.size(), 4u);
    EXPECT_TRUE(loopIs(corners(p, 0), {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}));
    // The two replaced edges are left for removeUnusedEdges.
    out = solids::printed([&] { p.removeUnusedEdges(); });
    EXPECT_EQ(out, "Removing unused edge 3\nRemoving unused edge 4\n");
    out = solids::printed([&] { p.removeUnusedVertices(); });
    EXPECT_EQ(out, "Removing unused vertex 4\n");
    EXPECT_TRUE(indicesValid(p));
}

TEST(PolyhedronCleanup, JoinEdgesSpansTheFarEnds) {
    Polyhedron p;
    const VECTOR a(0, 0, 0), b(1, 0, 0), c(2, 0, 0);
    struct Case {
        const char* name;
        VECTOR p0, p1, q0, q1;
    };
    const Case cases[] = {
        {"head to tail", a, b, b, c},
        {"both from the corner", b, a, b, c},
        {"both into the corner", a, b, c, b},
        {"tail to head", b, a, c, b},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int e1 = p.addEdge(k.p0, k.p1);
        int e2 = p.addEdge(k.q0, k.q1);
        int joined = p.joinEdges(e1, e2);
        ASSERT_GE(joined, 0);
        const PolyEdge& j = p.edges[joined];
        VECTOR lo = p.vertices[j.from].position;
        VECTOR hi = p.vertices[j.to].position;
        EXPECT_TRUE((near(lo, a) && near(hi, c)) || (near(lo, c) && near(hi, a)));
    }
    // The spanning edge was made once and found afterwards.
    EXPECT_EQ(p.findEdge(a, c), p.joinEdges(0, 1));
}

TEST(PolyhedronCleanup, DuplicateVerticesAndEdgesMapToTheLaterOne) {
    Polyhedron p;
    // Two vertices 0.001 apart (added without welding), each the end of one edge.
    int v0 = p.addVertex(VECTOR(0, 0, 0));
    int v1 = p.addVertex(VECTOR(0.001f, 0, 0));
    int v2 = p.addVertex(VECTOR(1, 0, 0));
    p.edges.push_back(PolyEdge{v0, v2, VECTOR(1, 0, 0), -1, -1});
    p.edges.push_back(PolyEdge{v2, v1, VECTOR(-1, 0, 0), -1, -1});
    p.faces.push_back(PolyFace{{0, 1}, VECTOR(0, 0, 1)});
    std::string out = solids::printed([&] { p.removeDuplicateVertices(); });
    EXPECT_EQ(out, "Eliminating duplicate vertex 1\n");
    EXPECT_EQ(p.edges[0].from, v1);
    EXPECT_EQ(p.edges[1].to, v1);
    // The two edges now join the same points the other way round: the first maps to the second.
    out = solids::printed([&] { p.removeDuplicateEdges(); });
    EXPECT_EQ(out, "Eliminating duplicate edge 1\n");
    EXPECT_EQ(p.faces[0].edgeIndices, (std::vector<int>{1, 1}));
    out = solids::printed([&] {
        p.removeUnusedEdges();
        p.removeUnusedVertices();
    });
    EXPECT_EQ(out, "Removing unused edge 0\nRemoving unused vertex 0\n");
    ASSERT_EQ(p.vertices.size(), 2u);
    EXPECT_TRUE(near(p.vertices[0].position, VECTOR(0.001f, 0, 0)));
    EXPECT_EQ(p.faces[0].edgeIndices, (std::vector<int>{0, 0}));
    EXPECT_TRUE(indicesValid(p));
}

TEST(PolyhedronCleanup, EdgeLyingOnALongerEdgeSplitsIt) {
    struct Case {
        const char* name;
        VECTOR innerFrom, innerTo;
        const char* output;         // the first lines printed
        std::vector<VECTOR> below;  // loop of the face that runs the long edge forwards
        std::vector<VECTOR> above;  // loop of the face that runs it backwards
    };
    const VECTOR o(0, 0, 0), b(2, 0, 0), down(1, -1, 0), up(1, 0, 1), half(0.5f, 0, 0), one(1, 0, 0);
    const Case cases[] = {
        {"inner edge in the middle",
         half,
         one,
         "Edge 5 is on Edge 0. Breaking up edge 0\n",
         {o, half, one, b, down},
         {b, one, half, o, up}},
        {"inner edge reversed",
         one,
         half,
         "Edge 5 is on Edge 0. Breaking up edge 0\n",
         {o, half, one, b, down},
         {b, one, half, o, up}},
        // The long edge keeps nothing before the inner one; its remains are cleaned up later.
        {"inner edge from the start",
         o,
         one,
         "Edge 5 is on Edge 0. Breaking up edge 0\nEdge 0 closed up\n",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyhedron p;
        p.addPolygon({o, b, down});                             // edges 0 (o -> b), 1, 2
        p.addPolygon({b, o, up});                               // edge 0 backwards, 3, 4
        p.addPolygon({c.innerFrom, c.innerTo, {0.75f, 1, 0}});  // the inner edge 5, 6, 7
        const int inner = p.findEdge(c.innerFrom, c.innerTo);
        ASSERT_EQ(inner, 5);

        std::string out = solids::printed([&] { p.splitOverlappingEdges(); });
        EXPECT_EQ(out.substr(0, std::string(c.output).size()), c.output);
        EXPECT_TRUE(indicesValid(p));
        if (c.below.empty()) {
            continue;
        }
        EXPECT_EQ(out, c.output);
        EXPECT_TRUE(loopIs(corners(p, 0), c.below));
        EXPECT_TRUE(loopIs(corners(p, 1), c.above));
        for (int f : {0, 1}) {
            const auto& loop = p.faces[f].edgeIndices;
            EXPECT_EQ(std::count(loop.begin(), loop.end(), inner), 1);
        }
    }
}

TEST(PolyhedronCleanup, ShortEdgesAreCombinedWithTheirNeighbour) {
    struct Case {
        const char* name;
        float length;
        const char* output;
        size_t loopAfter;
    };
    const Case cases[] = {
        {"0.008 is short", 0.008f, "Eliminating short edge 2\nShort edge! Combining edges 2 and 3\n", 3},
        {"0.011 is not", 0.011f, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polyhedron p;
        p.addPolygon({{0, 0, 0}, {0, 1, 0}, {2, 0.5f + c.length, 0}, {2, 0.5f, 0}});
        ASSERT_EQ(p.faces[0].edgeIndices.size(), 4u);
        std::string out = solids::printed([&] { p.removeShortEdges(); });
        EXPECT_EQ(out, c.output);
        EXPECT_EQ(p.faces[0].edgeIndices.size(), c.loopAfter);
        if (c.loopAfter == 3) {
            EXPECT_TRUE(loopIs(corners(p, 0), {{0, 0, 0}, {0, 1, 0}, {2, 0.5f + c.length, 0}}));
        }
        EXPECT_TRUE(indicesValid(p));
    }
}

TEST(PolyhedronCleanup, OrientLoopsWindsClockwiseAroundTheNormal) {
    const std::vector<VECTOR> clockwise = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const std::vector<VECTOR> counter(clockwise.rbegin(), clockwise.rend());
    for (bool reversedInput : {false, true}) {
        SCOPED_TRACE(reversedInput ? "counter-clockwise loop" : "clockwise loop");
        Polyhedron p;
        p.addPolygon(reversedInput ? counter : clockwise);
        p.faces[0].normal = VECTOR(0, 0, 1);
        const std::vector<int> before = p.faces[0].edgeIndices;
        p.orientLoops();
        std::vector<int> expected = before;
        if (reversedInput) {
            std::reverse(expected.begin(), expected.end());
        }
        EXPECT_EQ(p.faces[0].edgeIndices, expected);
        // Whatever way it came, the normal rule now gives +z.
        p.recomputeFaceNormals();
        EXPECT_TRUE(near(p.faces[0].normal, VECTOR(0, 0, 1)));
    }
}

TEST(PolyhedronCleanup, RecomputedEdgeDirectionsFollowTheFirstLoopEdge) {
    Polyhedron p;
    p.addPolygon({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    p.vertices[1].position = VECTOR(3, 0, 0);
    p.recomputeEdgeDirections();
    EXPECT_TRUE(near(p.edges[0].direction, VECTOR(1, 0, 0)));
    // Edges that are not first in a loop keep theirs.
    EXPECT_TRUE(near(p.edges[1].direction, normalise(VECTOR(1, -1, 0))));
}

TEST(PolyhedronCleanup, EndsWithValidIndicesOnAnySoup) {
    // Soups from a small lattice with near-weld jitter provoke every pass: welded and
    // near-welded corners, duplicates, collinear runs, T-junctions, short edges, double
    // sided and flat faces.
    std::mt19937 random(1234);
    const float jitters[] = {0.0f, 0.003f, 0.007f, 0.02f};
    for (int soup = 0; soup < 60; ++soup) {
        SCOPED_TRACE(soup);
        Mesh m;
        for (int i = 0; i < 30; ++i) {
            float j = jitters[random() % 4];
            m.points.emplace_back(static_cast<float>(random() % 3) + j, static_cast<float>(random() % 3),
                                  static_cast<float>(random() % 3) - j);
        }
        const int triangles = 1 + static_cast<int>(random() % 16);
        for (int t = 0; t < triangles; ++t) {
            m.triangles.push_back({static_cast<int>(random() % 30), static_cast<int>(random() % 30),
                                   static_cast<int>(random() % 30), nullptr});
        }
        Polyhedron p;
        std::vector<const Mesh*> meshes = {&m};
        solids::printed([&] { p.buildFromMeshes(meshes, true); });
        EXPECT_TRUE(indicesValid(p));
        // The dump and the drawing read every record.
        solids::printed([&] { p.debugKey('d'); });
    }
}
