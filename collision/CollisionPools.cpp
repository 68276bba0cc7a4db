/*
 * Builds the five collision pools, each with its own capacity. The members are built in their
 * declaration order, so the initialiser list follows that order, and the default constructor
 * passes the class's full capacities.
 */
#include "collision/CollisionPools.h"

#include "collision/CollisionPair.h"
#include "collision/ConvexPolyhedronColTester.h"
#include "collision/StaticColTester.h"
#include "constraints/ContactConstraint.h"
#include "constraints/FrictionConstraint.h"

CollisionPools::CollisionPools()
    : CollisionPools(kContactCapacity, kConvexTesterCapacity, kFrictionCapacity, kPairCapacity,
                     kStaticTesterCapacity) {}

CollisionPools::CollisionPools(int contactCapacity, int convexTesterCapacity, int frictionCapacity,
                               int pairCapacity, int staticTesterCapacity)
    : contacts(contactCapacity),
      convexTesters(convexTesterCapacity),
      frictions(frictionCapacity),
      pairs(pairCapacity),
      staticTesters(staticTesterCapacity) {}

// Defined here, where every element type is complete.
CollisionPools::~CollisionPools() = default;
