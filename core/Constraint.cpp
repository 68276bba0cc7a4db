#include "core/Constraint.h"

#include "core/RigidBody.h"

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

bool Constraint::isAlive() const {
    for (const Constraint* c = this; c != nullptr; c = c->parent) {
        if (!c->alive) {
            return false;
        }
    }
    return true;
}

float Constraint::effectiveMass(const JacobianRow& row) const {
    float k = lengthSq(row.linA) / bodyA->mass + dot(row.angA, bodyA->worldInverseInertia * row.angA) +
              lengthSq(row.linB) / bodyB->mass + dot(row.angB, bodyB->worldInverseInertia * row.angB);
    return 1.0f / k;
}

float Constraint::computeImpulse(int j, const JacobianRow& row, float m, float dt) {
    float jv = dot(row.linA, bodyA->newLinearVelocity) + dot(row.angA, bodyA->newAngularVelocity) +
               dot(row.linB, bodyB->newLinearVelocity) + dot(row.angB, bodyB->newAngularVelocity);
    return -m * (jv + bias(j, dt));
}

void Constraint::applyRowImpulse(const JacobianRow& row, float lambda) {
    if (!bodyA->fixed) {
        bodyA->applyImpulse(row.linA * (lambda / bodyA->mass), bodyA->worldInverseInertia * row.angA * lambda);
    }
    if (!bodyB->fixed) {
        bodyB->applyImpulse(row.linB * (lambda / bodyB->mass), bodyB->worldInverseInertia * row.angB * lambda);
    }
}

void Constraint::fillStepRow(StepRow& step) const {
    // effectiveMass with each inertia product computed once: the same terms in the same order.
    const JacobianRow& row = step.row;
    step.inertiaAngA = bodyA->worldInverseInertia * row.angA;
    step.inertiaAngB = bodyB->worldInverseInertia * row.angB;
    float k = lengthSq(row.linA) / bodyA->mass + dot(row.angA, step.inertiaAngA) +
              lengthSq(row.linB) / bodyB->mass + dot(row.angB, step.inertiaAngB);
    step.mass = 1.0f / k;
}
