// CollisionPools: the five fixed-capacity pools of collision handling (contact and friction
// constraints, collision pairs, convex and static testers). Built before the application and
// handed by reference to the collision managers; it must outlive them. A pool builds its
// elements in blocks as the scene first needs them (ObjectPool), so a scene holds what its
// busiest step needed and allocates again only when a step needs more than ever before.
//
// One set of pools serves one world at a time: giving dead constraints back walks a whole
// pool, so two worlds stepping on the same pools would reclaim each other's constraints.
#pragma once

#include "collision/ObjectPool.h"

class ContactConstraint;
class ConvexPolyhedronColTester;
class FrictionConstraint;
class StaticColTester;
struct CollisionPair;

class CollisionPools {
  public:
    /// Contact constraints available to all pairs (elements).
    static constexpr int kContactCapacity = 12288;
    /// Convex testers, one per moving pair (elements).
    static constexpr int kConvexTesterCapacity = 2048;
    /// Friction constraints, two per contact (elements).
    static constexpr int kFrictionCapacity = 24576;
    /// Collision pairs of both managers (elements).
    static constexpr int kPairCapacity = 2048;
    /// Static testers, one per moving object touching the terrain (elements).
    static constexpr int kStaticTesterCapacity = 2048;

    /// The full capacities above.
    CollisionPools();
    /// Smaller pools, for tests of exhaustion.
    CollisionPools(int contactCapacity, int convexTesterCapacity, int frictionCapacity, int pairCapacity,
                   int staticTesterCapacity);
    ~CollisionPools();
    CollisionPools(const CollisionPools&) = delete;
    CollisionPools& operator=(const CollisionPools&) = delete;

    // Built in this order, destroyed in the reverse one.
    ObjectPool<ContactConstraint> contacts;
    ObjectPool<ConvexPolyhedronColTester> convexTesters;
    ObjectPool<FrictionConstraint> frictions;
    ObjectPool<CollisionPair> pairs;
    ObjectPool<StaticColTester> staticTesters;
};
