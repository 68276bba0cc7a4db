#include "core/Constraint.h"

#include "core/RigidBody.h"
#include "core/StepRows.h"

void Constraint::init(RigidBody* a, RigidBody* b) {
    bodyA = a;
    bodyB = b;
    alive = true;
    parent = nullptr;
    int rows = rowCount();
    for (int j = 0; j < rows && j < kMaxRows; ++j) {
        impulses[j] = 0.0f;
    }
}

float Constraint::effectiveMass(const JacobianRow& row) const {
    VECTOR inertiaAngA;
    VECTOR inertiaAngB;
    return effectiveMass(row, inertiaAngA, inertiaAngB);
}

void Constraint::clampImpulse(float& accumulated, int row) const {
    const ImpulseBounds bounds = impulseBounds(row);
    if (accumulated < bounds.lower) {
        accumulated = bounds.lower;
    }
    if (accumulated > bounds.upper) {
        accumulated = bounds.upper;
    }
}

void Constraint::prepareRows(StepRows& rows, float dt) {
    if (!isActive()) {
        return;
    }
    prepare();
    // The row count is asked again after every row: a kind may change it as it goes.
    for (int j = 0; j < rowCount() && j < kMaxRows; ++j) {
        JacobianRow row;
        if (getRow(j, row)) {
            rows.add(*this, j, row, bias(j, dt), impulseBounds(j));
        }
    }
}
