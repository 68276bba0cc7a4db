#include "constraints/FrictionConstraint.h"

#include <cmath>

#include "constraints/ContactConstraint.h"
#include "core/DebugDraw.h"
#include "core/RigidBody.h"
#include "core/StepRows.h"
#include "core/Transform.h"

namespace {

/// Sliding speed above which Coulomb's first tangent turns along the slide (m/s): below it the
/// direction of a creeping contact is noise and the tangents stay where they were.
constexpr float kSlideTurnSpeed = 0.01f;

}  // namespace

void FrictionConstraint::init(RigidBody* a, RigidBody* b, const VECTOR& pointA, const VECTOR& tA,
                              const VECTOR& nA, const VECTOR& pointB, const VECTOR& tB, const VECTOR& nB,
                              float mu, const VECTOR& g) {
    Constraint::init(a, b);
    anchorA = toLocal(a->newTransform, pointA);
    anchorB = toLocal(b->newTransform, pointB);
    tangentA = toLocalDirection(a->newTransform, tA);
    tangentB = toLocalDirection(b->newTransform, tB);
    normalA = toLocalDirection(a->newTransform, nA);
    normalB = toLocalDirection(b->newTransform, nB);
    resetLoad(mu, g);
    contact = nullptr;
    stickA = anchorA;
}

void FrictionConstraint::setCoulomb(const FrictionConstraint* first) {
    coulomb = true;
    coneFirst = first;
}

void FrictionConstraint::resetLoad(float mu, const VECTOR& g) {
    loaded = false;
    supportIsA = true;
    bound = 0.0f;
    contactCount = 0;
    gravity = g;
    friction = mu;
    coulomb = false;
    coneFirst = nullptr;
}

void FrictionConstraint::init(ContactConstraint& c, const VECTOR& tA, const VECTOR& tB, float mu,
                              const VECTOR& g) {
    Constraint::init(c.bodyA, c.bodyB);
    // The contact took its anchors and normals from the same poses: the same values, so its
    // world offsets of a step are this friction's too.
    anchorA = c.anchorA;
    anchorB = c.anchorB;
    tangentA = toLocalDirection(bodyA->newTransform, tA);
    tangentB = toLocalDirection(bodyB->newTransform, tB);
    normalA = c.normalA;
    normalB = c.normalB;
    resetLoad(mu, g);
    parent = &c;
    contact = &c;
    stickA = anchorA;
}

FrictionConstraint::Geometry FrictionConstraint::geometry() const {
    Geometry g;
    g.rA = toWorldDirection(bodyA->newTransform, anchorA);
    g.pA = bodyA->newTransform.position + g.rA;
    g.rB = toWorldDirection(bodyB->newTransform, anchorB);
    g.pB = bodyB->newTransform.position + g.rB;
    g.tA = toWorldDirection(bodyA->newTransform, tangentA);
    g.tB = toWorldDirection(bodyB->newTransform, tangentB);
    g.nA = toWorldDirection(bodyA->newTransform, normalA);
    g.nB = toWorldDirection(bodyB->newTransform, normalB);
    return g;
}

void FrictionConstraint::setContactCount(int count) {
    std::optional<WorldMapping> poseB;
    setContactCount(count, WorldMapping(bodyA->newTransform), poseB, normalise(gravity));
}

void FrictionConstraint::setContactCount(int count, const WorldMapping& poseA,
                                         std::optional<WorldMapping>& poseB, const VECTOR& down) {
    contactCount = count;
    // No contacts to share the weight among: nothing to bound, so the row stays out.
    if (count < 1) {
        loaded = false;
        bound = 0.0f;
        return;
    }
    loaded = true;
    // Only the normals of the geometry are needed, B's only when A does not support; this
    // runs for every friction of a pair whenever the pair offers a contact, in every frame.
    const VECTOR nA = poseA.toWorldDirection(normalA);
    // The supporting body is the one whose outward normal faces against gravity; the load is
    // the other body's weight. h = cos(theta) and -(gravity . n) = g cos(theta).
    float h = -dot(down, nA);
    VECTOR n;
    float load;
    supportIsA = h > 0.0f;
    if (supportIsA) {
        n = nA;
        load = bodyB->mass;
    } else {
        if (!poseB) {
            poseB.emplace(bodyB->newTransform);
        }
        const VECTOR nB = poseB->toWorldDirection(normalB);
        n = nB;
        h = -dot(down, nB);
        load = bodyA->mass;
    }
    bound = -(load / static_cast<float>(count)) * h * dot(gravity, n);
}

void FrictionConstraint::copyLoadOf(const FrictionConstraint& twin) {
    contactCount = twin.contactCount;
    loaded = twin.loaded;
    supportIsA = twin.supportIsA;
    bound = twin.bound;
}

ImpulseBounds FrictionConstraint::impulseBounds(int row) const {
    (void)row;
    // The limit bounds the total impulse of one step; it is not scaled by dt.
    const float limit = friction * bound;
    return {-limit, limit};
}

bool FrictionConstraint::getRow(int row, JacobianRow& out) {
    (void)row;
    if (contact != nullptr) {
        // Coulomb's load is the contact's own impulse: no row while the contact gives none.
        if (coulomb && !contact->isActive()) {
            return false;
        }
        // The contact's update turned the same anchors through the same poses this step.
        const VECTOR t = supportIsA ? toWorldDirection(bodyA->newTransform, tangentA)
                                    : toWorldDirection(bodyB->newTransform, tangentB);
        rowFrom(contact->stepGeometry.rA, contact->stepGeometry.rB, t, out);
        return true;
    }
    // The tangent turns with the supporting surface. Only the offsets and that tangent of
    // geometry() are needed: three rotations instead of eight.
    const WorldMapping poseA(bodyA->newTransform);
    const WorldMapping poseB(bodyB->newTransform);
    const VECTOR rA = poseA.toWorldDirection(anchorA);
    const VECTOR rB = poseB.toWorldDirection(anchorB);
    VECTOR t = supportIsA ? poseA.toWorldDirection(tangentA) : poseB.toWorldDirection(tangentB);
    rowFrom(rA, rB, t, out);
    return true;
}

void FrictionConstraint::rowFrom(const VECTOR& rA, const VECTOR& rB, const VECTOR& t, JacobianRow& out) {
    out.linA = -t;
    out.angA = -cross(rA, t);
    out.linB = t;
    out.angB = cross(rB, t);
}

BoundLink FrictionConstraint::boundLink(int row) const {
    (void)row;
    if (!coulomb) {
        return {};
    }
    return BoundLink{contact, coneFirst, friction};
}

void FrictionConstraint::prepare(float dt) {
    stickSpeed = 0.0f;
    if (contact == nullptr) {
        return;
    }
    if (coulomb) {
        // The textbook's friction acts on velocities alone: no stick.
        if (contact->isActive()) {
            followSlide(contact->stepGeometry.rA, contact->stepGeometry.rB);
        }
        return;
    }
    // How far B's point has parted along the tangent from where the contact began on A. Within
    // kStickReach the row closes kStickRate of it per step; beyond, the stick point follows B's
    // point (a slide), so that a contact that slid and stopped is pulled back no further.
    const VECTOR t = supportIsA ? toWorldDirection(bodyA->newTransform, tangentA)
                                : toWorldDirection(bodyB->newTransform, tangentB);
    const VECTOR stick = toWorld(bodyA->newTransform, stickA);
    float parted = dot(contact->stepGeometry.pB - stick, t);
    // Apart, the contact holds nothing: its stick begins again where it next touches.
    if (contact->depth < 0.0f) {
        stickA = toLocal(bodyA->newTransform, stick + t * parted);
        return;
    }
    if (std::fabs(parted) > kStickReach) {
        const float excess = parted - std::copysign(kStickReach, parted);
        stickA = toLocal(bodyA->newTransform, stick + t * excess);
        parted -= excess;
    }
    // A warm start carries the impulse that held the contact last step, which takes the creep
    // back by itself (the warm pile comes to rest): the stick is for a step that starts from
    // zero. Pulling on top of the carried impulse kept a warm pile trembling at 0.1 m/s.
    stickSpeed = impulses[0] == 0.0f ? parted * (kStickRate / dt) : 0.0f;
}

float FrictionConstraint::bias(int row, float dt) {
    (void)row;
    (void)dt;
    return stickSpeed;
}

void FrictionConstraint::prepareRows(StepRows& rows, float dt) {
    rows.addRowsOf(*this, dt);
}

void FrictionConstraint::followSlide(const VECTOR& rA, const VECTOR& rB) {
    // The slide of B's point over A's, from the velocities predicted before any impulse of the
    // step: both tangents of a contact read the same, so they turn alike.
    const VECTOR slide = (bodyB->newLinearVelocity + cross(bodyB->newAngularVelocity, rB)) -
                         (bodyA->newLinearVelocity + cross(bodyA->newAngularVelocity, rA));
    const VECTOR n = supportIsA ? toWorldDirection(bodyA->newTransform, normalA)
                                : toWorldDirection(bodyB->newTransform, normalB);
    const VECTOR along = slide - n * dot(slide, n);
    const float speedSq = lengthSq(along);
    if (speedSq <= kSlideTurnSpeed * kSlideTurnSpeed) {
        return;
    }
    VECTOR t = along * (1.0f / std::sqrt(speedSq));
    if (coneFirst != nullptr) {
        t = cross(t, n);
    }
    tangentA = toLocalDirection(bodyA->newTransform, t);
    tangentB = toLocalDirection(bodyB->newTransform, t);
}

void FrictionConstraint::drawDetails() {
    if (renderer == nullptr) {
        return;
    }
    Geometry g = geometry();
    renderer->applyTransform(TRANSFORM());
    renderer->plainColorMode();
    renderer->setColor(0.0f, 0.0f, 0.0f);
    renderer->drawDirection(g.pA, g.tA);
    renderer->drawDirection(g.pB, g.tB);
}
