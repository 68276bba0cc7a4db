/*
 * Holds bodies and constraints in fixed arrays. Adding appends and fails once the array is full,
 * and removal moves the last entry into the freed slot, so constraint order is not kept.
 */
#include "core/World.h"

#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/StepRows.h"

World::World() : stepRows(std::make_unique<StepRows>()) {}

World::~World() = default;

bool World::addBody(RigidBody* body) {
    if (bodyCount >= kMaxBodies) {
        return false;
    }
    bodies[bodyCount++] = body;
    return true;
}

bool World::addConstraint(Constraint* constraint) {
    if (constraintCount >= kMaxConstraints) {
        return false;
    }
    // The pointer is copied now, so a later change to the world's renderer does not reach
    // constraints already added.
    constraint->renderer = renderer;
    constraints[constraintCount++] = constraint;
    return true;
}

void World::commitBodies() {
    for (int i = 0; i < bodyCount; ++i) {
        bodies[i]->commit();
    }
}

int World::removeDeadConstraints() {
    const int before = constraintCount;
    int i = 0;
    while (i < constraintCount) {
        if (!constraints[i]->isAlive()) {
            constraints[i] = constraints[--constraintCount];
            // Clears the vacated tail slot so nothing past the count points at a removed
            // constraint.
            constraints[constraintCount] = nullptr;
        } else {
            ++i;
        }
    }
    return before - constraintCount;
}

bool World::removeConstraint(Constraint* constraint) {
    for (int i = 0; i < constraintCount; ++i) {
        if (constraints[i] == constraint) {
            // Only the first match is taken out; a duplicate entry stays in the array.
            constraints[i] = constraints[--constraintCount];
            constraints[constraintCount] = nullptr;
            return true;
        }
    }
    return false;
}
