#include "core/Solver.h"

#include <cmath>

#include "core/Constraint.h"
#include "core/RigidBody.h"

namespace {

bool exceedsTolerance(float delta) {
    return std::fabs(static_cast<double>(delta)) > static_cast<double>(kSolverTolerance);
}

/// One visit of a row prepared for the step: computeImpulse and applyRowImpulse with the
/// effective mass, the bias and the inertia products taken from the step instead of being
/// derived again, and clampImpulse as the step's bounds (no virtual call per visit); the same
/// arithmetic in the same order. True when the impulse changed by more than the tolerance.
bool solveStepRow(Constraint* c, const StepRow& step) {
    const JacobianRow& row = step.row;
    RigidBody* a = c->bodyA;
    RigidBody* b = c->bodyB;
    float jv = dot(row.linA, a->newLinearVelocity) + dot(row.angA, a->newAngularVelocity) +
               dot(row.linB, b->newLinearVelocity) + dot(row.angB, b->newAngularVelocity);
    float delta = -step.mass * (jv + step.bias);
    float oldAccumulated = c->impulses[0];
    float accumulated = oldAccumulated + delta;
    if (accumulated < step.lower) {
        accumulated = step.lower;
    }
    if (accumulated > step.upper) {
        accumulated = step.upper;
    }
    c->impulses[0] = accumulated;
    float lambda = accumulated - oldAccumulated;
    if (!a->fixed) {
        a->applyImpulse(row.linA * (lambda / a->mass), step.inertiaAngA * lambda);
    }
    if (!b->fixed) {
        b->applyImpulse(row.linB * (lambda / b->mass), step.inertiaAngB * lambda);
    }
    return exceedsTolerance(delta);
}

/// One pass over every constraint; true when some row still changed by more than the tolerance.
bool solvePass(Constraint* const* constraints, int constraintCount, float dt) {
    bool changed = false;
    for (int i = 0; i < constraintCount; ++i) {
        Constraint* c = constraints[i];
        if (const StepRow* step = c->stepRow) {
            if (step->active && solveStepRow(c, *step)) {
                changed = true;
            }
            continue;
        }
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
            if (exceedsTolerance(delta)) {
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
    // Kinds whose rows stay fixed during the step prepare them once. Contacts and friction,
    // nearly all of a busy world's rows, otherwise rebuilt their world geometry (a dozen
    // quaternion rotations) and effective mass in every pass.
    for (int i = 0; i < constraintCount; ++i) {
        constraints[i]->stepRow = constraints[i]->prepareStep(dt);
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
