// CollisionManager: the bookkeeping that the moving-body and the static collision managers
// share. Pairs found by a subclass's broad phase persist while they are confirmed every
// frame; every frame each pair is tested by the subclass, and each contact a test reports
// becomes one contact constraint with two friction constraints (up to six contacts a pair),
// added to the world and given back to their pools after they die.
//
// Pools can run out and the world's constraint array can fill up: a pair, tester or contact
// that finds no room is refused, and the simulation goes on without it.
#pragma once

#include "core/Vector.h"

class CollisionPools;
class DebugDraw;
class World;
class WorldObject;
struct CollisionPair;

class CollisionManager {
  public:
    /// Constraints one new contact adds to the world (a contact and two frictions).
    static constexpr int kConstraintsPerContact = 3;

    explicit CollisionManager(CollisionPools& pools) : pools(pools) {}
    CollisionManager(const CollisionManager&) = delete;
    CollisionManager& operator=(const CollisionManager&) = delete;

    /// Debug drawing of the manager's own state (as the last updateAll left it).
    virtual void drawAll(DebugDraw* renderer) { (void)renderer; }
    /// Debug drawing of one pair with a selected object.
    virtual void drawPair(CollisionPair& pair, DebugDraw* renderer) {
        (void)pair;
        (void)renderer;
    }
    /// Attaches the subclass's tester to a new pair. False when no tester is left: the pair
    /// is then refused.
    virtual bool onNewPair(CollisionPair& pair, WorldObject* objectA, WorldObject* objectB) = 0;
    /// Drops every pair (scene reset): their contacts end and leave the world at the next
    /// committed step.
    virtual void removeAllPairs();
    /// Narrow phase of one pair; dt is the step's length (s).
    virtual void updatePair(CollisionPair& pair, World& world, float dt, bool paused) {
        (void)pair;
        (void)world;
        (void)dt;
        (void)paused;
    }

    /// Confirms the pair of a and b for this frame, creating it when it is new.
    void touchPair(WorldObject* a, WorldObject* b);
    /// The pair of objectA and objectB in objectA's list, or null.
    CollisionPair* findPair(const WorldObject* objectA, const WorldObject* objectB) const;
    /// Clears dead constraint slots, keeps the pairs confirmed this frame and drops the others
    /// with their testers.
    void prunePairs();
    /// Tests every pair and counts them.
    void updateAll(World& world, float dt, bool paused);
    /// Turns one contact (world points and normals, normalB = -normalA) into constraints in a
    /// slot of the pair, unless the pair holds it already, with the two bodies' friction and
    /// restitution combined. False when nothing was added.
    bool addContact(World& world, CollisionPair& pair, const VECTOR& pointA, const VECTOR& normalA,
                    const VECTOR& pointB, const VECTOR& normalB);
    /// Clears every slot of every pair that names a dead constraint.
    void dropDeadReferences();
    /// Gives dead friction and contact constraints back to their pools. They must have left
    /// the world's constraint list, and no slot may name them (dropDeadReferences on every
    /// manager sharing the pools).
    void reclaimConstraints();

    int pairCount = 0;                   // pairs processed by the last updateAll
    CollisionPair* pairs = nullptr;      // the manager's pairs; new ones at the front
    CollisionPair* touchHint = nullptr;  // the pair last touched, where findPair starts; prunePairs clears it

  protected:
    ~CollisionManager() = default;

    CollisionPools& pools;  // shared element pools, outlive the manager
};
