#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CollisionScene.h"
#include "collision/FlatOctree.h"
#include "collision/StaticCollisionManager.h"
#include "geometry/OctreeNode.h"

namespace {

/// A 16 x 16 m grid of 1 m cells with hills and a fold, so that faces tilt and sharp edges
/// are listed too.
void hills(Polyhedron& s) {
    const auto height = [](float x, float y) {
        return 1.5f * std::sin(0.4f * x) * std::cos(0.3f * y) + (x > 2.0f ? 0.8f * (x - 2.0f) : 0.0f);
    };
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            const float x = -8.0f + static_cast<float>(i);
            const float y = -8.0f + static_cast<float>(j);
            const VECTOR v00(x, y, height(x, y));
            const VECTOR v10(x + 1, y, height(x + 1, y));
            const VECTOR v11(x + 1, y + 1, height(x + 1, y + 1));
            const VECTOR v01(x, y + 1, height(x, y + 1));
            scene::addUpTriangle(s, v00, v10, v11);
            scene::addUpTriangle(s, v00, v11, v01);
        }
    }
    s.rebuildAdjacency();
}

void collectNodes(const OctreeNode& n, std::vector<const OctreeNode*>& out) {
    out.push_back(&n);
    for (const auto& child : n.children) {
        if (child) {
            collectNodes(*child, out);
        }
    }
}

/// The entries of list in order, each where first listed.
std::vector<int> firstListings(const std::vector<int>& list) {
    std::vector<int> out;
    for (int i : list) {
        if (std::find(out.begin(), out.end(), i) == out.end()) {
            out.push_back(i);
        }
    }
    return out;
}

}  // namespace

// The flat copy must list what the walk lists, faces and edges, each once where the walk first
// lists it, from every start node and for boxes of every kind: small and large, on cell boundaries,
// partly and wholly outside the terrain, inverted and empty.
TEST(FlatOctree, ListsWhatTheWalkListsInTheSameOrder) {
    CollisionPools pools(64, 4, 128, 8, 4);
    scene::Scene s(pools);
    const WorldObject& terrain = s.addTerrain(VECTOR(-8, -8, -3), VECTOR(8, 8, 5), hills);
    const StaticCollisionManager& manager = s.physics->staticManager;
    const OctreeNode& root = *manager.octreeRoot;
    FlatOctree flat;
    flat.build(root, terrain.shape);
    ASSERT_TRUE(flat.built());

    struct Case {
        const char* name;
        VECTOR min, max;
    };
    const Case cases[] = {
        {"resting box", VECTOR(-1.2f, -0.7f, -0.5f), VECTOR(0.9f, 1.3f, 2.0f)},
        {"on cell boundaries", VECTOR(0, 0, -3), VECTOR(2, 2, 5)},
        {"thin slab", VECTOR(-8, -0.01f, -3), VECTOR(8, 0.01f, 5)},
        {"whole terrain", VECTOR(-9, -9, -4), VECTOR(9, 9, 6)},
        {"over the edge", VECTOR(6.5f, 6.5f, -1), VECTOR(9.5f, 9.5f, 4)},
        {"above everything", VECTOR(-1, -1, 20), VECTOR(1, 1, 22)},
        {"outside", VECTOR(30, 30, 0), VECTOR(32, 32, 2)},
        {"inverted", VECTOR(1, 1, 2), VECTOR(-1, -1, -2)},
        {"a point", VECTOR(0.5f, 0.5f, 0), VECTOR(0.5f, 0.5f, 0)},
    };
    std::vector<const OctreeNode*> starts;
    collectNodes(root, starts);
    ASSERT_GT(starts.size(), 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int listed = 0;
        for (const OctreeNode* start : starts) {
            std::vector<int> walkFaces, walkEdges, flatFaces, flatEdges;
            start->query(c.min, c.max, walkFaces, walkEdges, terrain.shape);
            flat.query(start, c.min, c.max, flatFaces, flatEdges);
            ASSERT_EQ(flatFaces, firstListings(walkFaces));
            ASSERT_EQ(flatEdges, firstListings(walkEdges));
            listed += static_cast<int>(walkFaces.size());
        }
        if (c.name == std::string("resting box")) {
            EXPECT_GT(listed, 0);
        }
    }
}

// A tree it cannot copy (a node filled by hand, without its boxes) is walked instead.
TEST(FlatOctree, TreeWithoutBoxesIsWalked) {
    Polyhedron shape;
    hills(shape);
    OctreeNode root;
    root.boxMin = VECTOR(-8, -8, -3);
    root.boxMax = VECTOR(8, 8, 5);
    for (int f = 0; f < static_cast<int>(shape.faces.size()); f += 7) {
        root.faceIndices.push_back(f);
    }
    FlatOctree flat;
    flat.build(root, shape);
    EXPECT_FALSE(flat.built());
    std::vector<int> walkFaces, walkEdges, flatFaces, flatEdges;
    root.query(VECTOR(-2, -2, -3), VECTOR(2, 2, 5), walkFaces, walkEdges, shape);
    flat.query(&root, VECTOR(-2, -2, -3), VECTOR(2, 2, 5), flatFaces, flatEdges);
    EXPECT_FALSE(walkFaces.empty());
    EXPECT_EQ(flatFaces, firstListings(walkFaces));
}
