#include "core/Solver.h"

#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/RowVisit.h"
#include "core/Settings.h"
#include "core/StepRows.h"

// The passes inline every vector function they call (RowVisit.h): no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

/// The step's rows and bodies. One buffer serves every step: the engine steps one world at a
/// time on one thread, and a buffer this size belongs in static storage, not on a stack.
StepRows stepRows;

/// Passes work eight lanes at once where the processor has AVX2.
bool widePasses = __builtin_cpu_supports("avx2");

/// One pass over every row in the solving order; true when some row's impulse changed by more
/// than the tolerance (the unclamped change, so a row held at its bound keeps the passes going).
[[gnu::target("avx2")]] bool widePass(StepRows& step, float tolerance) {
    LaneMask changed = {};
    for (int i = 0; i < step.batchCount; ++i) {
        const int n = step.order[i];
        if (step.batches[n].linked) {
            step.followLinks(n);
        }
        visitRows<Lanes>(step.batches[n], 0, step.bodies, tolerance, changed);
    }
    int any = 0;
    for (int k = 0; k < kLaneCount; ++k) {
        any |= changed[k];
    }
    return any != 0;
}

/// The same pass, each batch as two halves of four lanes.
bool narrowPass(StepRows& step, float tolerance) {
    HalfMask changed = {};
    for (int i = 0; i < step.batchCount; ++i) {
        const int n = step.order[i];
        if (step.batches[n].linked) {
            step.followLinks(n);
        }
        RowBatch& batch = step.batches[n];
        visitRows<HalfLanes>(batch, 0, step.bodies, tolerance, changed);
        visitRows<HalfLanes>(batch, 1, step.bodies, tolerance, changed);
    }
    return (changed[0] | changed[1] | changed[2] | changed[3]) != 0;
}

bool solvePass(StepRows& step, float tolerance) {
    return widePasses ? widePass(step, tolerance) : narrowPass(step, tolerance);
}

/// Zeroes the accumulated impulse of each of c's rows.
void clearImpulses(Constraint& c) {
    for (int j = 0; j < c.rowCount() && j < Constraint::kMaxRows; ++j) {
        c.impulses[j] = 0.0f;
    }
}

}  // namespace

void useNarrowPasses(bool narrow) { widePasses = !narrow && __builtin_cpu_supports("avx2"); }

int solve(const VECTOR& gravity, float dt, RigidBody* const* bodies, int bodyCount, Constraint* const* constraints,
          int constraintCount, const SolverSettings& settings) {
    const bool warm = settings.mode == SolverMode::Warm;
    // Inertia of the pose at the start of the step, used by every row of the step.
    for (int i = 0; i < bodyCount; ++i) {
        bodies[i]->updateWorldInertia();
    }
    // Predicted velocities from forces and gravity.
    for (int i = 0; i < bodyCount; ++i) {
        bodies[i]->integrateVelocities(gravity, dt);
    }
    // Impulses start from zero (warm: except those a kind carries over), and every constraint
    // updates what its rows read. A carried impulse of a constraint that gives no row this step
    // is dropped as well, so that it never outlives a step it sat out.
    for (int i = 0; i < constraintCount; ++i) {
        Constraint* c = constraints[i];
        const bool carried = warm && c->carriesImpulse();
        if (!carried) {
            clearImpulses(*c);
        }
        c->update();
        if (carried && !c->isActive()) {
            clearImpulses(*c);
        }
    }
    // Prepare the rows. Every row reads only the poses, the committed velocities and its
    // constraint's own fields, none of which the passes change: each is built once, in list
    // order, with its effective mass, bias and bounds.
    stepRows.begin(bodies, bodyCount);
    for (int i = 0; i < constraintCount; ++i) {
        constraints[i]->prepareRows(stepRows, dt);
    }
    stepRows.orderByLevel();
    // Warm: the rows start from the impulses kept in their constraints, applied in list order.
    if (warm) {
        stepRows.warmStart();
    }
    // Passes until nothing changes or the pass limit.
    const int passLimit = settings.maxPasses > 1 ? settings.maxPasses : 1;
    int passes = 0;
    bool changed = true;
    while (changed && passes < passLimit) {
        changed = solvePass(stepRows, settings.tolerance);
        ++passes;
    }
    stepRows.end();
    // Predicted poses from the solved velocities.
    for (int i = 0; i < bodyCount; ++i) {
        bodies[i]->integratePositions(dt);
        bodies[i]->clearForces();
    }
    for (int pass = 0; pass < settings.posePasses; ++pass) {
        for (int i = 0; i < constraintCount; ++i) {
            constraints[i]->projectPose();
        }
    }
    return passes;
}
