#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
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

namespace {

/// A one-row push, at most up to a limit, asked every pass.
class AskedPush : public Constraint {
public:
    explicit AskedPush(const VECTOR& direction) : direction(direction) {}
    bool getRow(int, JacobianRow& row) override {
        row.linA = direction;
        row.angA = VECTOR(0.0f, 0.5f, 0.0f);
        row.linB = -direction;
        return true;
    }
    float bias(int, float) override { return -5.0f; }  // asks for more than the limit gives
    void clampImpulse(float& p) override { p = std::min(std::max(p, 0.0f), kLimit); }
    static constexpr float kLimit = 0.05f;
    VECTOR direction;
};

/// The same push prepared once per step, its clamp given as the row's bounds.
class PreparedPush : public AskedPush {
public:
    using AskedPush::AskedPush;
    StepRow* prepareStep(float dt) override {
        step.active = true;
        step.row = JacobianRow();
        getRow(0, step.row);
        step.bias = bias(0, dt);
        fillStepRow(step);
        step.lower = 0.0f;
        step.upper = kLimit;
        return &step;
    }
    StepRow step;
};

/// Three bodies, the last one fixed, pushed and tied in an interleaved order.
template <typename Push>
struct PushedBodies {
    PushedBodies() {
        for (int i = 0; i < 3; ++i) {
            body[i].setInertia(diagonal(1.0f + static_cast<float>(i), 2.0f, 3.0f));
            body[i].linearVelocity = VECTOR(0.3f * static_cast<float>(i), -1.0f, 0.7f);
            body[i].angularVelocity = VECTOR(0.1f, 0.2f * static_cast<float>(i), -0.4f);
            bodies[i] = &body[i];
        }
        body[2].fixed = true;
        pushX.init(&body[0], &body[1]);
        tie.init(&body[0], &body[2]);
        pushZ.init(&body[1], &body[2]);
    }
    RigidBody body[3] = {RigidBody(nullptr), RigidBody(nullptr), RigidBody(nullptr)};
    RigidBody* bodies[3] = {};
    Push pushX{VECTOR(1.0f, 0.2f, 0.0f)};
    TieX tie;
    Push pushZ{VECTOR(0.0f, 0.1f, 1.0f)};
    Constraint* constraints[3] = {&pushX, &tie, &pushZ};
};

bool sameBits(const VECTOR& a, const VECTOR& b) { return std::memcmp(&a, &b, sizeof(VECTOR)) == 0; }

}  // namespace

TEST(Solver, PreparedRowsGiveTheStepOfRowsAskedEveryPassBitForBit) {
    PushedBodies<AskedPush> asked;
    PushedBodies<PreparedPush> prepared;
    const VECTOR g(0.0f, 0.0f, -9.8f);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(solve(g, kDt, asked.bodies, 3, asked.constraints, 3),
                  solve(g, kDt, prepared.bodies, 3, prepared.constraints, 3));
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(sameBits(asked.body[i].newLinearVelocity, prepared.body[i].newLinearVelocity)) << i;
            EXPECT_TRUE(sameBits(asked.body[i].newAngularVelocity, prepared.body[i].newAngularVelocity)) << i;
            asked.body[i].commit();
            prepared.body[i].commit();
        }
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(asked.constraints[c]->impulses[0], prepared.constraints[c]->impulses[0]) << c;
        }
        // Both pushes are held at their upper bound.
        EXPECT_EQ(prepared.pushX.impulses[0], AskedPush::kLimit);
        EXPECT_EQ(prepared.pushZ.impulses[0], AskedPush::kLimit);
    }
}
