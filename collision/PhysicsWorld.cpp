#include "collision/PhysicsWorld.h"

#include <chrono>

#include "core/Solver.h"

namespace {

using Clock = std::chrono::steady_clock;

double elapsedMs(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

PhysicsWorld::PhysicsWorld(CollisionPools& pools) : pools(pools), movingManager(pools), staticManager(pools) {}

void PhysicsWorld::setStaticObject(WorldObject* object) {
    staticObject = object;
    staticManager.setStaticObject(object);
}

void PhysicsWorld::addMovingObject(WorldObject* object) { objects.push_back(object); }

void PhysicsWorld::removeAllPairs() {
    movingManager.removeAllPairs();
    staticManager.removeAllPairs();
    // The dropped pairs ended their contacts; they leave the world now, not at the next
    // committed step: their anchors belong to the poses before the reset, and a solve on
    // them would throw the bodies apart.
    world.removeDeadConstraints();
    movingManager.dropDeadReferences();
    staticManager.dropDeadReferences();
    movingManager.reclaimConstraints();
    staticManager.reclaimConstraints();
}

void PhysicsWorld::resetTimings() {
    solveMs = 0.0;
    broadPhaseMs = 0.0;
    narrowPhaseMs = 0.0;
    commitMs = 0.0;
    solverPasses = 0;
    timedSteps = 0;
}

void PhysicsWorld::step(float dt, bool paused, bool showCollisionDetails, DebugDraw* renderer) {
    Clock::time_point t0 = Clock::now();

    // Solve: predicted velocities and poses from the committed state, also while paused.
    const int passes = solve(world.gravity, dt, world.bodies, world.bodyCount, world.constraints,
                             world.constraintCount, solver);
    Clock::time_point t1 = Clock::now();

    // Broad phases on the predicted poses; pairs not confirmed this frame are dropped.
    movingManager.broadPhase(objects);
    movingManager.prunePairs();
    staticManager.broadPhase(objects);
    staticManager.prunePairs();
    Clock::time_point t2 = Clock::now();

    // Narrow phases: contacts found now are solved from the next step on.
    movingManager.updateAll(renderer, world, dt, paused, showCollisionDetails);
    staticManager.updateAll(renderer, world, dt, paused, showCollisionDetails);
    Clock::time_point t3 = Clock::now();

    if (!paused) {
        world.commitBodies();
        world.removeDeadConstraints();
        // No pair slot may name a constraint once it is back in its pool, and the moving
        // manager's reclaim also returns the static pairs' dead constraints.
        movingManager.dropDeadReferences();
        staticManager.dropDeadReferences();
        movingManager.reclaimConstraints();
        staticManager.reclaimConstraints();
    }
    Clock::time_point t4 = Clock::now();

    lastStep = {elapsedMs(t0, t1), elapsedMs(t1, t2), elapsedMs(t2, t3), elapsedMs(t3, t4), passes};
    solveMs += lastStep.solveMs;
    broadPhaseMs += lastStep.broadPhaseMs;
    narrowPhaseMs += lastStep.narrowPhaseMs;
    commitMs += lastStep.commitMs;
    solverPasses += passes;
    ++timedSteps;
}
