#include "collision/CollisionManager.h"

#include "collision/CollisionPair.h"
#include "collision/CollisionPools.h"
#include "collision/ConvexPolyhedronColTester.h"
#include "collision/StaticColTester.h"
#include "constraints/ContactConstraint.h"
#include "constraints/FrictionConstraint.h"
#include "core/RigidBody.h"
#include "core/World.h"
#include "geometry/WorldObject.h"

namespace {

/// Match score that an empty slot offers: larger than any squared distance a contact of one
/// pair can have from another (m^2).
constexpr float kEmptySlotScore = 99999.0f;

/// Removes pair from the chain of pairs that starts at head (linked through nextOfObject).
void unlinkFromObject(CollisionPair*& head, CollisionPair* pair) {
    for (CollisionPair** link = &head; *link != nullptr; link = &(*link)->nextOfObject) {
        if (*link == pair) {
            *link = pair->nextOfObject;
            return;
        }
    }
}

}  // namespace

void CollisionManager::touchPair(WorldObject* a, WorldObject* b) {
    a->inPair = true;
    b->inPair = true;

    // Canonical order: the static object first; else the lower id; two static objects, or two
    // objects with the same id (made outside a world), stay as given.
    WorldObject* objectA = a;
    WorldObject* objectB = b;
    if (a->isStatic != b->isStatic) {
        if (b->isStatic) {
            objectA = b;
            objectB = a;
        }
    } else if (!a->isStatic && b->id < a->id) {
        objectA = b;
        objectB = a;
    }

    if (CollisionPair* p = findPair(objectA, objectB)) {
        p->touched = 1;
        touchHint = p;
        return;
    }

    CollisionPair* pair = pools.pairs.acquire();
    if (pair == nullptr) {
        return;
    }
    pair->resetPair();
    if (!onNewPair(*pair, objectA, objectB)) {
        pools.pairs.release(pair);
        return;
    }
    pair->nextInManager = pairs;
    pairs = pair;
    pair->touched = 1;
    pair->objectA = objectA;
    pair->objectB = objectB;
    CollisionPair** tail = &objectA->pairList;
    while (*tail != nullptr) {
        tail = &(*tail)->nextOfObject;
    }
    *tail = pair;
    touchHint = pair;
}

CollisionPair* CollisionManager::findPair(const WorldObject* objectA, const WorldObject* objectB) const {
    // A pair is unique in objectA's list, so where the search starts does not change what
    // it finds. The static manager pairs the terrain with every object in list order every
    // frame, all in the terrain's list in that same order: searching from the head made each
    // frame quadratic in the objects, while the pair after the last one touched is almost
    // always the next one asked for.
    CollisionPair* start =
        touchHint != nullptr && touchHint->objectA == objectA ? touchHint->nextOfObject : nullptr;
    for (CollisionPair* p = start; p != nullptr; p = p->nextOfObject) {
        if (p->objectA == objectA && p->objectB == objectB) {
            return p;
        }
    }
    for (CollisionPair* p = objectA->pairList; p != nullptr && p != start; p = p->nextOfObject) {
        if (p->objectA == objectA && p->objectB == objectB) {
            return p;
        }
    }
    return nullptr;
}

void CollisionManager::prunePairs() {
    // Dead constraints leave the slots whether or not the simulation is paused: a single
    // step commits and gives them back to their pools, and the paused frames after it still
    // add static contacts, which must never meet a slot naming a released constraint.
    // Pairs leave their objects' lists here: the hint of findPair may name one of them.
    touchHint = nullptr;
    CollisionPair** link = &pairs;
    while (*link != nullptr) {
        CollisionPair* pair = *link;
        pair->dropDeadConstraints();
        if (pair->touched == 1) {
            pair->touched = 0;
            link = &pair->nextInManager;
            continue;
        }
        *link = pair->nextInManager;
        unlinkFromObject(pair->objectA->pairList, pair);
        pair->resetPair();
        pair->dropDeadConstraints();
        if (pair->convexTester != nullptr) {
            pools.convexTesters.release(pair->convexTester);
            pair->convexTester = nullptr;
        }
        if (pair->staticTester != nullptr) {
            pools.staticTesters.release(pair->staticTester);
            pair->staticTester = nullptr;
        }
        pools.pairs.release(pair);
    }
}

void CollisionManager::removeAllPairs() {
    // The first pass drops the unconfirmed pairs and clears the marks of the others; the
    // second drops the rest.
    prunePairs();
    prunePairs();
}

void CollisionManager::updateAll(World& world, float dt, bool paused) {
    pairCount = 0;
    for (CollisionPair* pair = pairs; pair != nullptr; pair = pair->nextInManager) {
        updatePair(*pair, world, dt, paused);
        ++pairCount;
    }
}

bool CollisionManager::addContact(World& world, CollisionPair& pair, const VECTOR& pointA,
                                  const VECTOR& normalA, const VECTOR& pointB, const VECTOR& normalB) {
    // A contact that matches an existing one adds nothing. Whether one matches does not depend
    // on the order the slots are tried in, and a pair offers much the same point frame after
    // frame: the slot of its last offer is tried first, and mostly ends the search there.
    const int last = pair.lastSlot;
    const ContactConstraint* lastContact = pair.contacts[last];
    const float lastScore = lastContact != nullptr
                                ? lastContact->matchDistance(pointA, normalA, pointB, normalB)
                                : kEmptySlotScore;
    if (lastScore == 0.0f) {
        return false;
    }
    // Otherwise the last empty slot when there is one, or else the contact farthest from the
    // new one (the first of equal ones); the slot tried first keeps its score.
    float best = 0.0f;
    int chosen = -1;
    for (int i = 0; i < CollisionPair::kMaxContacts; ++i) {
        if (pair.contacts[i] == nullptr) {
            best = kEmptySlotScore;
            chosen = i;
            continue;
        }
        float m = i == last ? lastScore : pair.contacts[i]->matchDistance(pointA, normalA, pointB, normalB);
        if (m == 0.0f) {
            pair.lastSlot = i;
            return false;
        }
        if (m > best) {
            best = m;
            chosen = i;
        }
    }
    if (chosen < 0) {
        return false;
    }

    // Refuse the contact as a whole when the world's array or a pool has no room for it.
    if (world.constraintCount > World::kMaxConstraints - kConstraintsPerContact) {
        return false;
    }
    ContactConstraint* contact = pools.contacts.acquire();
    FrictionConstraint* friction1 = contact != nullptr ? pools.frictions.acquire() : nullptr;
    FrictionConstraint* friction2 = friction1 != nullptr ? pools.frictions.acquire() : nullptr;
    if (friction2 == nullptr) {
        if (friction1 != nullptr) {
            pools.frictions.release(friction1);
        }
        if (contact != nullptr) {
            pools.contacts.release(contact);
        }
        return false;
    }

    RigidBody* bodyA = pair.objectA->body;
    RigidBody* bodyB = pair.objectB->body;
    contact->init(bodyA, bodyB, pointA, normalA, pointB, normalB,
                  combinedRestitution(bodyA->restitution, bodyB->restitution));
    const float friction = combinedFriction(bodyA->friction, bodyB->friction);

    // The first tangent across each normal, not normalised: the friction row takes it as given.
    VECTOR t1A = sideVector(normalA);
    VECTOR t1B = sideVector(normalB);
    friction1->init(*contact, t1A, t1B, friction, world.gravity);

    VECTOR t2A = cross(t1A, normalA);
    VECTOR t2B = cross(t1B, normalB);
    friction2->init(*contact, t2A, t2B, friction, world.gravity);
    contact->setModel(world.contactModel);
    if (world.contactModel.coulombFriction) {
        friction1->setCoulomb(nullptr);
        friction2->setCoulomb(friction1);
    }

    pair.lastSlot = chosen;
    world.addConstraint(contact);
    if (pair.contacts[chosen] != nullptr) {
        pair.contacts[chosen]->alive = false;
    }
    pair.contacts[chosen] = contact;
    world.addConstraint(friction1);
    if (pair.frictions1[chosen] != nullptr) {
        pair.frictions1[chosen]->alive = false;
    }
    pair.frictions1[chosen] = friction1;
    world.addConstraint(friction2);
    if (pair.frictions2[chosen] != nullptr) {
        pair.frictions2[chosen]->alive = false;
    }
    pair.frictions2[chosen] = friction2;
    return true;
}

void CollisionManager::dropDeadReferences() {
    for (CollisionPair* pair = pairs; pair != nullptr; pair = pair->nextInManager) {
        pair->dropDeadConstraints();
    }
}

void CollisionManager::reclaimConstraints() {
    FrictionConstraint* f = pools.frictions.firstInUse();
    while (f != nullptr) {
        FrictionConstraint* next = f->poolNext;
        if (!f->isAlive()) {
            pools.frictions.release(f);
        }
        f = next;
    }
    ContactConstraint* c = pools.contacts.firstInUse();
    while (c != nullptr) {
        ContactConstraint* next = c->poolNext;
        if (!c->isAlive()) {
            pools.contacts.release(c);
        }
        c = next;
    }
}
