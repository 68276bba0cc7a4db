// Convex solids through the whole build of a moving body (clean-up, support table, shrink):
// each comes out a valid closed convex polyhedron, and the shrink takes the skin off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ConvexCheck.h"
#include "TestSolids.h"
#include "TestUtil.h"
#include "core/Settings.h"
#include "geometry/Polyhedron.h"

namespace {

struct Solid {
    const char* name;
    Mesh mesh;
    size_t faces;  // polygonal faces of the clean solid (0: not checked)
};

std::vector<Solid> solidsToCheck() {
    std::vector<Solid> all;
    all.push_back({"cube", solids::cube(1.0f), 6});
    all.push_back({"16-segment cylinder", solids::cylinder(16, 0.7f, 0.4f), 18});
    // Its quads are planar only up to rounding, so merging them is not required.
    all.push_back({"12 x 8 UV sphere", solids::uvSphere(12, 8, 1.0f), 0});
    all.push_back({"wedge", solids::wedge(), 5});
    return all;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace

TEST(ConvexSolids, CleanUpAloneGivesTheConvexPolyhedron) {
    for (const Solid& s : solidsToCheck()) {
        SCOPED_TRACE(s.name);
        Polyhedron p;
        solids::addTriangles(p, s.mesh);
        solids::printed([&] { p.cleanUp(); });
        p.rebuildAdjacency();
        EXPECT_TRUE(isClosedConvex(p, 1e-4f));
        if (s.faces != 0) {
            EXPECT_EQ(p.faces.size(), s.faces);
        }
    }
}

TEST(ConvexSolids, BuildOfAMovingBodyGivesAShrunkConvexPolyhedron) {
    for (const Solid& s : solidsToCheck()) {
        SCOPED_TRACE(s.name);
        Polyhedron before;
        solids::addTriangles(before, s.mesh);
        solids::printed([&] { before.cleanUp(); });

        Polyhedron p;
        std::vector<const Mesh*> meshes = {&s.mesh};
        std::string out = solids::printed([&] { p.buildFromMeshes(meshes, true); });
        EXPECT_TRUE(isClosedConvex(p));
        if (s.faces != 0) {
            EXPECT_EQ(p.faces.size(), s.faces);
        }
        // The output ends with the dump of the shrunk shape.
        EXPECT_EQ(countOf(out, "\nVertices:\n"), 1u);
        EXPECT_NE(out.find("\nFaces:\n"), std::string::npos);

        // Every vertex is the skin behind every plane of the clean solid, and not much more
        // than that behind the nearest one.
        before.rebuildAdjacency();
        for (const PolyVertex& v : p.vertices) {
            float nearest = 1e9f;
            for (const PolyFace& f : before.faces) {
                const VECTOR& q = before.vertices[before.edges[f.edgeIndices[0]].from].position;
                float depth = dot(f.normal, q - v.position);
                EXPECT_GT(depth, kCollisionSkin - 0.002f);
                nearest = std::min(nearest, depth);
            }
            EXPECT_LT(nearest, kCollisionSkin + 0.01f);
        }
    }
}

TEST(ConvexSolids, CubeShrinksToAboutPointEightFive) {
    Mesh m = solids::cube(1.0f);
    Polyhedron p;
    std::vector<const Mesh*> meshes = {&m};
    std::string out = solids::printed([&] { p.buildFromMeshes(meshes, true); });
    ASSERT_EQ(p.vertices.size(), 8u);
    EXPECT_EQ(p.edges.size(), 12u);
    ASSERT_EQ(p.faces.size(), 6u);
    for (const PolyFace& f : p.faces) {
        EXPECT_EQ(f.edgeIndices.size(), 4u);
    }
    for (const PolyVertex& v : p.vertices) {
        for (float c : {v.position.x, v.position.y, v.position.z}) {
            // At 0.85 from the centre, at most one step of 0.001 further in.
            EXPECT_LE(std::fabs(c), 0.85f + 1e-4f);
            EXPECT_GE(std::fabs(c), 0.849f - 1e-4f);
        }
    }
    // Both the clean-up before the shrink and the one after it merge the six sides.
    EXPECT_EQ(countOf(out, "Combined face"), 12u);
    EXPECT_EQ(countOf(out, "Removing unused edge"), 12u);
    // The support table describes the cube before the shrink.
    VECTOR support;
    p.supportVertex(normalise(VECTOR(1, 1, 1)), support);
    EXPECT_TRUE(near(support, VECTOR(1, 1, 1)));
    EXPECT_NEAR(p.surfaceRadius(VECTOR(0, 0, -1)), 1.0f, 0.02f);
}
