// Model files of the user's kind through the whole shape build: the counts at each stage and
// the check for a closed convex polyhedron, which names the fault and its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ModelFiles.h"
#include "QuietStdout.h"
#include "geometry/Model.h"
#include "geometry/ModelLoader.h"
#include "geometry/Polyhedron.h"
#include "geometry/ResourceRegistry.h"
#include "geometry/ShapeCheck.h"

namespace {

/// The scenes' load transform, which exchanges x and y (and so turns the file's
/// counter-clockwise triangles into the shape's clockwise loops).
constexpr float kExchangeXY[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Counts {
    int vertices, edges, faces;
};

void expectCounts(const ShapeCounts& got, const Counts& want, const char* stage) {
    SCOPED_TRACE(stage);
    EXPECT_EQ(got.vertices, want.vertices);
    EXPECT_EQ(got.edges, want.edges);
    EXPECT_EQ(got.faces, want.faces);
}

}  // namespace

TEST(ModelShape, EachFileBuildsWithItsCountsAndItsFault) {
    struct Case {
        const char* name;
        fixtures::TestMesh mesh;
        Counts welded;
        Counts cleaned;
        Counts shrunk;  // -1 vertices: whatever the shrink makes of a faulty shape
        ShapeFault fault;
    };
    const Case cases[] = {
        {"cube", modelfiles::cube(), {8, 18, 12}, {8, 12, 6}, {8, 12, 6}, ShapeFault::None},
        {"tetrahedron", modelfiles::tetrahedron(), {4, 6, 4}, {4, 6, 4}, {4, 6, 4}, ShapeFault::None},
        // The quads of the sphere's bands are planar: the clean-up merges their triangles.
        {"sphere of 200 triangles",
         modelfiles::sphere200(),
         {102, 300, 200},
         {102, 210, 110},
         {102, 210, 110},
         ShapeFault::None},
        {"L-shape", modelfiles::lShape(), {12, 30, 20}, {12, 18, 8}, {-1, 0, 0}, ShapeFault::BendsInwards},
        {"box without lid",
         modelfiles::openBox(),
         {8, 17, 10},
         {8, 12, 5},
         {8, 12, 5},
         ShapeFault::OpenEdges},
        {"two cubes 1 m apart",
         modelfiles::twoCubes(),
         {16, 36, 24},
         {16, 24, 12},
         {16, 24, 12},
         ShapeFault::Pieces},
        // The shrink moves every corner 0.15 m in, past the middle: the corners cross over.
        {"cube thinner than twice the skin",
         modelfiles::cube(0.1f),
         {8, 18, 12},
         {8, 12, 6},
         {8, 12, 6},
         ShapeFault::InsideOut},
    };
    fixtures::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("model.3ds");
        ASSERT_TRUE(modelfiles::write(path, c.mesh));
        Model model;
        std::copy(kExchangeXY, kExchangeXY + 16, model.loadMatrix);
        ResourceRegistry registry;
        std::string reason;
        ASSERT_TRUE(loadModel(model, path, registry, reason)) << reason;
        std::vector<const Mesh*> meshes;
        for (const auto& mesh : model.meshes) {
            meshes.push_back(mesh.get());
        }
        Polyhedron shape;
        BuildStages stages;
        {
            QuietStdout quiet;
            shape.buildFromMeshes(meshes, true, &stages);
        }
        expectCounts(stages.welded, c.welded, "welded");
        expectCounts(stages.cleaned, c.cleaned, "cleaned");
        if (c.shrunk.vertices >= 0) {
            expectCounts(stages.shrunk, c.shrunk, "shrunk");
        }
        expectCounts(shape.counts(), {stages.shrunk.vertices, stages.shrunk.edges, stages.shrunk.faces},
                     "built");

        ShapeCheck check = checkClosedConvex(shape);
        EXPECT_EQ(check.fault, c.fault) << check.text;
        EXPECT_EQ(check.edges.empty(), c.fault == ShapeFault::None || c.fault == ShapeFault::InsideOut ||
                                           c.fault == ShapeFault::Pieces);
        if (c.fault == ShapeFault::Pieces) {
            EXPECT_EQ(check.text, "2 separate pieces");
        }
        for (int e : check.edges) {
            ASSERT_GE(e, 0);
            ASSERT_LT(e, static_cast<int>(shape.edges.size()));
        }
        if (c.fault == ShapeFault::OpenEdges) {
            // The rim of the missing lid, each edge in one face only.
            EXPECT_EQ(check.edges.size(), 4u);
            for (int e : check.edges) {
                EXPECT_TRUE(shape.edges[e].forwardFace < 0 || shape.edges[e].backwardFace < 0);
            }
        }
        if (!check.edges.empty()) {
            EXPECT_NE(check.text.find("edge " + std::to_string(check.edges.front())), std::string::npos)
                << check.text;
        }
    }
}
