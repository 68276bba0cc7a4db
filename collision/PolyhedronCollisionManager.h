// PolyhedronCollisionManager: collisions between moving objects, whose shapes are convex
// polyhedra shrunk by a skin. The broad phase sorts their world boxes on three axes and pairs
// the objects overlapping on all three; each pair's convex tester resumes its closest-feature
// search at the predicted poses, and once the search has ended, closest points within twice
// the skin make a contact on the two skin surfaces. Penetrating pairs drop their prediction
// instead.
#pragma once

#include <span>

#include "collision/CollisionManager.h"
#include "collision/SweepBroadPhase.h"

class PolyhedronCollisionManager final : public CollisionManager {
  public:
    /// Closest-feature steps per pair and frame (steps).
    static constexpr int kMaxSearchSteps = 20;
    /// Factor on the predicted velocities of a penetrating pair (1).
    static constexpr float kPenetrationDamping = 0.5f;
    /// Smallest speed taken for the push-out of a pair still penetrating (m/s).
    static constexpr float kMinPushSpeed = 0.01f;

    explicit PolyhedronCollisionManager(CollisionPools& pools, int objectLimit = SweepBroadPhase::kMaxObjects,
                                        int pairLimit = SweepBroadPhase::kPairCapacity)
        : CollisionManager(pools), sweep(objectLimit, pairLimit) {}

    /// Refreshes every object's box from its predicted pose, sweeps the boxes and touches the
    /// pairs overlapping on all three axes.
    void broadPhase(std::span<WorldObject* const> objects);

    void drawPair(CollisionPair& pair, DebugDraw* renderer) override;
    /// Attaches a convex tester from the pool; false when the pool is exhausted.
    bool onNewPair(CollisionPair& pair, WorldObject* objectA, WorldObject* objectB) override;
    void updatePair(CollisionPair& pair, World& world, float dt, bool paused) override;
    /// Drops the predicted poses of a penetrating pair and halves its velocities; a pair
    /// still penetrating at a later test also has its slower body pushed out along the line
    /// of centres by the distance the faster body covers in the step of dt seconds.
    void resolvePenetration(CollisionPair& pair, float dt, bool paused);

    SweepBroadPhase sweep;  // sorted boxes and the pairs of this frame
};
