#include "collision/PhysicsWorld.h"

#include "core/ScopedTimer.h"
#include "core/Solver.h"
#include "geometry/WorldObject.h"

PhysicsWorld::PhysicsWorld(CollisionPools& pools)
    : pools(pools), movingManager(pools), staticManager(pools) {}

void PhysicsWorld::setStaticObject(WorldObject* object) {
    object->id = objectsNumbered++;
    staticObject = object;
    staticManager.setStaticObject(object);
}

void PhysicsWorld::addMovingObject(WorldObject* object) {
    object->id = objectsNumbered++;
    objects.push_back(object);
}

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

void PhysicsWorld::step(float dt, bool paused) {
    lastStep = StepFigures();

    // Solve: predicted velocities and poses from the committed state, also while paused.
    {
        ScopedTimer timer(lastStep.solveMs);
        // The contact model decides how overlap is corrected, so it gives the pose passes.
        SolverSettings settings = solver;
        settings.posePasses = world.contactModel.posePasses;
        lastStep.solverPasses = solve(world, dt, settings);
    }

    // Broad phases on the predicted poses; pairs not confirmed this frame are dropped.
    {
        ScopedTimer timer(lastStep.broadPhaseMs);
        movingManager.broadPhase(objects);
        movingManager.prunePairs();
        staticManager.broadPhase(objects);
        staticManager.prunePairs();
    }

    // Narrow phases: contacts found now are solved from the next step on.
    {
        ScopedTimer timer(lastStep.narrowPhaseMs);
        movingManager.updateAll(world, dt, paused);
        staticManager.updateAll(world, dt, paused);
    }

    // Commit, when running, and the dead constraints' return to their pools.
    {
        ScopedTimer timer(lastStep.commitMs);
        if (!paused) {
            world.commitBodies();
            // Every pooled constraint in use is in the world, so when none of the world's ended
            // there is nothing to give back, and the walks over every pair and every pooled
            // constraint are skipped: a settled scene ends a constraint in few of its steps.
            if (world.removeDeadConstraints() > 0) {
                // No pair slot may name a constraint once it is back in its pool, and the moving
                // manager's reclaim also returns the static pairs' dead constraints.
                movingManager.dropDeadReferences();
                staticManager.dropDeadReferences();
                movingManager.reclaimConstraints();
                staticManager.reclaimConstraints();
            }
        }
    }

    solveMs += lastStep.solveMs;
    broadPhaseMs += lastStep.broadPhaseMs;
    narrowPhaseMs += lastStep.narrowPhaseMs;
    commitMs += lastStep.commitMs;
    solverPasses += lastStep.solverPasses;
    ++timedSteps;
}
