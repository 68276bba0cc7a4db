#include "collision/StaticCollisionManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "collision/CollisionPair.h"
#include "collision/CollisionPools.h"
#include "collision/StaticColTester.h"
#include "core/DebugDraw.h"
#include "core/RigidBody.h"
#include "geometry/OctreeNode.h"
#include "geometry/WorldObject.h"

StaticCollisionManager::StaticCollisionManager(CollisionPools& pools)
    : CollisionManager(pools), octreeRoot(std::make_unique<OctreeNode>()) {
    navigator.reset(octreeRoot.get());
}

StaticCollisionManager::~StaticCollisionManager() = default;

void StaticCollisionManager::setStaticObject(WorldObject* object) {
    staticObject = object;
    const Polyhedron& shape = object->shape;

    std::vector<int> faces(shape.faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        faces[f] = static_cast<int>(f);
    }

    // An edge between nearly coplanar faces finds nothing that its faces do not; only open
    // and sharp edges are tested.
    std::vector<int> edges;
    for (size_t e = 0; e < shape.edges.size(); ++e) {
        const PolyEdge& edge = shape.edges[e];
        if (edge.forwardFace < 0 || edge.backwardFace < 0) {
            edges.push_back(static_cast<int>(e));
            continue;
        }
        // Clamped so that rounding beyond +-1 cannot turn the angle into NaN.
        double c = dot(shape.faces[edge.forwardFace].normal, shape.faces[edge.backwardFace].normal);
        if (std::acos(std::clamp(c, -1.0, 1.0)) > kEdgeAngle) {
            edges.push_back(static_cast<int>(e));
        }
    }

    // A fresh tree, so that a second registration leaves nothing of the first; no tester may
    // keep a node of the old one. The terrain stays where it is now for good.
    object->updateBounds();
    object->shape.setPose(object->predictedPose());
    octreeRoot = std::make_unique<OctreeNode>();
    octreeRoot->build(faces, edges, shape, object->aabbMin, object->aabbMax, 0);
    terrainFaces.build(shape, shape.pose());
    flatOctree.build(*octreeRoot, shape);
    navigator.reset(octreeRoot.get());

    // A query lists each leaf's entries at most once before it drops the repeats, and a
    // terrain face has no more corners than its loop has edges: with these capacities no test
    // grows the shared lists.
    size_t longestLoop = 0;
    for (const PolyFace& face : shape.faces) {
        longestLoop = std::max(longestLoop, face.edgeIndices.size());
    }
    scratch.faces.reserve(static_cast<size_t>(octreeRoot->subtreeFaceCount()));
    scratch.edges.reserve(static_cast<size_t>(octreeRoot->subtreeEdgeCount()));
    scratch.faceCorners.reserve(longestLoop);
    scratch.shapeCorners.reserve(kShapeCornerReserve);
    for (CollisionPair* pair = pairs; pair != nullptr; pair = pair->nextInManager) {
        if (pair->staticTester != nullptr) {
            pair->staticTester->node = octreeRoot.get();
        }
    }
}

void StaticCollisionManager::broadPhase(std::span<WorldObject* const> objects) {
    vertexTests = 0;
    if (staticObject == nullptr || staticObject->shape.empty()) {
        return;
    }
    for (WorldObject* o : objects) {
        if (!o->shape.empty()) {
            touchPair(staticObject, o);
        }
    }
}

void StaticCollisionManager::octreeKey(int ch) {
    navigator.key(ch);
}

bool StaticCollisionManager::onNewPair(CollisionPair& pair, WorldObject* objectA, WorldObject* objectB) {
    StaticColTester* tester = pools.staticTesters.acquire();
    if (tester == nullptr) {
        return false;
    }
    pair.staticTester = tester;
    tester->setShapes(&objectA->shape, &objectB->shape);
    tester->node = octreeRoot.get();
    tester->terrainFaces = &terrainFaces;
    tester->flatOctree = &flatOctree;
    tester->scratch = &scratch;
    return true;
}

void StaticCollisionManager::updatePair(CollisionPair& pair, World& world, float dt, bool paused) {
    // The terrain never moves, so a still-penetrating pair needs no push-out here.
    (void)dt;
    (void)paused;

    VECTOR pointA;
    VECTOR normalA;
    VECTOR pointB;
    VECTOR normalB;
    const WorldObject* moving = pair.objectB;
    if (pair.staticTester->test(moving->aabbMin, moving->aabbMax, vertexTests, pointA, normalA, pointB,
                                normalB)) {
        addContact(world, pair, pointA, normalA, pointB, normalB);
        pair.updateFrictionShares();
    }
}

void StaticCollisionManager::drawAll(DebugDraw* renderer) {
    if (renderer == nullptr || staticObject == nullptr) {
        return;
    }
    renderer->applyTransform(TRANSFORM());
    navigator.draw(renderer, octreeRoot.get(), staticObject->shape);
}
