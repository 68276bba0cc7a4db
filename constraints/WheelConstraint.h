// WheelConstraint: mounts a wheel (body B) on a vehicle (body A). The wheel's centre stays
// at a fixed point of the vehicle and the wheel turns relative to it only about its axle:
// five rows, no limits, motor, suspension or steering.
//
// Terms (world frame, from the committed poses): pA, pB the joint point carried by A and
// by B; rA, rB their offsets from the centres; t1, t2 the two directions perpendicular to
// A's axle; aA, aB the axle as seen by A and by B; k = 0.8/dt the correction rate.
// Rows 0..2 (world axes e): J.v = (vA(pA) - vB(pB)).e, bias -k (pB - pA).e.
// Rows 3, 4: J.v = (wA - wB).t, bias -k (aA x aB).t, (aA x aB).t ~ the misalignment angle.
#pragma once

#include "core/Constraint.h"
#include "core/Transform.h"
#include "core/Vector.h"

class WheelConstraint : public Constraint {
  public:
    /// Share of the position and alignment error removed per step (1).
    static constexpr float kCorrectionRate = 0.8f;
    /// Rows of the joint: three point rows, two alignment rows.
    static constexpr int kJointRows = 5;

    /// World quantities of the joint, from the committed poses.
    struct Geometry {
        VECTOR pA;  // joint point carried by A
        VECTOR pB;  // joint point carried by B
        VECTOR rA;  // pA - A's position
        VECTOR rB;  // pB - B's position
        VECTOR t1;  // first direction perpendicular to A's axle
        VECTOR t2;  // second direction perpendicular to A's axle
        VECTOR aA;  // axle attached to A
        VECTOR aB;  // axle attached to B
    };

    /// pivot: the joint point in B's frame; axisA, axisB: the axle in A's and in B's frame.
    /// The pivot is carried into A's frame through the committed poses.
    void init(RigidBody* a, RigidBody* b, const VECTOR& pivot, const VECTOR& axisA, const VECTOR& axisB);
    Geometry geometry() const;

    int getType() const override { return 4; }
    /// The step's geometry (stepGeometry): it turns eight vectors through the poses, and every
    /// row shares it.
    void prepare(float dt) override;
    /// Row j (0..4) of the step's geometry; false for other rows and for an alignment row of a
    /// zero axle.
    bool getRow(int row, JacobianRow& out) override;
    float bias(int row, float dt) override;
    int rowCount() const override { return kJointRows; }
    bool isActive() const override { return true; }

    VECTOR anchorA;         // joint point, A's frame; init
    VECTOR anchorB;         // joint point, B's frame (the pivot); init
    VECTOR axisA;           // axle, A's frame; init
    VECTOR axisB;           // axle, B's frame; init
    VECTOR perpA1;          // perpendicular to axisA, A's frame, not normalised; init
    VECTOR perpA2;          // perpA1 x axisA, A's frame; init
    Geometry stepGeometry;  // geometry() of the step's committed poses; prepare, every step

  protected:
    /// Position or alignment error of joint row j (0..4) of the geometry g; 0 for other rows.
    static float jointError(const Geometry& g, int row);
};
