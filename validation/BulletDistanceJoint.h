// BulletDistanceJoint: our rope and rod in Bullet, which has no joint that keeps two anchors at
// a distance. One row of Bullet's constraint interface, solved by its own solver with its
// defaults (the joints' error reduction, warm starting) as its joints are: the anchors' rate of
// separation along the line between them is driven to erp / dt of the length's error. A rod
// holds both ways; a rope only pulls, so its row's impulse is bounded to pulling.
//
// Terms (world frame): pA, pB the anchors; rA, rB their offsets from the centres of mass;
// n = (pB - pA) / |pB - pA|; L the length at creation. Row: J.v = n.(vA(pA) - vB(pB)), which
// is minus the rate of |pB - pA|, asked to be erp / dt (|pB - pA| - L). A positive impulse
// pulls A towards B.
#pragma once

#include <btBulletDynamicsCommon.h>

class BulletDistanceJoint final : public btTypedConstraint {
  public:
    /// Anchors in each body's frame; the length is their distance as the bodies stand now.
    BulletDistanceJoint(btRigidBody& a, btRigidBody& b, const btVector3& anchorA, const btVector3& anchorB,
                        bool ropeOnly);

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

  private:
    /// Anchors in the world frame from the bodies' present poses.
    btVector3 worldA() const;
    btVector3 worldB() const;

    btVector3 anchorA;  // A's frame (m)
    btVector3 anchorB;  // B's frame (m)
    bool ropeOnly;      // only pulls
    btScalar length;    // the distance kept (m)
};
