#include "collision/CollisionPair.h"

#include "constraints/ContactConstraint.h"
#include "constraints/FrictionConstraint.h"
#include "core/RigidBody.h"
#include "core/Transform.h"
#include "geometry/WorldObject.h"

void CollisionPair::resetPair() {
    touched = 0;
    penetrated = false;
    lastSlot = 0;
    objectA = nullptr;
    objectB = nullptr;
    nextOfObject = nullptr;
    nextInManager = nullptr;
    for (int i = 0; i < kMaxContacts; ++i) {
        if (contacts[i] != nullptr) {
            contacts[i]->alive = false;
        }
        if (frictions1[i] != nullptr) {
            frictions1[i]->alive = false;
        }
        if (frictions2[i] != nullptr) {
            frictions2[i]->alive = false;
        }
    }
}

void CollisionPair::dropDeadConstraints() {
    // A slot's frictions live exactly as long as its contact (see the slots below), so the
    // contact alone tells whether the slot ends: the frictions are not read, which spares a
    // cache miss on each of them for every pair in every frame.
    for (int i = 0; i < kMaxContacts; ++i) {
        if (contacts[i] != nullptr) {
            if (!contacts[i]->isAlive()) {
                contacts[i] = nullptr;
                frictions1[i] = nullptr;
                frictions2[i] = nullptr;
            }
            continue;
        }
        if (frictions1[i] != nullptr && !frictions1[i]->isAlive()) {
            frictions1[i] = nullptr;
        }
        if (frictions2[i] != nullptr && !frictions2[i]->isAlive()) {
            frictions2[i] = nullptr;
        }
    }
}

int CollisionPair::contactCount() const {
    int n = 0;
    for (const ContactConstraint* c : contacts) {
        if (c != nullptr) {
            ++n;
        }
    }
    return n;
}

void CollisionPair::updateFrictionShares() {
    int n = contactCount();
    // Every friction of the pair joins the same two bodies: their poses' mappings (each with a
    // quaternion inverse) are made once for all of them, with the same results.
    RigidBody* bodyA = objectA != nullptr ? objectA->body : nullptr;
    RigidBody* bodyB = objectB != nullptr ? objectB->body : nullptr;
    const bool shared = bodyA != nullptr && bodyB != nullptr;
    const WorldMapping poseA(shared ? bodyA->newTransform : TRANSFORM());
    const WorldMapping poseB(shared ? bodyB->newTransform : TRANSFORM());
    for (int i = 0; i < kMaxContacts; ++i) {
        for (FrictionConstraint* f : {frictions1[i], frictions2[i]}) {
            if (f == nullptr) {
                continue;
            }
            // The second tangent of a contact has the first one's bodies, normals and gravity:
            // the same load.
            if (f == frictions2[i] && frictions1[i] != nullptr && f->contact != nullptr &&
                f->contact == frictions1[i]->contact) {
                f->copyLoadOf(*frictions1[i]);
                continue;
            }
            if (shared && f->bodyA == bodyA && f->bodyB == bodyB) {
                f->setContactCount(n, poseA, poseB);
            } else {
                f->setContactCount(n);
            }
        }
    }
}
