// The world step's sequential-impulse solver.
#pragma once

#include "core/Settings.h"
#include "core/Vector.h"

class Constraint;
class RigidBody;
class StepRows;
class World;

/// Where a step's accumulated impulses start.
enum class SolverMode {
    Cold,  // every row from zero
    Warm,  // the rows of kinds that carry their impulse (carriesImpulse) from the last step's
};

/// The pass limit of a mode when none is given.
constexpr int defaultPassLimit(SolverMode mode) {
    return mode == SolverMode::Warm ? kWarmSolverPasses : kMaxSolverPasses;
}

/// How the solver starts a step and how long it may iterate.
struct SolverSettings {
    SolverMode mode = SolverMode::Cold;  // where the impulses start
    int maxPasses = kMaxSolverPasses;    // pass limit; below 1 counts as 1
    float tolerance = kSolverTolerance;  // a pass that changes no impulse by more ends them (N s)
    int posePasses = 0;                  // passes of projectPose over every constraint once the
                                         //   poses are predicted; 0 leaves the poses as solved
};

/// Predicts every body's new velocities from forces and gravity, resolves the constraints on
/// them with up to settings.maxPasses passes of accumulated, clamped impulses, then predicts
/// the new poses and clears the forces. Cold, every impulse starts from zero; warm, a
/// constraint that carries its impulse starts each row from its value at the end of the last
/// step (clamped to this step's bounds), and those starting impulses act on the velocities
/// before the first pass. With pose passes, every constraint then corrects the predicted poses
/// as its kind asks (projectPose), in list order. Returns the number of passes run. The step's
/// rows go into `rows`, which grows only when a step needs more than any before it (so a
/// scene's steps allocate nothing once it stops growing); rows past its capacities are left out,
/// and the first step that leaves some out says so on the console.
int solve(StepRows& rows, const VECTOR& gravity, float dt, RigidBody* const* bodies, int bodyCount,
          Constraint* const* constraints, int constraintCount, const SolverSettings& settings = {});
/// solve over the world's bodies and constraints, with its gravity and its step buffers.
int solve(World& world, float dt, const SolverSettings& settings = {});

/// The passes work a batch's eight rows at once where the processor has AVX2, else four at a
/// time; the results are the same bit for bit. True asks for four at a time everywhere (tests
/// compare the two; benchmarks may too).
void useNarrowPasses(bool narrow);
