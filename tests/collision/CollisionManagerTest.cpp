#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "TestUtil.h"
#include "collision/CollisionManager.h"
#include "collision/CollisionPair.h"
#include "collision/CollisionPools.h"
#include "collision/ConvexPolyhedronColTester.h"
#include "constraints/ContactConstraint.h"
#include "constraints/FrictionConstraint.h"
#include "core/RigidBody.h"
#include "core/World.h"
#include "geometry/WorldObject.h"

namespace {

/// The base manager with a convex tester from the pool as its only per-pair state.
class TestManager final : public CollisionManager {
  public:
    using CollisionManager::CollisionManager;
    bool onNewPair(CollisionPair& pair, WorldObject*, WorldObject*) override {
        ++newPairs;
        pair.convexTester = pools.convexTesters.acquire();
        return pair.convexTester != nullptr;
    }
    int newPairs = 0;
};

/// Objects with bodies at the origin, a world and a manager on small pools.
struct Fixture {
    explicit Fixture(int contacts = 64, int frictions = 128, int pairs = 16, int testers = 16)
        : pools(contacts, testers, frictions, pairs, 16), manager(pools), world(std::make_unique<World>()) {}

    WorldObject* object(bool isStatic = false) {
        objects.push_back(std::make_unique<WorldObject>());
        bodies.push_back(std::make_unique<RigidBody>(objects.back().get()));
        objects.back()->body = bodies.back().get();
        objects.back()->isStatic = isStatic;
        return objects.back().get();
    }
    /// Touches the given pairs as one frame's broad phase and prunes.
    void frame(const std::vector<std::pair<WorldObject*, WorldObject*>>& touched) {
        for (const auto& [a, b] : touched) {
            manager.touchPair(a, b);
        }
        manager.prunePairs();
    }
    int pairCount() const {
        int n = 0;
        for (CollisionPair* p = manager.pairs; p != nullptr; p = p->nextInManager) {
            ++n;
        }
        return n;
    }
    /// A contact at x on the line y = z = 0, both points the same, normal up.
    bool contactAt(CollisionPair& pair, float x) {
        VECTOR p(x, 0.0f, 0.0f);
        return manager.addContact(*world, pair, p, VECTOR(0, 0, 1), p, VECTOR(0, 0, -1));
    }

    CollisionPools pools;
    TestManager manager;
    std::unique_ptr<World> world;
    std::vector<std::unique_ptr<WorldObject>> objects;
    std::vector<std::unique_ptr<RigidBody>> bodies;
};

TEST(CollisionManager, TouchPairGivesOnePairInCanonicalOrder) {
    struct Case {
        const char* name;
        bool aStatic;
        bool bStatic;
        int expectedFirst;  // 0: a, 1: b
    };
    const Case cases[] = {
        {"the static object comes first (a)", true, false, 0},
        {"the static object comes first (b)", false, true, 1},
        {"two moving objects: the lower id first, wherever they lie", false, false, 1},
        {"two static objects stay as given", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        WorldObject* a = f.object(c.aStatic);
        WorldObject* b = f.object(c.bStatic);
        a->id = 7;  // made first, numbered last
        b->id = 3;
        f.manager.touchPair(a, b);
        f.manager.touchPair(b, a);
        ASSERT_EQ(f.pairCount(), c.aStatic && c.bStatic ? 2 : 1);
        CollisionPair* pair = f.manager.pairs;
        WorldObject* first = c.expectedFirst == 0 ? a : b;
        if (c.aStatic && c.bStatic) {
            pair = pair->nextInManager;  // the pair made by touchPair(a, b)
        }
        EXPECT_EQ(pair->objectA, first);
        EXPECT_EQ(pair->objectB, first == a ? b : a);
        EXPECT_EQ(first->pairList, c.aStatic && c.bStatic ? pair : f.manager.pairs);
        EXPECT_TRUE(a->inPair);
        EXPECT_TRUE(b->inPair);
    }
}

TEST(CollisionManager, PairsLiveWhileTouchedAndKeepTheirTestersAndContacts) {
    Fixture f;
    WorldObject* a = f.object(true);
    WorldObject* b = f.object();
    WorldObject* c = f.object();
    WorldObject* d = f.object();
    f.frame({{a, b}, {a, c}, {a, d}});
    ASSERT_EQ(f.pairCount(), 3);
    EXPECT_EQ(f.pools.convexTesters.inUse(), 3);
    CollisionPair* ac = a->pairList->nextOfObject;
    ASSERT_EQ(ac->objectB, c);
    ASSERT_TRUE(f.contactAt(*ac, 0.0f));

    // Dropping the first pair of a's list keeps the others findable: touching them again
    // creates nothing new.
    f.frame({{a, c}, {a, d}});
    EXPECT_EQ(f.pairCount(), 2);
    EXPECT_EQ(f.pools.pairs.inUse(), 2);
    EXPECT_EQ(f.pools.convexTesters.inUse(), 2);
    EXPECT_EQ(a->pairList, ac);
    f.frame({{c, a}, {d, a}});
    EXPECT_EQ(f.manager.newPairs, 3);
    EXPECT_EQ(f.pairCount(), 2);
    ASSERT_NE(ac->contacts[CollisionPair::kMaxContacts - 1], nullptr);
    EXPECT_TRUE(ac->contacts[CollisionPair::kMaxContacts - 1]->isAlive());

    // A frame without the pair releases it with its tester and ends its contact.
    ContactConstraint* contact = ac->contacts[CollisionPair::kMaxContacts - 1];
    f.frame({{a, d}});
    EXPECT_EQ(f.pairCount(), 1);
    EXPECT_EQ(a->pairList->objectB, d);
    EXPECT_EQ(a->pairList->nextOfObject, nullptr);
    EXPECT_EQ(f.pools.convexTesters.inUse(), 1);
    EXPECT_FALSE(contact->isAlive());
}

TEST(CollisionManager, AddContactFillsTheLastEmptySlotAndSkipsKnownContacts) {
    Fixture f;
    f.frame({{f.object(), f.object()}});
    CollisionPair& pair = *f.manager.pairs;
    ASSERT_TRUE(f.contactAt(pair, 0.0f));
    EXPECT_NE(pair.contacts[5], nullptr);
    EXPECT_EQ(pair.frictions1[5]->parent, pair.contacts[5]);
    EXPECT_EQ(pair.frictions2[5]->parent, pair.contacts[5]);
    EXPECT_EQ(f.world->constraintCount, 3);
    ASSERT_TRUE(f.contactAt(pair, 1.0f));
    EXPECT_NE(pair.contacts[4], nullptr);

    // Within sqrt(0.025) of an existing contact: nothing changes.
    EXPECT_FALSE(f.contactAt(pair, 0.1f));
    EXPECT_EQ(f.world->constraintCount, 6);
    EXPECT_EQ(pair.contactCount(), 2);
}

TEST(CollisionManager, SeventhContactReplacesTheFarthest) {
    Fixture f;
    f.frame({{f.object(), f.object()}});
    CollisionPair& pair = *f.manager.pairs;
    for (int i = 0; i < CollisionPair::kMaxContacts; ++i) {
        ASSERT_TRUE(f.contactAt(pair, static_cast<float>(i)));
    }
    // Contact i went to slot 5 - i; the one at x = 5 (slot 0) is farthest from x = -3.
    ContactConstraint* farthest = pair.contacts[0];
    FrictionConstraint* f1 = pair.frictions1[0];
    FrictionConstraint* f2 = pair.frictions2[0];
    ASSERT_TRUE(f.contactAt(pair, -3.0f));
    EXPECT_NE(pair.contacts[0], farthest);
    EXPECT_FALSE(farthest->isAlive());
    EXPECT_FALSE(f1->isAlive());
    EXPECT_FALSE(f2->isAlive());
    EXPECT_TRUE(pair.contacts[1]->isAlive());
    EXPECT_TRUE(near(pair.contacts[0]->geometry().pA, VECTOR(-3, 0, 0)));
    EXPECT_EQ(f.world->constraintCount, 3 * (CollisionPair::kMaxContacts + 1));

    // Every friction constraint learns how many contacts share the weight.
    pair.updateFrictionShares();
    EXPECT_EQ(pair.frictions2[3]->contactCount, CollisionPair::kMaxContacts);
}

TEST(CollisionManager, OffersMeetEveryContactWhicheverTheLastOfferTook) {
    // Six contacts at x = 0 .. 5 (contact i in slot 5 - i); the last offer took slot 0 (x = 5).
    struct Case {
        const char* name;
        bool endLast;  // the contact at x = 5 ends before the offer
        float x;       // the offer
        int slot;      // slot the offer takes, -1: it matches and adds nothing
    };
    const Case cases[] = {
        {"near the contact last offered", false, 5.05f, -1},
        {"near another contact", false, 2.05f, -1},
        {"near none: the farthest goes, not the last offered", false, 8.0f, 5},
        {"near none: the farthest goes, the last offered", false, -3.0f, 0},
        {"near the last offered after it ended: its empty slot", true, 5.05f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        WorldObject* a = f.object();
        WorldObject* b = f.object();
        f.frame({{a, b}});
        CollisionPair& pair = *f.manager.pairs;
        for (int i = 0; i < CollisionPair::kMaxContacts; ++i) {
            ASSERT_TRUE(f.contactAt(pair, static_cast<float>(i)));
        }
        if (c.endLast) {
            pair.contacts[0]->alive = false;
            f.frame({{a, b}});
        }
        ContactConstraint* before[CollisionPair::kMaxContacts];
        std::copy(std::begin(pair.contacts), std::end(pair.contacts), before);

        EXPECT_EQ(f.contactAt(pair, c.x), c.slot >= 0);
        for (int i = 0; i < CollisionPair::kMaxContacts; ++i) {
            if (i == c.slot) {
                ASSERT_NE(pair.contacts[i], nullptr);
                EXPECT_TRUE(near(pair.contacts[i]->geometry().pA, VECTOR(c.x, 0, 0)));
            } else {
                EXPECT_EQ(pair.contacts[i], before[i]) << "slot " << i;
            }
        }
        // The same offer again matches what it left.
        EXPECT_FALSE(f.contactAt(pair, c.x));
    }
}

// The pair hands its frictions the mappings of its poses and the direction of their gravity,
// each made once; every friction must still get exactly the load it computes on its own,
// whichever body supports and whatever gravity it was made under.
TEST(CollisionManager, SharedFrictionLoadsAreEachFrictionsOwnBitForBit) {
    Fixture f;
    WorldObject* a = f.object();
    WorldObject* b = f.object();
    a->body->mass = 3.0f;
    b->body->mass = 0.7f;
    a->body->newTransform.orientation = QUAT(0.05f, 0.1f, 0.15f, 0.98f);
    a->body->newTransform.position = VECTOR(0.2f, -0.1f, 0.4f);
    b->body->newTransform.orientation = QUAT(-0.1f, 0.05f, 0.05f, 0.99f);
    f.frame({{a, b}});
    CollisionPair& pair = *f.manager.pairs;
    struct Offer {
        float x;
        VECTOR normalA;
        VECTOR gravity;
    };
    const Offer offers[] = {
        {0.0f, VECTOR(0, 0.1f, 1), VECTOR(0, 0, -9.8f)},   // A's normal up: A supports
        {1.0f, VECTOR(0.2f, 0, -1), VECTOR(0, 0, -9.8f)},  // B supports
        {2.0f, VECTOR(0, 0.1f, 1), VECTOR(0, -9.8f, 0)},   // another gravity, B's normal up
        {3.0f, VECTOR(0, -1, 0.1f), VECTOR(0, -9.8f, 0)},  // that gravity, A supports
        {4.0f, VECTOR(0.1f, 0, 1), VECTOR(0, 0, -9.8f)},   // the first gravity again
    };
    for (const Offer& o : offers) {
        f.world->gravity = o.gravity;
        const VECTOR n = normalise(o.normalA);
        const VECTOR p(o.x, 0.0f, 0.0f);
        ASSERT_TRUE(f.manager.addContact(*f.world, pair, p, n, p, -n));
    }
    pair.updateFrictionShares();

    int supportedByA = 0;
    int supportedByB = 0;
    for (int i = 0; i < CollisionPair::kMaxContacts; ++i) {
        for (FrictionConstraint* fr : {pair.frictions1[i], pair.frictions2[i]}) {
            if (fr == nullptr) {
                continue;
            }
            SCOPED_TRACE(i);
            const float shared = fr->bound;
            const bool sharedSupportIsA = fr->supportIsA;
            EXPECT_EQ(fr->contactCount, 5);
            fr->setContactCount(5);
            EXPECT_EQ(std::memcmp(&shared, &fr->bound, sizeof(float)), 0) << shared << " vs " << fr->bound;
            EXPECT_EQ(sharedSupportIsA, fr->supportIsA);
            // And it is the share of the weight the documented way: (load / count) g cos^2(theta),
            // theta between gravity and the supporting body's normal, which faces up.
            const FrictionConstraint::Geometry g = fr->geometry();
            const float cosTheta = -dot(fr->supportIsA ? g.nA : g.nB, normalise(fr->gravity));
            EXPECT_GT(cosTheta, 0.0f);
            const float load = fr->supportIsA ? b->body->mass : a->body->mass;
            EXPECT_NEAR(fr->bound, load / 5.0f * length(fr->gravity) * cosTheta * cosTheta, 1e-4f);
            (fr->supportIsA ? supportedByA : supportedByB) += 1;
        }
    }
    // Both sides of the load's computation were taken.
    EXPECT_GT(supportedByA, 0);
    EXPECT_GT(supportedByB, 0);
}

TEST(CollisionManager, TangentsFollowTheNormal) {
    struct Case {
        const char* name;
        VECTOR normal;
        VECTOR t1;
    };
    const Case cases[] = {
        {"normal along y: n x X", VECTOR(0, 1, 0), VECTOR(0, 0, -1)},
        {"normal along z: n x Y", VECTOR(0, 0, 1), VECTOR(-1, 0, 0)},
        {"normal along x: n x Y", VECTOR(1, 0, 0), VECTOR(0, 0, 1)},
        {"y ties with z: n x Y", VECTOR(0, 0.6f, 0.6f), VECTOR(-0.6f, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.frame({{f.object(), f.object()}});
        CollisionPair& pair = *f.manager.pairs;
        ASSERT_TRUE(f.manager.addContact(*f.world, pair, VECTOR(), c.normal, VECTOR(), -c.normal));
        const int slot = CollisionPair::kMaxContacts - 1;
        EXPECT_TRUE(near(pair.frictions1[slot]->tangentA, c.t1));
        EXPECT_TRUE(near(pair.frictions2[slot]->tangentA, cross(c.t1, c.normal)));
        EXPECT_EQ(pair.frictions1[slot]->friction, kDefaultFriction);
    }
}

// A contact combines its bodies' coefficients as the peers do: the geometric mean of the
// frictions and the larger restitution, and two bodies that set nothing keep the defaults exactly.
TEST(CollisionManager, ContactCombinesTheBodiesMaterials) {
    struct Case {
        const char* name;
        float frictionA, frictionB, restitutionA, restitutionB;
        float friction, restitution;
    };
    const Case cases[] = {
        {"defaults", kDefaultFriction, kDefaultFriction, kDefaultRestitution, kDefaultRestitution,
         kDefaultFriction, kDefaultRestitution},
        {"mean friction, larger restitution", 0.04f, 0.25f, 0.1f, 0.9f, 0.1f, 0.9f},
        {"a frictionless side", 0.0f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        WorldObject* a = f.object();
        WorldObject* b = f.object();
        a->body->friction = c.frictionA;
        b->body->friction = c.frictionB;
        a->body->restitution = c.restitutionA;
        b->body->restitution = c.restitutionB;
        f.frame({{a, b}});
        CollisionPair& pair = *f.manager.pairs;
        ASSERT_TRUE(
            f.manager.addContact(*f.world, pair, VECTOR(), VECTOR(0, 0, 1), VECTOR(), VECTOR(0, 0, -1)));
        const int slot = CollisionPair::kMaxContacts - 1;
        EXPECT_FLOAT_EQ(pair.frictions1[slot]->friction, c.friction);
        EXPECT_FLOAT_EQ(pair.frictions2[slot]->friction, c.friction);
        EXPECT_FLOAT_EQ(pair.contacts[slot]->restitution, c.restitution);
    }
    // Equal coefficients come back bit for bit, so scenes that set none behave as before.
    EXPECT_EQ(combinedFriction(0.1f, 0.1f), 0.1f);
    EXPECT_EQ(combinedFriction(0.37f, 0.37f), 0.37f);
}

TEST(CollisionManager, RemoveAllPairsReleasesPairsTestersAndEndsConstraints) {
    Fixture f;
    WorldObject* a = f.object();
    WorldObject* b = f.object();
    WorldObject* c = f.object();
    f.frame({{a, b}, {b, c}});
    f.manager.touchPair(a, b);  // one pair confirmed again, one not
    for (CollisionPair* p = f.manager.pairs; p != nullptr; p = p->nextInManager) {
        ASSERT_TRUE(f.contactAt(*p, 0.0f));
    }
    f.manager.removeAllPairs();
    EXPECT_EQ(f.manager.pairs, nullptr);
    EXPECT_EQ(f.pools.pairs.inUse(), 0);
    EXPECT_EQ(f.pools.convexTesters.inUse(), 0);
    for (WorldObject* o : {a, b, c}) {
        EXPECT_EQ(o->pairList, nullptr);
    }
    for (int i = 0; i < f.world->constraintCount; ++i) {
        EXPECT_FALSE(f.world->constraints[i]->isAlive());
    }
    f.world->removeDeadConstraints();
    f.manager.reclaimConstraints();
    EXPECT_EQ(f.world->constraintCount, 0);
    EXPECT_EQ(f.pools.contacts.inUse(), 0);
    EXPECT_EQ(f.pools.frictions.inUse(), 0);
}

TEST(CollisionManager, ExhaustedPoolsOrFullWorldRefuseTheWholeContact) {
    struct Case {
        const char* name;
        int contacts;
        int frictions;
        int freeWorldSlots;  // -1: an empty world
    };
    const Case cases[] = {
        {"no contact left", 1, 8, -1},
        {"one friction short", 8, 3, -1},
        {"world array two slots from full", 8, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.contacts, c.frictions);
        f.frame({{f.object(), f.object()}});
        CollisionPair& pair = *f.manager.pairs;
        int worldBefore = 0;
        if (c.freeWorldSlots >= 0) {
            worldBefore = World::kMaxConstraints - c.freeWorldSlots;
            f.world->constraintCount = worldBefore;
        } else {
            ASSERT_TRUE(f.contactAt(pair, 0.0f));
            worldBefore = f.world->constraintCount;
        }
        int contactsBefore = f.pools.contacts.inUse();
        int frictionsBefore = f.pools.frictions.inUse();
        EXPECT_FALSE(f.contactAt(pair, 3.0f));
        EXPECT_EQ(f.world->constraintCount, worldBefore);
        EXPECT_EQ(f.pools.contacts.inUse(), contactsBefore);
        EXPECT_EQ(f.pools.frictions.inUse(), frictionsBefore);
        f.world->constraintCount = 0;
    }
}

TEST(CollisionManager, ExhaustedPairOrTesterPoolRefusesThePair) {
    Fixture noPairs(8, 16, 1, 8);
    WorldObject* a = noPairs.object();
    noPairs.frame({{a, noPairs.object()}, {a, noPairs.object()}});
    EXPECT_EQ(noPairs.pairCount(), 1);

    Fixture noTesters(8, 16, 8, 1);
    WorldObject* b = noTesters.object();
    noTesters.frame({{b, noTesters.object()}, {b, noTesters.object()}});
    EXPECT_EQ(noTesters.pairCount(), 1);
    EXPECT_EQ(noTesters.pools.pairs.inUse(), 1);  // the refused pair went back
}

/// Elements on the pool's free list.
template <typename T>
std::set<const void*> freeElements(ObjectPool<T>& pool) {
    std::set<const void*> out;
    for (T* e = pool.firstFree(); e != nullptr; e = e->poolNext) {
        out.insert(e);
    }
    return out;
}

TEST(CollisionManager, StepThenPausedFramesNeverReuseAReleasedSlot) {
    Fixture f;
    WorldObject* a = f.object();
    WorldObject* b = f.object();
    WorldObject* c = f.object();
    f.frame({{a, b}, {a, c}});
    CollisionPair* first = a->pairList;
    CollisionPair* second = first->nextOfObject;
    for (int i = 0; i < CollisionPair::kMaxContacts; ++i) {
        ASSERT_TRUE(f.contactAt(*first, static_cast<float>(i)));
    }
    ContactConstraint* drifted = first->contacts[5];  // the contact at x = 0

    // Single step: the contact drifted apart and ended itself; the step commits, removes it
    // from the world and gives it back to its pool.
    drifted->alive = false;
    f.world->removeDeadConstraints();
    f.manager.reclaimConstraints();
    ASSERT_TRUE(freeElements(f.pools.contacts).count(drifted));

    // A frame (paused or not, the prune is the same): the prune clears the dead slot before
    // anything is acquired again.
    f.frame({{a, b}, {a, c}});
    EXPECT_EQ(first->contacts[5], nullptr);
    EXPECT_EQ(first->frictions1[5], nullptr);
    EXPECT_EQ(first->frictions2[5], nullptr);

    // The other pair takes the released element again, far away; the first pair's next
    // contact must not treat it as its own (replacing it would end the other pair's contact).
    ASSERT_TRUE(f.contactAt(*second, 100.0f));
    ASSERT_EQ(second->contacts[5], drifted);
    ASSERT_TRUE(f.contactAt(*first, -1.0f));
    EXPECT_TRUE(second->contacts[5]->isAlive());
    EXPECT_NE(first->contacts[5], drifted);
    for (int i = 0; i < CollisionPair::kMaxContacts; ++i) {
        EXPECT_TRUE(first->contacts[i]->isAlive());
    }
}

}  // namespace
