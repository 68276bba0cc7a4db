#include "BulletDistanceJoint.h"

namespace {

/// Separation at or below which the anchors coincide and the row, which has no direction, is
/// left out (m): our distance constraint's.
constexpr btScalar kMinSeparation = 0.0001f;

}  // namespace

// The constraint type is none of Bullet's own: nothing of Bullet may take it for one of them.
BulletDistanceJoint::BulletDistanceJoint(btRigidBody& a, btRigidBody& b, const btVector3& anchorA,
                                         const btVector3& anchorB, bool ropeOnly)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), anchorA(anchorA), anchorB(anchorB), ropeOnly(ropeOnly) {
    length = (worldB() - worldA()).length();
}

btVector3 BulletDistanceJoint::worldA() const {
    return m_rbA.getCenterOfMassTransform() * anchorA;
}

btVector3 BulletDistanceJoint::worldB() const {
    return m_rbB.getCenterOfMassTransform() * anchorB;
}

void BulletDistanceJoint::getInfo1(btConstraintInfo1* info) {
    const bool apart = (worldB() - worldA()).length() > kMinSeparation;
    info->m_numConstraintRows = apart ? 1 : 0;
    info->nub = apart ? 5 : 6;
}

void BulletDistanceJoint::getInfo2(btConstraintInfo2* info) {
    const btVector3 pA = worldA();
    const btVector3 pB = worldB();
    const btVector3 d = pB - pA;
    const btScalar separation = d.length();
    const btVector3 n = d / separation;
    const btVector3 rA = pA - m_rbA.getCenterOfMassPosition();
    const btVector3 rB = pB - m_rbB.getCenterOfMassPosition();
    const btVector3 angularA = rA.cross(n);
    const btVector3 angularB = -rB.cross(n);
    for (int k = 0; k < 3; ++k) {
        info->m_J1linearAxis[k] = n[k];
        info->m_J1angularAxis[k] = angularA[k];
        info->m_J2linearAxis[k] = -n[k];
        info->m_J2angularAxis[k] = angularB[k];
    }
    info->m_constraintError[0] = info->fps * info->erp * (separation - length);
    info->m_lowerLimit[0] = ropeOnly ? btScalar(0) : -SIMD_INFINITY;
    info->m_upperLimit[0] = SIMD_INFINITY;
}
