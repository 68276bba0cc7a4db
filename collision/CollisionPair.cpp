#include "collision/CollisionPair.h"

#include "constraints/ContactConstraint.h"
#include "constraints/FrictionConstraint.h"

void CollisionPair::resetPair() {
    touched = 0;
    penetrated = false;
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
    for (int i = 0; i < kMaxContacts; ++i) {
        if (contacts[i] != nullptr && !contacts[i]->isAlive()) {
            contacts[i] = nullptr;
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
    for (int i = 0; i < kMaxContacts; ++i) {
        if (frictions1[i] != nullptr) {
            frictions1[i]->setContactCount(n);
        }
        if (frictions2[i] != nullptr) {
            frictions2[i]->setContactCount(n);
        }
    }
}
