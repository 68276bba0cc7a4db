#include "collision/PolyhedronCollisionManager.h"

#include <algorithm>

#include "collision/CollisionPair.h"
#include "collision/CollisionPools.h"
#include "collision/ConvexPolyhedronColTester.h"
#include "core/DebugDraw.h"
#include "core/RigidBody.h"
#include "core/Settings.h"
#include "geometry/WorldObject.h"

void PolyhedronCollisionManager::broadPhase(std::span<WorldObject* const> objects) {
    // Every test of this step, moving and static, takes the shapes at the predicted poses.
    for (WorldObject* o : objects) {
        o->updateBounds();
        o->shape.setPose(o->predictedPose());
        o->inPair = false;
    }
    sweep.collect(objects);
    sweep.reportPairs([this](WorldObject* a, WorldObject* b) { touchPair(a, b); });
}

bool PolyhedronCollisionManager::onNewPair(CollisionPair& pair, WorldObject* objectA, WorldObject* objectB) {
    ConvexPolyhedronColTester* tester = pools.convexTesters.acquire();
    if (tester == nullptr) {
        return false;
    }
    pair.convexTester = tester;
    tester->setPolyhedra(&objectA->shape, &objectB->shape);
    return true;
}

void PolyhedronCollisionManager::updatePair(CollisionPair& pair, World& world, float dt, bool paused) {
    ConvexPolyhedronColTester* tester = pair.convexTester;
    ConvexPolyhedronColTester::Result r = tester->findClosestFeatures(kMaxSearchSteps);
    if (r == ConvexPolyhedronColTester::Penetrating) {
        resolvePenetration(pair, dt, paused);
        // The bodies' predicted poses moved: the later tests of this step take them there.
        for (WorldObject* o : {pair.objectA, pair.objectB}) {
            o->shape.setPose(o->predictedPose());
        }
        return;
    }
    // A search cut short by the step limit holds features that are not yet the closest, and
    // their points say nothing about the distance: a vertex beside a face measures only its
    // height over the face's plane, which can be far below the gap between the shapes. The
    // pair waits for its search to end in a later frame.
    if (r == ConvexPolyhedronColTester::Continue) {
        return;
    }

    VECTOR pointA;
    VECTOR normalA;
    VECTOR pointB;
    VECTOR normalB;
    tester->closestPoints(pointA, normalA, pointB, normalB);
    // A search stopped on a face against an edge has no closest points (the normals stay
    // zero), and neither have coincident points: such a contact could push nowhere.
    if (lengthSq(normalA) == 0.0f) {
        return;
    }
    if (length(pointA - pointB) > kContactDistance) {
        if (!paused) {
            pair.penetrated = false;
        }
        return;
    }

    // Onto the skin surfaces: normalA points from A towards B, normalB the other way.
    pointA += kCollisionSkin * normalA;
    pointB += kCollisionSkin * normalB;
    if (paused) {
        return;
    }
    addContact(world, pair, pointA, normalA, pointB, normalB);
    pair.updateFrictionShares();
}

void PolyhedronCollisionManager::resolvePenetration(CollisionPair& pair, float dt, bool paused) {
    RigidBody* bodyA = pair.objectA->body;
    RigidBody* bodyB = pair.objectB->body;
    for (RigidBody* body : {bodyA, bodyB}) {
        body->newTransform = body->transform;
        body->scaleNewVelocities(kPenetrationDamping);
    }

    if (pair.penetrated) {
        // Still penetrating since the last test: the slower body is pushed out along the line
        // of centres by the distance the faster one covers in this step.
        VECTOR linear;
        VECTOR angular;
        bodyA->getNewVelocities(linear, angular);
        float sA = std::max(length(linear), kMinPushSpeed);
        bodyB->getNewVelocities(linear, angular);
        float sB = std::max(length(linear), kMinPushSpeed);
        if (paused) {
            return;
        }
        VECTOR& posA = bodyA->newTransform.position;
        VECTOR& posB = bodyB->newTransform.position;
        if (sA < sB) {
            posA += (sB * dt) * normalise(posA - posB);
        } else {
            posB += (sA * dt) * normalise(posB - posA);
        }
    } else if (paused) {
        return;
    }
    pair.penetrated = true;
}

void PolyhedronCollisionManager::drawPair(CollisionPair& pair, DebugDraw* renderer) {
    ConvexPolyhedronColTester* tester = pair.convexTester;
    if (renderer == nullptr || tester == nullptr) {
        return;
    }
    renderer->applyTransform(TRANSFORM());
    renderer->plainColorMode();
    if (tester->sideA.type == FeatureType::Edge && tester->sideB.type == FeatureType::Edge) {
        renderer->setColor(1.0f, 0.0f, 0.0f);
        renderer->drawArrow(tester->sideA.feature.witness,
                            tester->sideB.feature.witness - tester->sideA.feature.witness);
    }
    // A search builds only the regions its cases read: both are brought up to the current
    // features before they are shown.
    tester->sideA.buildRegion();
    tester->sideB.buildRegion();
    renderer->setColor(1.0f, 1.0f, 0.0f);
    ConvexPolyhedronColTester::drawRegion(renderer, tester->sideA.region, -1);
    renderer->setColor(0.0f, 1.0f, 1.0f);
    ConvexPolyhedronColTester::drawRegion(renderer, tester->sideB.region, -1);
}
