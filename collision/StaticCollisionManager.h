// StaticCollisionManager: collisions between the moving objects and the one static object,
// the terrain, whose shape stays a non-convex triangle mesh indexed by an octree. Every
// moving object is paired with the terrain in every frame; the pair's static tester asks the
// octree for the terrain faces and edges near the object and reports the deepest vertex
// below a face as one contact per frame. Contacts are added while paused too.
#pragma once

#include <memory>
#include <span>

#include "collision/CollisionManager.h"
#include "collision/FlatOctree.h"
#include "collision/StaticColTester.h"
#include "collision/TerrainFaces.h"
#include "geometry/OctreeNavigator.h"

class OctreeNode;

class StaticCollisionManager final : public CollisionManager {
  public:
    /// Terrain edges whose two faces' normals differ by more than this angle are tested
    /// against the moving shapes; flatter edges never are (rad).
    static constexpr float kEdgeAngle = 0.5f;
    /// Corners of a moving shape's face that the shared scratch holds without growing: the
    /// most loop edges a face of a moving shape has (corners).
    static constexpr int kShapeCornerReserve = 64;

    explicit StaticCollisionManager(CollisionPools& pools);
    ~StaticCollisionManager();

    /// Registers the terrain and builds the octree over its faces and its sharp or open
    /// edges, within the terrain's world box, and gives its shape its pose, which it keeps:
    /// the terrain must not move afterwards.
    void setStaticObject(WorldObject* object);
    /// Restarts the vertex-test count and touches the pair of the terrain with every moving
    /// object (whose box the moving manager's broad phase has refreshed this frame). Objects
    /// without a shape, and a terrain without one, take part in no pair.
    void broadPhase(std::span<WorldObject* const> objects);
    /// Octree display navigation: keys 1 to 8 select a child of the shown node, backquote
    /// its parent (and hides the display at the root).
    void octreeKey(int ch);

    void drawAll(DebugDraw* renderer) override;
    /// Attaches a static tester from the pool, starting its queries at the root; false when
    /// the pool is exhausted.
    bool onNewPair(CollisionPair& pair, WorldObject* objectA, WorldObject* objectB) override;
    void updatePair(CollisionPair& pair, World& world, float dt, bool paused) override;

    WorldObject* staticObject = nullptr;     // the terrain, null until setStaticObject
    int vertexTests = 0;                     // vertex tests since the last broadPhase
    std::unique_ptr<OctreeNode> octreeRoot;  // created empty, built by setStaticObject
    OctreeNavigator navigator;               // shown node and display flag of the octree view
    TerrainFaces terrainFaces;               // the terrain's faces in the world, for every tester
    FlatOctree flatOctree;                   // the octree over flat arrays, for every tester's query
    StaticScratch scratch;                   // the lists and buffers every tester fills
};
