#include "collision/WorldMeasures.h"

#include <algorithm>

#include "constraints/ContactConstraint.h"
#include "core/RigidBody.h"
#include "core/Transform.h"
#include "core/World.h"

double kineticEnergy(const World& world) {
    double sum = 0.0;
    for (int i = 0; i < world.bodyCount; ++i) {
        const RigidBody& b = *world.bodies[i];
        if (b.fixed) {
            continue;
        }
        // w.(R I R^T w) = w'.(I w') with w' = R^T w, the angular velocity in the body frame:
        // the body-frame tensor needs no rotation into the world.
        const VECTOR wLocal = toLocalDirection(b.transform, b.angularVelocity);
        const double linear = static_cast<double>(b.mass) * static_cast<double>(lengthSq(b.linearVelocity));
        const double angular = static_cast<double>(dot(wLocal, b.inertia * wLocal));
        sum += 0.5 * (linear + angular);
    }
    return sum;
}

float deepestPenetration(const World& world) {
    float deepest = 0.0f;
    for (int i = 0; i < world.constraintCount; ++i) {
        const Constraint* c = world.constraints[i];
        if (c->getType() != ContactConstraint::kType) {
            continue;
        }
        const ContactConstraint::Geometry g = static_cast<const ContactConstraint*>(c)->geometry();
        deepest = std::max({deepest, -dot(g.pA - g.pB, g.nB), -dot(g.pB - g.pA, g.nA)});
    }
    return deepest;
}
