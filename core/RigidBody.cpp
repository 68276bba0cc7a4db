#include "core/RigidBody.h"

#include <cmath>

#include "core/DebugDraw.h"

void RigidBody::setInertia(const MATRIX& tensor) {
    inertia = tensor;
    inverseInertia = inverse(tensor);
}

void RigidBody::applyForce(const VECTOR& offset, const VECTOR& f, bool offsetIsLocal, bool forceIsLocal) {
    VECTOR r = offsetIsLocal ? toWorldDirection(transform, offset) : offset;
    VECTOR worldForce = forceIsLocal ? toWorldDirection(transform, f) : f;
    force += worldForce;
    torque += cross(r, worldForce);
    if (renderer != nullptr) {
        TRANSFORM at;
        at.position = transform.position;
        renderer->applyTransform(at);
        renderer->plainColorMode();
        renderer->setColor(1, 1, 0);
        renderer->drawArrow(r, worldForce);
    }
}

void RigidBody::updateWorldInertia() {
    MATRIX r = rotationMatrix(transform.orientation);
    worldInverseInertia = product(product(r, inverseInertia), transpose(r));
}

namespace {

/// The cross-product matrix [v]x, with [v]x u = v x u.
MATRIX skew(const VECTOR& v) {
    return MATRIX(0.0f, -v.z, v.y, v.z, 0.0f, -v.x, -v.y, v.x, 0.0f);
}

}  // namespace

VECTOR RigidBody::gyroscopicStep(const VECTOR& w, float dt) const {
    // In the body frame, where the tensor I is constant: one Newton step on
    // f(w') = I (w' - w) + dt w' x I w' = 0 from w' = w, whose Jacobian is
    // J = I + dt ([w]x I - [I w]x). Implicit, so that the spin's energy does not grow.
    const MATRIX r = rotationMatrix(transform.orientation);
    const VECTOR wb = transpose(r) * w;
    const VECTOR iw = inertia * wb;
    const VECTOR f = cross(wb, iw) * dt;
    const MATRIX coupling = product(skew(wb), inertia);
    const MATRIX turn = skew(iw);
    MATRIX jacobian;
    for (int k = 0; k < 9; ++k) {
        jacobian.m[k] = inertia.m[k] + dt * (coupling.m[k] - turn.m[k]);
    }
    VECTOR next = wb - inverse(jacobian) * f;
    // The term does no work (w . (w x I w) = 0), but the implicit step bleeds a little of the
    // spin's energy every step: give it back, so that a free body keeps its energy.
    const float before = dot(wb, iw);
    const float after = dot(next, inertia * next);
    if (after > 0.0f) {
        next = next * static_cast<float>(std::sqrt(static_cast<double>(before) / static_cast<double>(after)));
    }
    return r * next;
}

void RigidBody::integrateVelocities(const VECTOR& g, float dt) {
    // A fixed body never moves, so it predicts no motion either: were it to fall with gravity
    // in the prediction, every contact with it would read a ground that drops away by g dt per
    // step, and bodies resting on it would settle (depth - slop) = |g| dt / correction rate deep.
    if (fixed) {
        newLinearVelocity = linearVelocity;
        newAngularVelocity = angularVelocity;
        return;
    }
    VECTOR acceleration = force * (1.0f / mass);
    if (gravityEnabled) {
        acceleration += g;
    }
    newLinearVelocity = linearVelocity + acceleration * dt;
    newAngularVelocity = angularVelocity + (worldInverseInertia * torque) * dt;
    if (gyroscopic) {
        newAngularVelocity = gyroscopicStep(newAngularVelocity, dt);
    }
}

namespace {

/// q turned by the world-frame spin w for a time 2h: the first-order quaternion derivative
/// q' = (1/2) w q over that time, normalised.
QUAT turned(const QUAT& q, const VECTOR& w, float h) {
    QUAT spin = product(QUAT(w.x, w.y, w.z, 0.0f), q);
    QUAT o(q.x + h * spin.x, q.y + h * spin.y, q.z + h * spin.z, q.w + h * spin.w);
    float n2 = lengthSq(o);
    if (n2 > 0.0f) {
        float n = static_cast<float>(std::sqrt(static_cast<double>(n2)));
        o = QUAT(o.x / n, o.y / n, o.z / n, o.w / n);
    }
    return o;
}

}  // namespace

void RigidBody::integratePositions(float dt) {
    newTransform = transform;
    newTransform.position += newLinearVelocity * dt;
    newTransform.orientation = turned(transform.orientation, newAngularVelocity, dt / 2.0f);
}

void RigidBody::movePredictedPose(const VECTOR& shift, const VECTOR& turn) {
    if (fixed) {
        return;
    }
    newTransform.position += shift;
    newTransform.orientation = turned(newTransform.orientation, turn, 0.5f);
}

void RigidBody::commit() {
    if (fixed) {
        return;
    }
    transform = newTransform;
    linearVelocity = newLinearVelocity;
    angularVelocity = newAngularVelocity;
}

void RigidBody::resetMotion() {
    force = torque = VECTOR();
    newAngularVelocity = newLinearVelocity = VECTOR();
    angularVelocity = newAngularVelocity;
    linearVelocity = newLinearVelocity;
}
