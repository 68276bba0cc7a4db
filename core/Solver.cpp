#include "core/Solver.h"

#include "core/Console.h"
#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/RowVisit.h"
#include "core/Settings.h"
#include "core/StepRows.h"
#include "core/World.h"

// The passes inline every vector function they call (RowVisit.h): no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

/// Passes work eight lanes at once where the processor has AVX2.
bool widePasses = __builtin_cpu_supports("avx2");

/// One visit of every row in the solving order; true when some row's impulse changed by more
/// than the tolerance (the unclamped change, so a row held at its bound keeps the passes going).
/// A pass sets the linked rows' bounds before it visits their batch; the warm start's visit
/// keeps those that loadHeldImpulses set.
template <VisitKind kind>
[[gnu::target("avx2")]] bool widePass(StepRows& step, float tolerance) {
    LaneMask changed = {};
    StepBody* bodies = step.bodies.data();
    for (int i = 0; i < step.batchCount; ++i) {
        const int n = step.order[i];
        if (kind == VisitKind::Pass && step.batches[n].linked) {
            step.followLinks(n);
        }
        visitRows<kind, Lanes>(step.batches[n], 0, bodies, tolerance, changed);
    }
    int any = 0;
    for (int k = 0; k < kLaneCount; ++k) {
        any |= changed[k];
    }
    return any != 0;
}

/// The same visit, each batch as two halves of four lanes.
template <VisitKind kind>
bool narrowPass(StepRows& step, float tolerance) {
    HalfMask changed = {};
    StepBody* bodies = step.bodies.data();
    for (int i = 0; i < step.batchCount; ++i) {
        const int n = step.order[i];
        if (kind == VisitKind::Pass && step.batches[n].linked) {
            step.followLinks(n);
        }
        RowBatch& batch = step.batches[n];
        visitRows<kind, HalfLanes>(batch, 0, bodies, tolerance, changed);
        visitRows<kind, HalfLanes>(batch, 1, bodies, tolerance, changed);
    }
    return (changed[0] | changed[1] | changed[2] | changed[3]) != 0;
}

template <VisitKind kind>
bool visitAll(StepRows& step, float tolerance) {
    return widePasses ? widePass<kind>(step, tolerance) : narrowPass<kind>(step, tolerance);
}

/// Zeroes the accumulated impulse of each of c's rows.
void clearImpulses(Constraint& c) {
    for (int j = 0; j < c.rowCount() && j < Constraint::kMaxRowsPerConstraint; ++j) {
        c.impulses[j] = 0.0f;
    }
}

}  // namespace

void useNarrowPasses(bool narrow) {
    widePasses = !narrow && __builtin_cpu_supports("avx2");
}

int solve(World& world, float dt, const SolverSettings& settings) {
    return solve(*world.stepRows, world.gravity, dt, world.bodies, world.bodyCount, world.constraints,
                 world.constraintCount, settings);
}

int solve(StepRows& rows, const VECTOR& gravity, float dt, RigidBody* const* bodies, int bodyCount,
          Constraint* const* constraints, int constraintCount, const SolverSettings& settings) {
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
    rows.begin(bodies, bodyCount);
    for (int i = 0; i < constraintCount; ++i) {
        constraints[i]->prepareRows(rows, dt);
    }
    rows.orderByLevel();
    // A scene past the step's capacities runs on without the rows that did not fit; the first
    // such step says so.
    if (rows.leftOut > 0 && !rows.toldFull) {
        rows.toldFull = true;
        consolePrint(ConsoleLevel::Warning,
                     "solver: a step left out %d rows: one step holds at most %d rows, %d batches and %d "
                     "bodies (said only once)\n",
                     rows.leftOut, StepRows::kMaxRowsPerStep, StepRows::kMaxBatches, StepRows::kMaxBodies);
    }
    // Warm: the rows start from the impulses kept in their constraints, within their bounds,
    // and give them to the bodies.
    if (warm) {
        rows.loadHeldImpulses();
        visitAll<VisitKind::Start>(rows, settings.tolerance);
    }
    // Passes until nothing changes or the pass limit.
    const int passLimit = settings.maxPasses > 1 ? settings.maxPasses : 1;
    int passes = 0;
    bool changed = true;
    while (changed && passes < passLimit) {
        changed = visitAll<VisitKind::Pass>(rows, settings.tolerance);
        ++passes;
    }
    rows.end();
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
