// The world step's sequential-impulse solver.
#pragma once

#include "core/Settings.h"
#include "core/Vector.h"

class Constraint;
class RigidBody;

/// Predicts every body's new velocities from forces and gravity, resolves the constraints on
/// them with up to kMaxSolverPasses passes of accumulated, clamped impulses (starting from zero
/// every step: no warm start), then predicts the new poses and clears the forces.
/// Returns the number of passes run. Allocates nothing.
int solve(const VECTOR& gravity, float dt, RigidBody* const* bodies, int bodyCount, Constraint* const* constraints,
          int constraintCount);

/// The passes work a batch's eight rows at once where the processor has AVX2, else four at a
/// time; the results are the same bit for bit. True asks for four at a time everywhere (tests
/// compare the two; benchmarks may too).
void useNarrowPasses(bool narrow);
