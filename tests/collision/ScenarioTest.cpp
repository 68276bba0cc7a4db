// Headless worlds stepped with the real solver and both collision managers on the pile
// scene's flat ground (2048 triangles, top at z = 0, gravity -20, dt 1/60).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "CollisionScene.h"
#include "collision/CollisionPair.h"
#include "constraints/ContactConstraint.h"
#include "constraints/FrictionConstraint.h"
#include "core/Constraint.h"

namespace {

using scene::kBoxHalf;
using scene::kDt;
using scene::kGravityZ;

/// Steps per simulated second.
constexpr int kStepsPerSecond = 60;

/// Height at which a box rests on the ground: its unshrunk corners on the ground plane. The
/// contacts hold it there within their slop.
float restingHeight() {
    return kBoxHalf;
}

TEST(Scenario, DroppedBoxComesToRestAndStays) {
    CollisionPools pools;
    scene::Scene s(pools);
    s.addGrid();
    WorldObject& box = s.addBox(VECTOR(0.3f, 0.2f, kBoxHalf + 2.0f));
    s.run(3 * kStepsPerSecond);
    for (int i = 0; i < 5 * kStepsPerSecond; ++i) {
        s.run(1);
        ASSERT_NEAR(box.body->transform.position.z, restingHeight(), 0.05f) << "step " << i;
    }
    EXPECT_LT(length(box.body->linearVelocity), 0.05f);
    EXPECT_EQ(s.physics->pairCount(), 1);
}

TEST(Scenario, StackOfFourBoxesStands) {
    CollisionPools pools;
    scene::Scene s(pools);
    s.addGrid();
    const int levels = 4;
    for (int l = 0; l < levels; ++l) {
        s.addBox(VECTOR(0.3f, 0.2f, 1.1f + 2.1f * static_cast<float>(l)));  // the pile scene's spacing
    }
    const VECTOR start = s.physics->objects.back()->body->transform.position;
    s.run(10 * kStepsPerSecond);
    for (int l = 0; l < levels; ++l) {
        SCOPED_TRACE(l);
        const TRANSFORM& t = s.physics->objects[l]->body->transform;
        EXPECT_NEAR(t.position.z, restingHeight() + 2.0f * kBoxHalf * static_cast<float>(l), 0.3f);
    }
    const VECTOR top = s.physics->objects.back()->body->transform.position;
    EXPECT_NEAR(top.x, start.x, 0.3f);
    EXPECT_NEAR(top.y, start.y, 0.3f);
}

// Started from the last step's impulses, a stack comes to rest within its 4 passes a step;
// started from zero, 10 passes leave it trembling for good. (The warm stack sways more at
// first, for a few seconds after the drop, so both are judged once settled.) The ground
// contacts, kept from step to step, carry the stack's weight.
TEST(Scenario, WarmStartSettlesAStackOfFourStillerThanCold) {
    const int levels = 4;
    const int settleSteps = 8 * kStepsPerSecond;
    const int watchSteps = 4 * kStepsPerSecond;
    float fastest[2] = {0.0f, 0.0f};  // cold, warm: largest box speed while watched (m/s)
    const SolverMode modes[2] = {SolverMode::Cold, SolverMode::Warm};
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m == 0 ? "cold" : "warm");
        CollisionPools pools;
        scene::Scene s(pools);
        s.physics->solver = {modes[m], defaultPassLimit(modes[m])};
        s.addGrid();
        for (int l = 0; l < levels; ++l) {
            s.addBox(VECTOR(0.3f, 0.2f, 1.1f + 2.1f * static_cast<float>(l)));  // the pile scene's spacing
        }
        s.run(settleSteps);
        for (int i = 0; i < watchSteps; ++i) {
            s.run(1);
            for (int l = 0; l < levels; ++l) {
                fastest[m] = std::max(fastest[m], length(s.physics->objects[l]->body->linearVelocity));
            }
        }
        for (int l = 0; l < levels; ++l) {
            SCOPED_TRACE(l);
            const float z = s.physics->objects[l]->body->transform.position.z;
            EXPECT_NEAR(z, restingHeight() + 2.0f * kBoxHalf * static_cast<float>(l), 0.05f);
        }
        float groundPush = 0.0f;
        const World& world = s.physics->world;
        for (int i = 0; i < world.constraintCount; ++i) {
            const Constraint& c = *world.constraints[i];
            if (c.getType() == ContactConstraint::kType && (c.bodyA->fixed || c.bodyB->fixed)) {
                groundPush += c.impulses[0];
            }
        }
        EXPECT_NEAR(groundPush, static_cast<float>(levels) * -kGravityZ * kDt, 0.1f);
    }
    EXPECT_LT(fastest[1], 0.5f * fastest[0]);
}

TEST(Scenario, BoxDroppedOnABoxSeparatesWithoutPassingThrough) {
    CollisionPools pools;
    scene::Scene s(pools);
    s.addGrid();
    WorldObject& lower = s.addBox(VECTOR(0.3f, 0.2f, kBoxHalf + 2.0f));
    WorldObject& upper = s.addBox(VECTOR(0.6f, 0.5f, kBoxHalf + 6.0f));
    // Inner shapes 2 x 0.85 tall: the centres' vertical gap can never close below that while
    // the boxes stay stacked.
    const float innerHeight = 2.0f * std::fabs(scene::boxShape().vertices[0].position.z);
    for (int i = 0; i < 6 * kStepsPerSecond; ++i) {
        s.run(1);
        ASSERT_GT(upper.body->transform.position.z - lower.body->transform.position.z, innerHeight) << i;
    }
    EXPECT_NEAR(lower.body->transform.position.z, restingHeight(), 0.05f);
    EXPECT_NEAR(upper.body->transform.position.z - lower.body->transform.position.z, 2.0f * kBoxHalf, 0.15f);
    EXPECT_LT(length(upper.body->linearVelocity), 0.1f);
}

/// Elements on a pool's free list.
template <typename T>
std::set<const void*> freeElements(ObjectPool<T>& pool) {
    std::set<const void*> out;
    for (T* e = pool.firstFree(); e != nullptr; e = e->poolNext) {
        out.insert(e);
    }
    return out;
}

/// No pair slot of either manager, and no world constraint, is an element on a free list.
::testing::AssertionResult noReleasedReferences(scene::Scene& s, CollisionPools& pools) {
    std::set<const void*> released = freeElements(pools.contacts);
    std::set<const void*> freeFrictions = freeElements(pools.frictions);
    released.insert(freeFrictions.begin(), freeFrictions.end());
    for (CollisionManager* m : {static_cast<CollisionManager*>(&s.physics->movingManager),
                                static_cast<CollisionManager*>(&s.physics->staticManager)}) {
        for (CollisionPair* p = m->pairs; p != nullptr; p = p->nextInManager) {
            for (int i = 0; i < CollisionPair::kMaxContacts; ++i) {
                for (const void* c :
                     {static_cast<const void*>(p->contacts[i]), static_cast<const void*>(p->frictions1[i]),
                      static_cast<const void*>(p->frictions2[i])}) {
                    if (c != nullptr && released.count(c)) {
                        return ::testing::AssertionFailure() << "a pair slot names a released constraint";
                    }
                }
            }
        }
    }
    World& w = s.physics->world;
    for (int i = 0; i < w.constraintCount; ++i) {
        if (released.count(w.constraints[i])) {
            return ::testing::AssertionFailure() << "the world holds a released constraint";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Scenario, SingleStepsBetweenPausedFramesNeverLeaveReleasedConstraintsInSlots) {
    CollisionPools pools;
    scene::Scene s(pools);
    s.addGrid();
    // Sliding boxes: their contacts drift apart and end, and new ones are made all the time.
    for (int i = 0; i < 4; ++i) {
        WorldObject& box = s.addBox(VECTOR(-6.0f + 4.0f * static_cast<float>(i), 0.0f, restingHeight()));
        box.body->linearVelocity = VECTOR(3.0f, 1.0f, 0.0f);
    }
    for (int i = 0; i < 90; ++i) {
        s.run(1);        // a single step: commits, removes and reclaims
        s.run(2, true);  // paused frames: static contacts are still added
        ASSERT_TRUE(noReleasedReferences(s, pools)) << "frame " << i;
    }
    EXPECT_GT(s.physics->world.constraintCount, 0);
}

TEST(Scenario, EmptyShapeTakesPartInNoPair) {
    CollisionPools pools(256, 16, 512, 64, 16);
    scene::Scene s(pools);
    s.addGrid();
    WorldObject& empty = s.addEmpty(VECTOR(0.0f, 0.0f, kBoxHalf));
    WorldObject& box = s.addBox(VECTOR(0.5f, 0.0f, kBoxHalf));
    s.run(30);
    for (CollisionManager* m : {static_cast<CollisionManager*>(&s.physics->movingManager),
                                static_cast<CollisionManager*>(&s.physics->staticManager)}) {
        for (CollisionPair* p = m->pairs; p != nullptr; p = p->nextInManager) {
            EXPECT_NE(p->objectA, &empty);
            EXPECT_NE(p->objectB, &empty);
        }
    }
    EXPECT_EQ(s.physics->pairCount(), 1);  // the box with the ground
    // Nothing holds the empty object: it falls freely, x0 + g dt^2 n(n+1)/2 after n steps.
    const int n = 30;
    EXPECT_NEAR(empty.body->transform.position.z, kBoxHalf + kGravityZ * kDt * kDt * n * (n + 1) / 2.0f,
                1e-3f);
    EXPECT_NEAR(box.body->transform.position.z, restingHeight(), 0.05f);
}

TEST(Scenario, ExhaustedPoolsRefuseExtraPairsAndContactsAndTheWorldGoesOn) {
    // Four stacks of two boxes want four moving pairs and eight ground pairs; there are two
    // convex testers, three static testers, six pairs and sixteen contacts.
    CollisionPools pools(16, 2, 32, 6, 3);
    scene::Scene s(pools);
    s.addGrid();
    const int stacks = 4;
    for (int k = 0; k < stacks; ++k) {
        s.addBox(VECTOR(4.0f * static_cast<float>(k), 0.0f, restingHeight() + 0.05f));
    }
    for (int k = 0; k < stacks; ++k) {
        s.addBox(VECTOR(4.0f * static_cast<float>(k), 0.0f, restingHeight() + 2.1f));
    }
    for (int i = 0; i < 3 * kStepsPerSecond; ++i) {
        s.run(1);
        ASSERT_LE(pools.pairs.inUse(), pools.pairs.getCapacity());
        ASSERT_LE(pools.convexTesters.inUse(), pools.convexTesters.getCapacity());
        ASSERT_LE(pools.staticTesters.inUse(), pools.staticTesters.getCapacity());
        ASSERT_LE(pools.contacts.inUse(), pools.contacts.getCapacity());
        ASSERT_LE(pools.frictions.inUse(), pools.frictions.getCapacity());
        ASSERT_LE(s.physics->world.constraintCount, 3 * pools.contacts.getCapacity());
    }
    // The ground pairs went to the first three objects in list order; they are held up.
    EXPECT_EQ(s.physics->staticManager.pairCount, 3);
    for (CollisionPair* p = s.physics->staticManager.pairs; p != nullptr; p = p->nextInManager) {
        EXPECT_GT(p->objectB->body->transform.position.z, 0.5f);
    }
    // Without a ground pair, the fourth bottom box has fallen through.
    EXPECT_LT(s.physics->objects[stacks - 1]->body->transform.position.z, -1.0f);
    // A reset ends every pair of both managers and takes their contacts out of the world at
    // once, so that no solve acts on anchors of the old poses.
    s.physics->removeAllPairs();
    EXPECT_EQ(s.physics->movingManager.pairs, nullptr);
    EXPECT_EQ(s.physics->staticManager.pairs, nullptr);
    EXPECT_EQ(s.physics->world.constraintCount, 0);
    EXPECT_EQ(pools.contacts.inUse(), 0);
    EXPECT_EQ(pools.frictions.inUse(), 0);
}

}  // namespace
