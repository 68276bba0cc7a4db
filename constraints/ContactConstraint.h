// ContactConstraint: keeps two bodies from interpenetrating at one contact point. It pushes
// only, corrects penetration beyond a slop, adds restitution unless it starts a step already
// pushing (a warm start), and ends itself when its two contact points drift apart.
//
// Terms (world frame, from the bodies' predicted poses newTransform): rA, rB the offsets of
// the contact points from the centres; pA, pB the contact points; nA the outward normal of
// A's surface (towards B), nB that of B's surface (towards A). For a proper contact
// nA ~ -nB. The row J = (nB, rA x nB, nA, rB x nA) gives J.v = the separating speed, and a
// positive impulse pushes A along nB and B along nA, apart.
#pragma once

#include "core/Constraint.h"
#include "core/ContactModel.h"
#include "core/Transform.h"
#include "core/Vector.h"

class ContactConstraint final : public Constraint {
  public:
    /// Penetration tolerated before positional correction starts (m).
    static constexpr float kSlop = 0.01f;
    /// Share of the penetration beyond the slop removed per step (1).
    static constexpr float kCorrectionRate = 0.1f;
    /// Squared distance between the two contact points beyond which the contact ends (m^2).
    static constexpr float kBreakDistanceSq = 0.025f;
    /// Squared distance under which a new contact point matches this one (m^2).
    static constexpr float kMatchDistanceSq = 0.025f;
    /// Share of the overlap past the slop that one pose pass removes, when overlap is corrected
    /// by pose (1): most of it, but not all, since the passes work one contact at a time.
    static constexpr float kPoseCorrectionRate = 0.8f;
    /// Overlap beyond which a contact that corrects by pose does so (m): a hit's depth, as
    /// Bullet's split impulse has it. Below it the contact corrects by speed as the engine's own
    /// model does: in a stack whose passes do not converge (a cold pile of boxes), pose passes on
    /// every resting contact keep turning the boxes against each other, and within seconds they
    /// throw boxes off the pile.
    static constexpr float kPoseDepth = 0.04f;

    /// World quantities of the contact, from the bodies' predicted poses.
    struct Geometry {
        VECTOR rA;  // offset of A's contact point from A's centre
        VECTOR pA;  // A's contact point
        VECTOR rB;  // offset of B's contact point from B's centre
        VECTOR pB;  // B's contact point
        VECTOR nA;  // outward normal of A, towards B
        VECTOR nB;  // outward normal of B, towards A
    };

    /// World-frame points and normals, carried into each body's frame through its predicted pose.
    void init(RigidBody* a, RigidBody* b, const VECTOR& pointA, const VECTOR& normalA, const VECTOR& pointB,
              const VECTOR& normalB, float restitution);
    /// 0 when the new contact coincides with this one (either point matched, or A's point on
    /// the new B point), otherwise the squared distance between the two point sums.
    /// The normals do not take part.
    float matchDistance(const VECTOR& pointA, const VECTOR& normalA, const VECTOR& pointB,
                        const VECTOR& normalB) const;
    Geometry geometry() const;
    /// Takes the model's restitution threshold and way of correcting overlap (after init, which
    /// leaves the engine's own: bounce at every speed, correct by speed).
    void setModel(const ContactModel& model);

    /// getType of a contact.
    static constexpr int kType = 2;

    int getType() const override { return kType; }
    void drawDetails() override;
    /// The step's geometry (stepGeometry) and the depth it gives.
    void update() override;
    /// The restitution speed, from the step's geometry.
    void prepare(float dt) override;
    /// The row of the step's geometry.
    bool getRow(int row, JacobianRow& out) override;
    float bias(int row, float dt) override;
    /// Pushes only: at least 0, no upper limit.
    ImpulseBounds impulseBounds(int row) const override;
    bool isActive() const override { return depth > 0.0f; }
    /// A kept contact point keeps its row; a new point is a new constraint, from zero.
    bool carriesImpulse() const override { return true; }
    /// The one route, with direct calls.
    void prepareRows(StepRows& rows, float dt) override;
    /// When overlap is corrected by pose: kPoseCorrectionRate of the overlap past the slop of the
    /// predicted poses, removed by moving both bodies along the normal as an impulse on the
    /// contact's row would, scaled to a distance.
    void projectPose() override;
    /// Overlap goes by pose here: the model asks it and neither body is fixed.
    bool correctsByPose() const;

    VECTOR anchorA;                         // contact point, A's frame; init
    VECTOR anchorB;                         // contact point, B's frame; init
    VECTOR normalA;                         // outward normal of A, A's frame; init
    VECTOR normalB;                         // outward normal of B, B's frame; init
    float depth = 0.0f;                     // penetration (m), > 0 on overlap; update, every step
    float restitution = 0.0f;               // coefficient (1); init
    float restitutionVelocity = 0.0f;       // separating speed restitution asks (m/s); prepare, every step
    float restitutionThreshold = 0.0f;      // closing speed below which it does not bounce (m/s); setModel
    bool depthByPose = false;               // overlap corrected by projectPose, not by bias; setModel
    Geometry stepGeometry;                  // geometry() at the last update: the step's rows and
                                            //   those of the frictions on this contact read it
    ContactConstraint* poolNext = nullptr;  // by the pool
    ContactConstraint* poolPrev = nullptr;  // by the pool

  private:
    /// The row of the geometry g.
    static void rowFrom(const Geometry& g, JacobianRow& out);
};
