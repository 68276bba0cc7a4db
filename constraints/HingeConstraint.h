// HingeConstraint: the wheel joint with an angle limit. A shared pivot, rotation only about
// one axle, and the turn of B relative to A about that axle kept within [lowerLimit,
// upperLimit]. The five joint rows and their fields are the wheel's; two limit rows follow.
//
// Terms: qA, qB the committed orientations; q = qA^-1 qB rest^-1 the turn of B relative to
// A since creation, in A's frame; angle = +-2 acos(q.w), signed by the axle; a the world axle
// of A; k = 0.8/dt. Row 5 (lower): J.v = (wA - wB).a, bias -k (angle - lowerLimit).
// Row 6 (upper): J.v = (wB - wA).a, bias -k (upperLimit - angle). Limit rows are not clamped:
// while present they hold in both directions.
#pragma once

#include "constraints/WheelConstraint.h"
#include "core/Quat.h"

class HingeConstraint final : public WheelConstraint {
  public:
    /// Lowest turn of B relative to A about the axle (rad).
    static constexpr float kLowerLimit = -0.5f;
    /// Highest turn of B relative to A about the axle (rad).
    static constexpr float kUpperLimit = 0.5f;
    /// Joint rows plus the lower and the upper limit row.
    static constexpr int kHingeRows = kJointRows + 2;
    /// Index of the lower limit row; the upper one follows.
    static constexpr int kLowerLimitRow = kJointRows;
    static constexpr int kUpperLimitRow = kJointRows + 1;

    /// The wheel joint's init, then the rest orientation qA^-1 qB and the default limits.
    void init(RigidBody* a, RigidBody* b, const VECTOR& pivot, const VECTOR& axisA, const VECTOR& axisB);

    int getType() const override { return 5; }
    /// Reads the hinge angle from the committed orientations.
    void update() override;
    /// The joint rows, then the limit rows while violated.
    bool getRow(int row, JacobianRow& out) override;
    float bias(int row, float dt) override;
    int rowCount() const override { return kHingeRows; }

    QUAT restOrientation;            // B's orientation relative to A at creation; init
    float angle = 0.0f;              // turn about the axle (rad), in (-pi, pi]; update, every step
    float upperLimit = kUpperLimit;  // rad; init
    float lowerLimit = kLowerLimit;  // rad; init
};
