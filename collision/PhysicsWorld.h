// PhysicsWorld: the engine's world step without any window. It holds the world's bodies and
// constraints, the moving objects and the static terrain, and the two collision managers, and
// runs one frame's step in this order: solve (also while paused); the moving broad phase and
// its prune; the static broad phase and its prune; the narrow phase of every moving pair,
// then of every static pair; and, when running, the commit, the removal of dead constraints
// and their return to the pools. The application, the tests, the benchmarks and the headless
// program all step the same way.
//
// The world's fixed arrays and the broad phase's tables make the object several megabytes:
// keep it on the heap.
#pragma once

#include <vector>

#include "collision/PolyhedronCollisionManager.h"
#include "collision/StaticCollisionManager.h"
#include "core/Solver.h"
#include "core/World.h"

class CollisionPools;
class WorldObject;

/// One step's figures: where its time went and how hard the solver worked. The totals below
/// add these up; live graphs read them one step at a time.
struct StepFigures {
    double solveMs = 0.0;        // in the solver (ms)
    double broadPhaseMs = 0.0;   // in both broad phases and prunes (ms)
    double narrowPhaseMs = 0.0;  // in both managers' updateAll (ms)
    double commitMs = 0.0;       // in commit, removal and reclaim (ms)
    int solverPasses = 0;        // passes the solver ran
};

class PhysicsWorld {
  public:
    /// The pools must outlive the world and serve no other world at the same time.
    explicit PhysicsWorld(CollisionPools& pools);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Registers the terrain: the static manager indexes its shape. Its body is added to the
    /// world by the caller (World::addBody), like every body.
    void setStaticObject(WorldObject* object);
    /// Appends a moving object (with its body) to the list the broad phases sweep. Its body is
    /// added to the world by the caller (World::addBody).
    void addMovingObject(WorldObject* object);
    /// Scene reset: drops every pair of both managers and takes their contact and friction
    /// constraints out of the world at once, so that the next step starts without contacts,
    /// like the first step after start.
    void removeAllPairs();

    /// One frame of the world: see the order above. dt in seconds. It draws nothing: the
    /// managers' drawAll and drawPair show what it left, at the caller's draw.
    void step(float dt, bool paused);

    /// Pairs tested by the last step, both managers.
    int pairCount() const { return movingManager.pairCount + staticManager.pairCount; }
    /// Zeroes the phase timings, the pass total and the step count.
    void resetTimings();

    World world;                               // bodies, constraints and gravity
    CollisionPools& pools;                     // shared element pools
    SolverSettings solver;                     // the solver's mode and pass limit, every step
    PolyhedronCollisionManager movingManager;  // pairs of moving objects
    StaticCollisionManager staticManager;      // pairs of a moving object with the terrain
    std::vector<WorldObject*> objects;         // moving objects, in the order added
    int objectsNumbered = 0;                   // objects given an id, static and moving
    WorldObject* staticObject = nullptr;       // the terrain, or none
    double solveMs = 0.0;                      // total time in the solver (ms)
    double broadPhaseMs = 0.0;                 // total time in both broad phases and prunes (ms)
    double narrowPhaseMs = 0.0;                // total time in both managers' updateAll (ms)
    double commitMs = 0.0;                     // total time in commit, removal and reclaim (ms)
    long long solverPasses = 0;                // total passes the solver ran
    int timedSteps = 0;                        // steps measured since resetTimings
    StepFigures lastStep;                      // the figures of the last step alone
};
