// FrictionConstraint: resists sliding at one contact point along one tangent. Two of them
// hang on every contact (their `parent`) and end with it. In the engine's own model the bound
// is not the contact's normal impulse but a share of the supported body's weight projected on
// the normal; in Coulomb's (setCoulomb) it is mu times the contact's normal impulse, found as
// the passes go, with the first tangent turned along the slide.
//
// A velocity row alone forgets where the contact stood: the residual speeds that a solve of a
// few passes leaves in a stack add up from step to step, and a pile at rest walked apart. So
// in the engine's model a friction on a contact remembers where the contact began on A and
// asks, within the bound, for the sliding speed that takes part of B's point's parting from
// there back (the stick); a slide drags that point along, so a body that slid and stopped
// stays where it stopped. Coulomb's rows stay the textbook's, on velocities alone.
//
// Terms (world frame, from the bodies' predicted poses newTransform): rA, rB the offsets of
// the contact points from the centres; pA, pB the points; tA, tB the tangents; nA, nB the
// outward normals; t the tangent of the supporting body. The row J = (-t, -(rA x t), t, rB x t)
// gives J.v = t.(velocity of B's point - velocity of A's point), the sliding speed along t.
#pragma once

#include <optional>

#include "core/Constraint.h"
#include "core/Transform.h"
#include "core/Vector.h"

class ContactConstraint;

class FrictionConstraint final : public Constraint {
  public:
    /// World quantities of the friction point, from the bodies' predicted poses.
    struct Geometry {
        VECTOR rA;  // offset of A's point from A's centre
        VECTOR pA;  // A's point
        VECTOR rB;  // offset of B's point from B's centre
        VECTOR pB;  // B's point
        VECTOR tA;  // tangent attached to A
        VECTOR tB;  // tangent attached to B
        VECTOR nA;  // outward normal of A
        VECTOR nB;  // outward normal of B
    };

    /// World-frame points and directions, carried into each body's frame through its
    /// predicted pose. Inactive until setContactCount.
    void init(RigidBody* a, RigidBody* b, const VECTOR& pointA, const VECTOR& tangentA, const VECTOR& normalA,
              const VECTOR& pointB, const VECTOR& tangentB, const VECTOR& normalB, float friction,
              const VECTOR& gravity);
    /// A friction on `contact`, which becomes its parent: the contact's bodies, anchors and
    /// normals, and the world-frame tangents carried into each body's frame. The rows take
    /// the contact's world offsets of the step, so the contact must be solved in the same list.
    void init(ContactConstraint& contact, const VECTOR& tangentA, const VECTOR& tangentB, float friction,
              const VECTOR& gravity);
    /// Shares the supported body's weight among `count` contacts: the body whose normal
    /// faces up supports, and bound = (load / count) g cos^2(theta) for a vertical gravity
    /// g at angle theta from that normal. A count below 1 leaves the constraint unloaded.
    void setContactCount(int count);
    /// setContactCount with what the frictions of one pair share: poseA maps bodyA's predicted
    /// pose, poseB bodyB's once made (here, when B first turns out to support: A supports
    /// mostly), and down = normalise(gravity) for their common gravity.
    void setContactCount(int count, const WorldMapping& poseA, std::optional<WorldMapping>& poseB,
                         const VECTOR& down);
    /// The load setContactCount gave `twin`, another friction on the same contact with the same
    /// gravity: its inputs are this one's, so is its result.
    void copyLoadOf(const FrictionConstraint& twin);
    /// Coulomb's bound from here on: mu times the contact's normal impulse. The first tangent
    /// of a contact (`first` null) turns along the slide while the contact slides; the second
    /// (`first` the first tangent's friction on the same contact) stays square to it and takes
    /// what the first leaves of the cone mu P_n.
    void setCoulomb(const FrictionConstraint* first);
    Geometry geometry() const;

    int getType() const override { return 3; }
    void drawDetails() override;
    /// How far a contact's two points may part along a tangent before the point where the
    /// contact began follows (m): a slide moves it, a creep of a body at rest is pulled back.
    static constexpr float kStickReach = 0.005f;
    /// Share of that parting which the row closes per step (1): at most kStickReach *
    /// kStickRate / dt, 1.5 cm/s at 60 Hz, so that the pull never shakes a stack itself.
    static constexpr float kStickRate = 0.05f;

    /// On a contact: Coulomb's rows turn the tangents along the slide while the contact pushes
    /// this step; the engine's measure how far the contact's points parted along them.
    void prepare(float dt) override;
    /// The row along the supporting body's tangent. On a contact it takes the contact's offsets
    /// of this step (its update turned the same anchors through the same poses); Coulomb's has
    /// no row while the contact, which carries its load, gives none.
    bool getRow(int row, JacobianRow& out) override;
    /// On a contact in the engine's model, the sliding speed that takes back kStickRate of the
    /// parting per step; else 0: the row drives the sliding speed to zero.
    float bias(int row, float dt) override;
    /// Within plus or minus friction x bound (the engine's own model).
    ImpulseBounds impulseBounds(int row) const override;
    /// Coulomb's: mu times the contact's impulse, within what the first tangent leaves.
    BoundLink boundLink(int row) const override;
    /// Coulomb's rows need a contact that shares the load; the engine's own, a load.
    bool isActive() const override { return loaded && (coulomb ? contact != nullptr : bound > 0.0f); }
    /// Its tangent turns with the supporting body, so the row keeps its direction while the
    /// contact lasts.
    bool carriesImpulse() const override { return true; }
    /// The one route, with direct calls.
    void prepareRows(StepRows& rows, float dt) override;

    // First what a step's rows read, so that it shares as few cache lines as it can.
    VECTOR tangentA;                             // friction direction, A's frame; init
    VECTOR tangentB;                             // friction direction, B's frame; init
    const ContactConstraint* contact = nullptr;  // the contact whose anchors these are; init
    float bound = 0.0f;       // normal force share limiting the impulse (N); setContactCount
    float friction = 0.0f;    // coefficient mu (1); init
    bool loaded = false;      // bound set by setContactCount
    bool supportIsA = false;  // A supports (its tangent is used); true after init
    int contactCount = 0;     // contacts sharing the weight; setContactCount
    bool coulomb = false;     // bound by the contact's normal impulse; setCoulomb
    const FrictionConstraint* coneFirst = nullptr;  // Coulomb's second tangent: the first one; setCoulomb
    VECTOR gravity;                                 // world gravity (m/s^2); init
    VECTOR anchorA;                                 // contact point, A's frame; init
    VECTOR anchorB;                                 // contact point, B's frame; init
    VECTOR normalA;                                 // outward normal of A, A's frame; init
    VECTOR normalB;                                 // outward normal of B, B's frame; init
    VECTOR stickA;                                  // where the contact began on A, A's frame; init,
                                                    //   dragged by prepare when B's point parts farther
    float stickSpeed = 0.0f;                        // the row's bias this step; prepare
    FrictionConstraint* poolNext = nullptr;         // by the pool
    FrictionConstraint* poolPrev = nullptr;         // by the pool

  private:
    /// Both inits' start of a contact's life: no load yet, coefficient mu, gravity g.
    void resetLoad(float mu, const VECTOR& g);
    /// Coulomb's rows: turns the tangents along the slide of the predicted velocities at the
    /// contact when it slides (first tangent along it, second square to it about the normal).
    void followSlide(const VECTOR& rA, const VECTOR& rB);
    /// The row from the offsets rA, rB and the supporting body's tangent t.
    static void rowFrom(const VECTOR& rA, const VECTOR& rB, const VECTOR& t, JacobianRow& out);
};
