#include "core/Solver.h"

#include <cmath>

#include "core/Constraint.h"
#include "core/RigidBody.h"

namespace {

/// One pass over every constraint; true when some row still changed by more than the tolerance.
bool solvePass(Constraint* const* constraints, int constraintCount, float dt) {
    bool changed = false;
    for (int i = 0; i < constraintCount; ++i) {
        Constraint* c = constraints[i];
        c->update();
        if (!c->isActive()) {
            continue;
        }
        c->prepare();
        // The row count is asked again after every row: a kind may change it while solving.
        for (int j = 0; j < c->rowCount() && j < Constraint::kMaxRows; ++j) {
            JacobianRow row;
            if (!c->getRow(j, row)) {
                continue;
            }
            float m = c->effectiveMass(row);
            float delta = c->computeImpulse(j, row, m, dt);
            if (std::fabs(static_cast<double>(delta)) > static_cast<double>(kSolverTolerance)) {
                changed = true;
            }
            float oldAccumulated = c->impulses[j];
            c->impulses[j] = oldAccumulated + delta;
            c->clampImpulse(c->impulses[j]);
            c->applyRowImpulse(row, c->impulses[j] - oldAccumulated);
        }
    }
    return changed;
}

}  // namespace

int solve(const VECTOR& gravity, float dt, RigidBody* const* bodies, int bodyCount, Constraint* const* constraints,
          int constraintCount) {
    // Inertia of the pose at the start of the step, used by every row of the step.
    for (int i = 0; i < bodyCount; ++i) {
        bodies[i]->updateWorldInertia();
    }
    // Predicted velocities from forces and gravity.
    for (int i = 0; i < bodyCount; ++i) {
        bodies[i]->integrateVelocities(gravity, dt);
    }
    // Impulses start from zero every step.
    for (int i = 0; i < constraintCount; ++i) {
        Constraint* c = constraints[i];
        for (int j = 0; j < c->rowCount() && j < Constraint::kMaxRows; ++j) {
            c->impulses[j] = 0.0f;
        }
    }
    // Passes until nothing changes or the pass limit.
    int passes = 0;
    bool changed = true;
    while (changed && passes < kMaxSolverPasses) {
        changed = solvePass(constraints, constraintCount, dt);
        ++passes;
    }
    // Predicted poses from the solved velocities.
    for (int i = 0; i < bodyCount; ++i) {
        bodies[i]->integratePositions(dt);
        bodies[i]->clearForces();
    }
    return passes;
}
