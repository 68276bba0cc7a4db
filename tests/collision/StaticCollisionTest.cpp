#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "CollisionScene.h"
#include "TestUtil.h"
#include "collision/CollisionPair.h"
#include "collision/StaticColTester.h"
#include "collision/StaticCollisionManager.h"
#include "core/Console.h"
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
    StaticFixture(const BuildTerrain& build, const VECTOR& boxCentre) : pools(64, 4, 128, 8, 4), s(pools) {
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
        box->shape.setPose(box->body->transform);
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

/// Rolling ground: 2 x 2 m cells over [-8, 8] in x and y, two triangles each, heights on a
/// wave, so that the faces lean many ways and the octree lists many of them in several leaves.
void rollingGround(Polyhedron& s) {
    auto corner = [](int i, int j) {
        const float x = -8.0f + 2.0f * static_cast<float>(i);
        const float y = -8.0f + 2.0f * static_cast<float>(j);
        return VECTOR(x, y, 0.6f * std::sin(0.9f * x) * std::cos(0.7f * y));
    };
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            scene::addUpTriangle(s, corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
            scene::addUpTriangle(s, corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
        }
    }
    s.rebuildAdjacency();
}

// The octree lists a face once for each leaf that holds it; a test takes each face once. The
// reference is a tester that walks the tree, without the terrain table and the shared buffers,
// and so tests every listing of every face: along a path of poses that slides, turns and sinks
// a box over rolling ground, both must find the same contacts, the first from fewer tests.
TEST(StaticColTester, EachFaceOnceFindsWhatEveryListingFinds) {
    constexpr int kPoses = 120;
    StaticFixture f(rollingGround, VECTOR(-5.0f, -4.0f, 2.0f));
    StaticColTester& cached = f.tester();
    StaticColTester fresh;
    fresh.setShapes(cached.staticShape, cached.movingShape);
    int posesWithRepeats = 0;
    int posesWithFewerTests = 0;
    int posesWithContacts = 0;
    int posesWithEveryVertex = 0;
    for (int k = 0; k < kPoses; ++k) {
        SCOPED_TRACE(k);
        const float s = static_cast<float>(k) / static_cast<float>(kPoses);
        TRANSFORM pose;
        pose.position = VECTOR(-5.0f + 10.0f * s, -4.0f + 7.0f * s, 1.6f - 1.2f * s);
        const VECTOR axis = normalise(VECTOR(0.3f, 0.2f, 1.0f));
        const float half = 1.25f * s;  // half the turn about axis (rad)
        pose.orientation =
            QUAT(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half));
        f.box->body->setTransform(pose);
        f.box->body->newTransform = pose;
        f.box->updateBounds();
        f.box->shape.setPose(pose);
        fresh.node = cached.node;  // both queries start from the same cell: the same face list

        int cachedTests = 0;
        int freshTests = 0;
        VECTOR cA, cnA, cB, cnB;
        VECTOR rA, rnA, rB, rnB;
        const bool cachedFound = cached.test(f.box->aabbMin, f.box->aabbMax, cachedTests, cA, cnA, cB, cnB);
        const bool freshFound = fresh.test(f.box->aabbMin, f.box->aabbMax, freshTests, rA, rnA, rB, rnB);
        std::vector<int> firstListings;
        for (int face : fresh.faceList) {
            if (std::find(firstListings.begin(), firstListings.end(), face) == firstListings.end()) {
                firstListings.push_back(face);
            }
        }
        ASSERT_TRUE(std::equal(cached.faceList.begin(), cached.faceList.end(), firstListings.begin(),
                               firstListings.end()));
        EXPECT_LE(cachedTests, freshTests);
        ASSERT_EQ(cachedFound, freshFound);
        if (cachedFound) {
            EXPECT_TRUE(near(cA, rA, 1e-6f));
            EXPECT_TRUE(near(cnA, rnA, 1e-6f));
            EXPECT_TRUE(near(cB, rB, 1e-6f));
            EXPECT_TRUE(near(cnB, rnB, 1e-6f));
        }

        posesWithRepeats += firstListings.size() < fresh.faceList.size() ? 1 : 0;
        posesWithFewerTests += cachedTests < freshTests ? 1 : 0;
        posesWithContacts += cachedFound ? 1 : 0;
        posesWithEveryVertex += cachedTests > static_cast<int>(cached.faceList.size()) ? 1 : 0;
    }
    // The path exercised what it is for: faces listed twice, the every-vertex pass, contacts.
    EXPECT_GT(posesWithRepeats, kPoses / 4);
    EXPECT_GT(posesWithFewerTests, 0);
    EXPECT_GT(posesWithEveryVertex, 0);
    EXPECT_GT(posesWithContacts, kPoses / 4);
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
    // Each move says on the console which node is shown, or that the child is missing.
    std::FILE* said = std::tmpfile();
    ASSERT_NE(said, nullptr);
    ConsoleSink kept = console();
    console().stream = said;
    EXPECT_FALSE(m.navigator.shown);
    m.octreeKey('1' + child);
    EXPECT_EQ(m.navigator.selected, root->children[child].get());
    EXPECT_TRUE(m.navigator.shown);
    const std::string childPath = "depth 1, child path " + std::to_string(child + 1);
    EXPECT_EQ(m.navigator.describe(), childPath);
    // A leaf below has no children: asking for one keeps the node and says so.
    OctreeNode* leaf = root->children[child].get();
    while (true) {
        int k = 0;
        while (k < OctreeNode::kChildCount && leaf->children[k] == nullptr) {
            ++k;
        }
        if (k == OctreeNode::kChildCount) {
            break;
        }
        m.octreeKey('1' + k);
        leaf = leaf->children[k].get();
    }
    EXPECT_EQ(m.navigator.selected, leaf);
    m.octreeKey('1');
    EXPECT_EQ(m.navigator.selected, leaf);
    while (m.navigator.selected != root) {
        m.octreeKey('`');
    }
    EXPECT_TRUE(m.navigator.shown);
    EXPECT_EQ(m.navigator.describe(), "the root");
    m.octreeKey('`');
    EXPECT_FALSE(m.navigator.shown);
    console() = kept;
    std::rewind(said);
    std::string text;
    for (int c = std::fgetc(said); c != EOF; c = std::fgetc(said)) {
        text += static_cast<char>(c);
    }
    std::fclose(said);
    EXPECT_NE(text.find("Octree: showing " + childPath + ": "), std::string::npos) << text;
    EXPECT_NE(text.find(" has no child 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Octree: hidden"), std::string::npos) << text;
}

}  // namespace
