#include "constraints/ContactConstraint.h"

#include <algorithm>
#include <limits>

#include "core/DebugDraw.h"
#include "core/RigidBody.h"
#include "core/StepRows.h"
#include "core/Transform.h"

namespace {

/// Colour intensity of an inactive contact's arrows, relative to an active one (1).
constexpr float kInactiveBrightness = 0.5f;

}  // namespace

void ContactConstraint::init(RigidBody* a, RigidBody* b, const VECTOR& pointA, const VECTOR& nA,
                             const VECTOR& pointB, const VECTOR& nB, float e) {
    Constraint::init(a, b);
    anchorA = toLocal(a->newTransform, pointA);
    anchorB = toLocal(b->newTransform, pointB);
    normalA = toLocalDirection(a->newTransform, nA);
    normalB = toLocalDirection(b->newTransform, nB);
    depth = 0.0f;
    restitution = e;
    restitutionVelocity = 0.0f;
    restitutionThreshold = 0.0f;
    depthByPose = false;
}

void ContactConstraint::setModel(const ContactModel& model) {
    restitutionThreshold = model.restitutionThreshold;
    depthByPose = model.posePasses > 0;
}

ContactConstraint::Geometry ContactConstraint::geometry() const {
    // Two rotations per pose: each pose's quaternion inverse is derived once.
    const WorldMapping poseA(bodyA->newTransform);
    const WorldMapping poseB(bodyB->newTransform);
    Geometry g;
    g.rA = poseA.toWorldDirection(anchorA);
    g.pA = bodyA->newTransform.position + g.rA;
    g.rB = poseB.toWorldDirection(anchorB);
    g.pB = bodyB->newTransform.position + g.rB;
    g.nA = poseA.toWorldDirection(normalA);
    g.nB = poseB.toWorldDirection(normalB);
    return g;
}

float ContactConstraint::matchDistance(const VECTOR& pointA, const VECTOR& nA, const VECTOR& pointB,
                                       const VECTOR& nB) const {
    (void)nA;
    (void)nB;
    // Only the two points are needed: the normals of geometry() would cost two more rotations.
    const VECTOR pA = bodyA->newTransform.position + toWorldDirection(bodyA->newTransform, anchorA);
    const VECTOR pB = bodyB->newTransform.position + toWorldDirection(bodyB->newTransform, anchorB);
    if (lengthSq(pA - pointA) < kMatchDistanceSq && lengthSq(pB - pointB) < kMatchDistanceSq) {
        return 0.0f;
    }
    if (lengthSq(pA - pointB) < kMatchDistanceSq) {
        return 0.0f;
    }
    return lengthSq((pA + pB) - (pointA + pointB));
}

void ContactConstraint::update() {
    // Kept for the step's rows: this one's and those of the frictions on this contact.
    stepGeometry = geometry();
    const Geometry& g = stepGeometry;
    // Measured along both normals, so a contact whose normals drifted apart still reports
    // overlap when either side sees it.
    depth = std::max(-dot(g.pA - g.pB, g.nB), -dot(g.pB - g.pA, g.nA));
    if (lengthSq(g.pA - g.pB) > kBreakDistanceSq) {
        alive = false;
    }
}

void ContactConstraint::prepare(float dt) {
    (void)dt;
    const Geometry& g = stepGeometry;
    // A contact that starts the step already pushing, its impulse carried over from the last
    // step by a warm start, is resting, not hitting: it does not bounce. Bouncing on every
    // resting contact would turn the small approach speeds of a settling stack, which a warm
    // start resolves far better than a start from zero, into rocking that never dies out. A
    // cold step zeroes every impulse first, so there every contact keeps its restitution.
    if (impulses[0] > 0.0f) {
        restitutionVelocity = 0.0f;
        return;
    }
    // Restitution from the committed velocities: the approach speed before any impulse of
    // this step and before its gravity.
    VECTOR uA = bodyA->pointVelocity(g.pA);
    VECTOR uB = bodyB->pointVelocity(g.pB);
    // Below the threshold a contact closes without bouncing; the threshold is 0 unless asked.
    if (restitutionThreshold > 0.0f &&
        std::max(-dot(uB - uA, g.nA), -dot(uA - uB, g.nB)) < restitutionThreshold) {
        restitutionVelocity = 0.0f;
        return;
    }
    float f = -dot(uB - uA, g.nA) * restitution;
    if (f > 0.0f) {
        restitutionVelocity = f;
        return;
    }
    f = -dot(uA - uB, g.nB) * restitution;
    restitutionVelocity = f > 0.0f ? f : 0.0f;
}

float ContactConstraint::bias(int row, float dt) {
    (void)row;
    // Within the slop only approach is cancelled; beyond it kCorrectionRate of the excess
    // penetration is removed per step: separating speed (depth - slop) * rate / dt.
    // Corrected by pose, a hit's overlap adds no speed; a resting contact's small overlap keeps
    // its separating speed, which the stacks' unconverged passes need to stay up.
    if (depth < kSlop || (correctsByPose() && depth > kPoseDepth)) {
        return -restitutionVelocity;
    }
    return -((depth - kSlop) * (kCorrectionRate / dt) + restitutionVelocity);
}

ImpulseBounds ContactConstraint::impulseBounds(int row) const {
    (void)row;
    // A contact pushes, never pulls.
    return {0.0f, std::numeric_limits<float>::infinity()};
}

bool ContactConstraint::getRow(int row, JacobianRow& out) {
    (void)row;
    rowFrom(stepGeometry, out);
    return true;
}

void ContactConstraint::rowFrom(const Geometry& g, JacobianRow& out) {
    out.linA = g.nB;
    out.angA = cross(g.rA, g.nB);
    out.linB = g.nA;
    out.angB = cross(g.rB, g.nA);
}

void ContactConstraint::prepareRows(StepRows& rows, float dt) {
    rows.addRowsOf(*this, dt);
}

bool ContactConstraint::correctsByPose() const {
    // Against a fixed body the separating speed stays: pose passes that push a box out of another
    // box may push it into the ground, where only a speed brings it back before it is through.
    return depthByPose && !bodyA->fixed && !bodyB->fixed;
}

void ContactConstraint::projectPose() {
    // An ended contact's anchors no longer say where the bodies touch.
    if (!correctsByPose() || !isAlive()) {
        return;
    }
    const Geometry g = geometry();
    const float depthNow = std::max(-dot(g.pA - g.pB, g.nB), -dot(g.pB - g.pA, g.nA));
    if (depthNow <= kPoseDepth) {
        return;
    }
    const float overlap = depthNow - kSlop;
    JacobianRow row;
    rowFrom(g, row);
    // A positional impulse p (kg m) along the row moves A by linA p / mA and turns it by
    // WA angA p, B likewise; a fixed body does not move, so only the moving ones share the
    // overlap (unlike the solver's rows, where a fixed body's mass counts).
    const VECTOR turnA = bodyA->worldInverseInertia * row.angA;
    const VECTOR turnB = bodyB->worldInverseInertia * row.angB;
    float k = 0.0f;
    if (!bodyA->fixed) {
        k += lengthSq(row.linA) / bodyA->mass + dot(row.angA, turnA);
    }
    if (!bodyB->fixed) {
        k += lengthSq(row.linB) / bodyB->mass + dot(row.angB, turnB);
    }
    if (k <= 0.0f) {
        return;
    }
    const float p = kPoseCorrectionRate * overlap / k;
    bodyA->movePredictedPose(row.linA * (p / bodyA->mass), turnA * p);
    bodyB->movePredictedPose(row.linB * (p / bodyB->mass), turnB * p);
}

void ContactConstraint::drawDetails() {
    if (renderer == nullptr) {
        return;
    }
    Geometry g = geometry();
    float k = isActive() ? 1.0f : kInactiveBrightness;
    renderer->applyTransform(TRANSFORM());
    renderer->plainColorMode();
    renderer->setColor(k, 0.0f, 0.0f);
    renderer->drawDirection(g.pA, g.nA);
    renderer->setColor(0.0f, k, 0.0f);
    renderer->drawDirection(g.pB, g.nB);
}
