/*
 * Sets a constraint's bodies and lifetime, offers effectiveMass without its inertia products, and
 * hands each step's row preparation to StepRows.
 */
#include "core/Constraint.h"

#include "core/RigidBody.h"
#include "core/StepRows.h"

void Constraint::init(RigidBody* a, RigidBody* b) {
    bodyA = a;
    bodyB = b;
    alive = true;
    parent = nullptr;
    int rows = rowCount();
    // The bound kMaxRowsPerConstraint keeps a kind whose rowCount is larger from writing past the
    // impulses array.
    for (int j = 0; j < rows && j < kMaxRowsPerConstraint; ++j) {
        impulses[j] = 0.0f;
    }
}

float Constraint::effectiveMass(const JacobianRow& row) const {
    VECTOR inertiaAngA;
    VECTOR inertiaAngB;
    return effectiveMass(row, inertiaAngA, inertiaAngB);
}

void Constraint::prepareRows(StepRows& rows, float dt) {
    rows.addRowsOf(*this, dt);
}
