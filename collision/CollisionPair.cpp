#include "collision/CollisionPair.h"

#include <cstring>
#include <optional>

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
    // quaternion inverse) are made once for all of them, with the same results; B's only when
    // one of them needs it.
    RigidBody* bodyA = objectA != nullptr ? objectA->body : nullptr;
    RigidBody* bodyB = objectB != nullptr ? objectB->body : nullptr;
    const bool shared = bodyA != nullptr && bodyB != nullptr;
    const WorldMapping poseA(shared ? bodyA->newTransform : TRANSFORM());
    std::optional<WorldMapping> poseB;
    // Frictions made under one gravity (all of them, unless it changed while the pair lived)
    // share its direction, normalised once; equal bits give equal results.
    VECTOR downOf;
    VECTOR down;
    bool downKnown = false;
    const auto load = [&](FrictionConstraint& f) {
        if (!shared || f.bodyA != bodyA || f.bodyB != bodyB) {
            f.setContactCount(n);
            return;
        }
        if (!downKnown || std::memcmp(&downOf, &f.gravity, sizeof(VECTOR)) != 0) {
            downOf = f.gravity;
            down = normalise(downOf);
            downKnown = true;
        }
        f.setContactCount(n, poseA, poseB, down);
    };
    for (int i = 0; i < kMaxContacts; ++i) {
        FrictionConstraint* first = frictions1[i];
        FrictionConstraint* second = frictions2[i];
        if (first != nullptr) {
            load(*first);
        }
        if (second == nullptr) {
            continue;
        }
        // The second tangent of a contact has the first one's bodies, normals and gravity:
        // the same load.
        if (first != nullptr && second->contact != nullptr && second->contact == first->contact) {
            second->copyLoadOf(*first);
        } else {
            load(*second);
        }
    }
}
