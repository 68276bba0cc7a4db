// RigidBody: the dynamic state of one scene object. Every body carries two states:
// the committed one (transform and velocities) that drawing and most joints read, and
// the predicted one (newTransform and the new velocities) that a step computes and
// that contacts and collision detection read. commit() copies the prediction.
#pragma once

#include "core/ContactMaterial.h"
#include "core/Matrix.h"
#include "core/Transform.h"
#include "core/Vector.h"

class DebugDraw;

class RigidBody {
  public:
    /// userData: what the body belongs to, as its owner has it (the engine never reads it).
    explicit RigidBody(void* userData) : userData(userData) {}

    void setMass(float m) { mass = m; }
    float getMass() const { return mass; }
    /// Stores the tensor and its inverse; no singularity test.
    void setInertia(const MATRIX& tensor);
    /// Sets the committed pose; newTransform is left alone.
    void setTransform(const TRANSFORM& t) { transform = t; }
    const TRANSFORM& getTransform() const { return transform; }
    const TRANSFORM& getNewTransform() const { return newTransform; }
    void setAngularVelocity(const VECTOR& w) { angularVelocity = w; }

    /// Adds a force at offset from the centre of mass (each optionally in the body frame)
    /// and its torque; draws it as a yellow arrow when the body has a renderer.
    void applyForce(const VECTOR& offset, const VECTOR& force, bool offsetIsLocal, bool forceIsLocal);
    /// worldInverseInertia = R inverseInertia R^T for the committed orientation.
    void updateWorldInertia();
    /// Predicted velocities from the committed ones plus forces and gravity (no damping), and
    /// the gyroscopic term when asked; a fixed body keeps its committed velocities.
    void integrateVelocities(const VECTOR& g, float dt);
    /// w after a step of dt of the gyroscopic term alone, -w x (I w), taken implicitly.
    VECTOR gyroscopicStep(const VECTOR& w, float dt) const;
    void getNewVelocities(VECTOR& linear, VECTOR& angular) const {
        linear = newLinearVelocity;
        angular = newAngularVelocity;
    }
    /// Adds to the predicted velocities; does not look at `fixed` (the constraint does).
    void applyImpulse(const VECTOR& deltaLinear, const VECTOR& deltaAngular) {
        newLinearVelocity += deltaLinear;
        newAngularVelocity += deltaAngular;
    }
    void scaleNewVelocities(float k) {
        newLinearVelocity *= k;
        newAngularVelocity *= k;
    }
    /// Predicted pose from the committed pose and the solved new velocities.
    void integratePositions(float dt);
    /// Moves the predicted pose by `shift` (m) and turns it by the small rotation vector `turn`
    /// (rad), without touching any velocity; a fixed body stays.
    void movePredictedPose(const VECTOR& shift, const VECTOR& turn);
    void clearForces() { force = torque = VECTOR(); }
    /// Copies the prediction into the committed state unless the body is fixed.
    void commit();
    /// Zeroes forces and all velocities; the pose is untouched.
    void resetMotion();
    /// Committed velocity of the world point p.
    VECTOR pointVelocity(const VECTOR& p) const {
        return linearVelocity + cross(angularVelocity, p - transform.position);
    }

    bool gravityEnabled = true;               // gravity is added by integrateVelocities
    bool gyroscopic = false;                  // integrateVelocities adds the gyroscopic term, which turns a
                                              //   free spin about its intermediate axis over; the built-in
                                              //   scenes leave it out
    bool fixed = false;                       // never receives impulses, never commits
    TRANSFORM transform;                      // committed pose (centre of mass)
    VECTOR linearVelocity;                    // committed, world frame (m/s)
    VECTOR angularVelocity;                   // committed, world frame (rad/s)
    VECTOR force;                             // accumulated since the last step, world frame (N)
    VECTOR torque;                            // accumulated since the last step, world frame (N m)
    float mass = 1.0f;                        // kg, positive
    float friction = kDefaultFriction;        // coefficient (1), combined per contact
    float restitution = kDefaultRestitution;  // coefficient (1), combined per contact
    MATRIX inertia;                           // body frame
    MATRIX inverseInertia;                    // inverse of inertia, set with it
    MATRIX worldInverseInertia;               // refreshed at the start of every step
    VECTOR newAngularVelocity;                // solved in the current step
    VECTOR newLinearVelocity;                 // solved in the current step
    TRANSFORM newTransform;                   // predicted by the current step
    DebugDraw* renderer = nullptr;            // debug drawing target, null in headless runs
    void* userData;                           // the owner's: what this body moves; the engine never reads it
    int stepIndex = -1;                       // entry in the solver's step arrays; set by the solver
};
