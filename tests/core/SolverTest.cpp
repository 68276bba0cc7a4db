#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "TestUtil.h"
#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/Solver.h"
#include "core/World.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

namespace {

// Kept out of line: inlined into operator new, the compiler pairs the malloc with the delete
// below and reports a mismatch that is not there.
[[gnu::noinline]] void* countedAllocate(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

// Counts heap allocations so that a test can show the step allocates nothing.
void* operator new(std::size_t size) { return countedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr float kDt = 1.0f / 60.0f;

/// Equal velocities of the two bodies along x: linA = (1,0,0), linB = (-1,0,0).
class TieX : public Constraint {
public:
    bool getRow(int, JacobianRow& row) override {
        row.linA = VECTOR(1, 0, 0);
        row.linB = VECTOR(-1, 0, 0);
        return true;
    }
};

/// A contact-like row that may only push (accumulated impulse >= 0) but is asked to pull.
class PushOnly : public Constraint {
public:
    bool getRow(int, JacobianRow& row) override {
        row.linA = VECTOR(0, 0, 1);
        return true;
    }
    float bias(int, float) override { return 5.0f; }  // asks for a downward (pulling) velocity
    void clampImpulse(float& p) override {
        if (p < 0.0f) {
            p = 0.0f;
        }
    }
};

class SevenRows : public Constraint {
public:
    int rowCount() const override { return 7; }
};

struct TwoBodies : ::testing::Test {
    RigidBody a{nullptr};
    RigidBody b{nullptr};
    RigidBody* bodies[2] = {&a, &b};
    void SetUp() override {
        a.gravityEnabled = b.gravityEnabled = false;
    }
};

}  // namespace

TEST_F(TwoBodies, EffectiveMassOfAPointRowBetweenUnitBodies) {
    TieX tie;
    tie.init(&a, &b);
    a.updateWorldInertia();
    b.updateWorldInertia();
    JacobianRow row;
    tie.getRow(0, row);
    EXPECT_FLOAT_EQ(tie.effectiveMass(row), 0.5f);
}

TEST_F(TwoBodies, RowEqualisesVelocitiesAndConservesMomentum) {
    TieX tie;
    tie.init(&a, &b);
    a.linearVelocity = VECTOR(2, 0, 0);
    Constraint* constraints[] = {&tie};
    int passes = solve(VECTOR(), kDt, bodies, 2, constraints, 1);
    EXPECT_NEAR(a.newLinearVelocity.x, 1.0f, 1e-6f);
    EXPECT_NEAR(b.newLinearVelocity.x, 1.0f, 1e-6f);
    // One pass solves it exactly; the second finds nothing left to change.
    EXPECT_EQ(passes, 2);
}

TEST_F(TwoBodies, FixedBodyRefusesTheImpulseButCountsInTheMass) {
    TieX tie;
    tie.init(&a, &b);
    b.fixed = true;
    a.linearVelocity = VECTOR(2, 0, 0);
    Constraint* constraints[] = {&tie};
    solve(VECTOR(), kDt, bodies, 2, constraints, 1);
    EXPECT_TRUE(near(b.newLinearVelocity, VECTOR(), 0));
    // m = 0.5 although b never moves, so every pass only halves a's velocity.
    EXPECT_NEAR(a.newLinearVelocity.x, 2.0f / 1024.0f, 1e-6f);
}

TEST_F(TwoBodies, StepWithoutConstraintsRunsOnePass) {
    EXPECT_EQ(solve(VECTOR(0, 0, -9.8f), kDt, bodies, 2, nullptr, 0), 1);
}

TEST_F(TwoBodies, RowHeldAtItsClampRunsEveryPass) {
    PushOnly push;
    push.init(&a, &b);
    Constraint* constraints[] = {&push};
    EXPECT_EQ(solve(VECTOR(), kDt, bodies, 2, constraints, 1), kMaxSolverPasses);
    EXPECT_FLOAT_EQ(push.impulses[0], 0.0f);
    EXPECT_TRUE(near(a.newLinearVelocity, VECTOR(), 0));
}

TEST(Constraint, InitZeroesEveryRowAndAliveFollowsTheParentChain) {
    RigidBody a(nullptr), b(nullptr);
    SevenRows seven;
    for (float& p : seven.impulses) {
        p = 3.0f;
    }
    seven.init(&a, &b);
    for (float p : seven.impulses) {
        EXPECT_EQ(p, 0.0f);
    }

    TieX first, second, third;
    first.init(&a, &b);
    second.init(&a, &b);
    third.init(&a, &b);
    second.parent = &first;
    third.parent = &second;
    EXPECT_TRUE(third.isAlive());
    first.alive = false;
    EXPECT_FALSE(second.isAlive());
    EXPECT_FALSE(third.isAlive());
    EXPECT_TRUE(third.alive);
}

TEST(World, DeadConstraintsLeaveBySwappingWithTheLast) {
    RigidBody a(nullptr), b(nullptr);
    TieX ca, cb, cc;
    ca.init(&a, &b);
    cb.init(&a, &b);
    cc.init(&a, &b);
    World world;
    world.addConstraint(&ca);
    world.addConstraint(&cb);
    world.addConstraint(&cc);
    ca.alive = false;
    cc.alive = false;
    world.removeDeadConstraints();
    ASSERT_EQ(world.constraintCount, 1);
    EXPECT_EQ(world.constraints[0], &cb);
}

TEST(World, FullArraysRefuseNewElements) {
    auto world = std::make_unique<World>();
    RigidBody a(nullptr);
    TieX tie;
    tie.init(&a, &a);
    for (int i = 0; i < World::kMaxConstraints; ++i) {
        ASSERT_TRUE(world->addConstraint(&tie));
    }
    EXPECT_FALSE(world->addConstraint(&tie));
    EXPECT_EQ(world->constraintCount, World::kMaxConstraints);
    for (int i = 0; i < World::kMaxBodies; ++i) {
        ASSERT_TRUE(world->addBody(&a));
    }
    EXPECT_FALSE(world->addBody(&a));
    EXPECT_EQ(world->bodyCount, World::kMaxBodies);
}

TEST_F(TwoBodies, SolveAllocatesNothing) {
    TieX tie;
    PushOnly push;
    tie.init(&a, &b);
    push.init(&a, &b);
    Constraint* constraints[] = {&tie, &push};
    long before = allocations.load();
    for (int i = 0; i < 10; ++i) {
        solve(VECTOR(0, 0, -9.8f), kDt, bodies, 2, constraints, 2);
    }
    EXPECT_EQ(allocations.load(), before);
}
