#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "CollisionScene.h"
#include "TestUtil.h"
#include "collision/CollisionPair.h"
#include "collision/StaticColTester.h"
#include "collision/StaticCollisionManager.h"
#include "geometry/OctreeNode.h"

namespace {

using BuildTerrain = std::function<void(Polyhedron&)>;

/// A large triangle around the origin in the plane z = 0, normal up.
void bigTriangle(Polyhedron& s) {
    scene::addUpTriangle(s, VECTOR(-50, -50, 0), VECTOR(50, -50, 0), VECTOR(0, 60, 0));
    s.rebuildAdjacency();
}

/// A small triangle beside the origin: under the box's box, beside every box vertex.
void besideTriangle(Polyhedron& s) {
    scene::addUpTriangle(s, VECTOR(1.05f, -0.5f, 0), VECTOR(2, -0.5f, 0), VECTOR(1.05f, 0.5f, 0));
    s.rebuildAdjacency();
}

/// A roof with its ridge along x at z = 0 and slopes falling 2 per unit of y.
void roof(Polyhedron& s) {
    VECTOR r0(-3, 0, 0);
    VECTOR r1(3, 0, 0);
    for (float side : {-1.0f, 1.0f}) {
        VECTOR e0(-3, side, -2);
        VECTOR e1(3, side, -2);
        scene::addUpTriangle(s, r0, r1, e1);
        scene::addUpTriangle(s, r0, e1, e0);
    }
    s.rebuildAdjacency();
}

/// Two triangles sharing the edge (0,0,0)-(1,0,0): one flat, one folded down by angle.
void fold(Polyhedron& s, float angle) {
    VECTOR a(0, 0, 0);
    VECTOR b(1, 0, 0);
    scene::addUpTriangle(s, a, b, VECTOR(0, 1, 0));
    scene::addUpTriangle(s, a, b, VECTOR(0, -std::cos(angle), -std::sin(angle)));
    s.rebuildAdjacency();
}

/// A terrain and one box; frames run both broad phases as the world step does.
struct StaticFixture {
    StaticFixture(const BuildTerrain& build, const VECTOR& boxCentre)
        : pools(64, 4, 128, 8, 4), s(pools) {
        terrain = &s.addTerrain(VECTOR(-50, -50, -3), VECTOR(50, 60, 0), build);
        box = &s.addBox(boxCentre);
    }
    StaticCollisionManager& manager() { return s.physics->staticManager; }
    StaticColTester& tester() {
        s.physics->movingManager.broadPhase(s.physics->objects);
        manager().broadPhase(s.physics->objects);
        manager().prunePairs();
        EXPECT_NE(manager().pairs, nullptr);
        return *manager().pairs->staticTester;
    }
    /// One test at the committed poses; counts the vertex tests.
    bool test(int& vertexTests, VECTOR& pA, VECTOR& nA, VECTOR& pB, VECTOR& nB) {
        StaticColTester& t = tester();
        terrain->shape.pose = TRANSFORM();
        box->shape.pose = box->body->transform;
        return t.test(box->aabbMin, box->aabbMax, vertexTests, pA, nA, pB, nB);
    }
    CollisionPools pools;
    scene::Scene s;
    WorldObject* terrain;
    WorldObject* box;
};

TEST(StaticColTester, DeepestVertexBelowAFaceGivesTheContact) {
    StaticFixture f(bigTriangle, VECTOR(0.2f, 0.1f, scene::kBoxHalf - 0.05f));
    int tests = 0;
    VECTOR pA, nA, pB, nB;
    ASSERT_TRUE(f.test(tests, pA, nA, pB, nB));
    EXPECT_EQ(tests, 1);
    EXPECT_NEAR(pB.z, -0.05f, 1e-5f);
    EXPECT_NEAR(std::fabs(pB.x - 0.2f), scene::kBoxHalf, 1e-5f);  // a corner of the unshrunk box
    EXPECT_TRUE(near(pA, VECTOR(pB.x, pB.y, 0.0f), 1e-5f));
    EXPECT_TRUE(near(nA, VECTOR(0, 0, 1)));  // the terrain's outward normal, towards the box
    EXPECT_TRUE(near(nB, VECTOR(0, 0, -1)));
}

TEST(StaticColTester, VertexTestCountsAndNoContactCases) {
    struct Case {
        const char* name;
        BuildTerrain build;
        VECTOR centre;
        bool everyVertex;  // each face's deepest vertex lies below its plane but beside it
        bool edgeCuts;     // a terrain edge passes through the inner shape
    };
    const int vertices = static_cast<int>(scene::boxShape().vertices.size());
    const Case cases[] = {
        {"support vertex above every face: one test per face", [](Polyhedron& s) { scene::buildGrid(s, 4); },
         VECTOR(0.3f, 0.2f, scene::kBoxHalf + 0.1f), false, false},
        {"deepest vertex below the plane but beside the face: every vertex tested", besideTriangle,
         VECTOR(0, 0, scene::kBoxHalf - 0.05f), true, false},
        // Each slope's deepest vertex is below the slope's extended plane, on the other side.
        {"a terrain edge cutting a face of the box without a vertex below: no contact", roof,
         VECTOR(0, 0, scene::kBoxHalf - 0.2f), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StaticFixture f(c.build, c.centre);
        int tests = 0;
        VECTOR pA, nA, pB, nB;
        EXPECT_FALSE(f.test(tests, pA, nA, pB, nB));
        StaticColTester& t = *f.manager().pairs->staticTester;
        ASSERT_FALSE(t.faceList.empty());
        EXPECT_EQ(tests, static_cast<int>(t.faceList.size()) * (1 + (c.everyVertex ? vertices : 0)));
        EXPECT_TRUE(near(pA, VECTOR()));  // outputs untouched
        if (c.edgeCuts) {
            int ridge = f.terrain->shape.findEdge(VECTOR(-3, 0, 0), VECTOR(3, 0, 0));
            EXPECT_NE(std::find(t.edgeList.begin(), t.edgeList.end(), ridge), t.edgeList.end());
        }
    }
}

TEST(StaticCollisionManager, EdgeCandidatesAreOpenOrSharperThanHalfARadian) {
    struct Case {
        const char* name;
        float angle;  // between the two faces' normals (rad)
        bool sharedEdgeTested;
    };
    const Case cases[] = {
        {"coplanar triangles", 0.0f, false},
        {"folded 0.4 rad", 0.4f, false},
        {"folded 0.6 rad", 0.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StaticFixture f([&](Polyhedron& s) { fold(s, c.angle); }, VECTOR(0, 0, 10));
        const OctreeNode& root = *f.manager().octreeRoot;
        std::set<int> edges(root.edgeIndices.begin(), root.edgeIndices.end());
        const Polyhedron& shape = f.terrain->shape;
        int shared = shape.findEdge(VECTOR(0, 0, 0), VECTOR(1, 0, 0));
        ASSERT_GE(shared, 0);
        EXPECT_EQ(edges.count(shared) == 1, c.sharedEdgeTested);
        EXPECT_EQ(edges.size(), c.sharedEdgeTested ? 5u : 4u);  // the four open edges always
        EXPECT_EQ(root.faceIndices.size(), 2u);
    }
}

TEST(StaticCollisionManager, VertexTestCounterRestartsEveryFrame) {
    CollisionPools pools(64, 4, 128, 8, 4);
    scene::Scene s(pools);
    s.addGrid();
    s.addBox(VECTOR(0.3f, 0.2f, scene::kBoxHalf + 0.1f));  // near the ground, not on it
    s.run(1, true);
    const int perFrame = s.physics->staticManager.vertexTests;
    EXPECT_GT(perFrame, 0);
    s.run(1, true);
    EXPECT_EQ(s.physics->staticManager.vertexTests, perFrame);
    s.physics->staticManager.broadPhase(s.physics->objects);
    EXPECT_EQ(s.physics->staticManager.vertexTests, 0);
}

TEST(StaticCollisionManager, OctreeKeysNavigateTheDisplay) {
    CollisionPools pools(4, 4, 8, 4, 4);
    scene::Scene s(pools);
    s.addGrid();
    StaticCollisionManager& m = s.physics->staticManager;
    OctreeNode* root = m.octreeRoot.get();
    int child = 0;
    while (child < OctreeNode::kChildCount && root->children[child] == nullptr) {
        ++child;
    }
    ASSERT_LT(child, OctreeNode::kChildCount);
    EXPECT_FALSE(m.navigator.shown);
    m.octreeKey('1' + child);
    EXPECT_EQ(m.navigator.selected, root->children[child].get());
    EXPECT_TRUE(m.navigator.shown);
    m.octreeKey('`');
    EXPECT_EQ(m.navigator.selected, root);
    EXPECT_TRUE(m.navigator.shown);
    m.octreeKey('`');
    EXPECT_FALSE(m.navigator.shown);
}

}  // namespace
