#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "TestUtil.h"
#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/Settings.h"
#include "core/Solver.h"
#include "core/StepRows.h"
#include "core/World.h"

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
    ImpulseBounds impulseBounds(int) const override { return {0.0f, kInfinity}; }
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
};

class SevenRows : public Constraint {
  public:
    int rowCount() const override { return 7; }
};

struct TwoBodies : ::testing::Test {
    RigidBody a{nullptr};
    RigidBody b{nullptr};
    RigidBody* bodies[2] = {&a, &b};
    StepRows rows;  // the step buffers every solve of a test reuses
    void SetUp() override { a.gravityEnabled = b.gravityEnabled = false; }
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
    int passes = solve(rows, VECTOR(), kDt, bodies, 2, constraints, 1);
    EXPECT_NEAR(a.newLinearVelocity.x, 1.0f, 1e-6f);
    EXPECT_NEAR(b.newLinearVelocity.x, 1.0f, 1e-6f);
    // One pass solves it exactly; the second finds nothing left to change.
    EXPECT_EQ(passes, 2);
}

// Rows that share their bodies each take a level and a batch of their own: past the batches a
// step holds, the further rows are left out, the step runs on, and the first such step says so.
TEST_F(TwoBodies, RowsBeyondTheBatchesAreLeftOutAndSaidOnce) {
    const int count = StepRows::kMaxBatches + 10;
    std::vector<TieX> ties(static_cast<size_t>(count));
    std::vector<Constraint*> constraints;
    for (TieX& tie : ties) {
        tie.init(&a, &b);
        constraints.push_back(&tie);
    }
    a.linearVelocity = VECTOR(2, 0, 0);
    testing::internal::CaptureStderr();
    solve(rows, VECTOR(), kDt, bodies, 2, constraints.data(), count);
    EXPECT_EQ(rows.leftOut, 10);
    solve(rows, VECTOR(), kDt, bodies, 2, constraints.data(), count);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string capacities = std::to_string(StepRows::kMaxRowsPerStep) + " rows, " +
                                   std::to_string(StepRows::kMaxBatches) + " batches and " +
                                   std::to_string(StepRows::kMaxBodies) + " bodies";
    EXPECT_EQ(said, "solver: a step left out 10 rows: one step holds at most " + capacities +
                        " (said only once)\n");
    EXPECT_NEAR(a.newLinearVelocity.x, 1.0f, 1e-6f);
    EXPECT_NEAR(b.newLinearVelocity.x, 1.0f, 1e-6f);
    EXPECT_NE(ties.front().impulses[0], 0.0f);
    EXPECT_EQ(ties.back().impulses[0], 0.0f);
}

TEST_F(TwoBodies, FixedBodyRefusesTheImpulseButCountsInTheMass) {
    TieX tie;
    tie.init(&a, &b);
    b.fixed = true;
    a.linearVelocity = VECTOR(2, 0, 0);
    Constraint* constraints[] = {&tie};
    solve(rows, VECTOR(), kDt, bodies, 2, constraints, 1);
    EXPECT_TRUE(near(b.newLinearVelocity, VECTOR(), 0));
    // m = 0.5 although b never moves, so every pass only halves a's velocity.
    EXPECT_NEAR(a.newLinearVelocity.x, 2.0f / 1024.0f, 1e-6f);
}

TEST_F(TwoBodies, StepWithoutConstraintsRunsOnePass) {
    EXPECT_EQ(solve(rows, VECTOR(0, 0, -9.8f), kDt, bodies, 2, nullptr, 0), 1);
}

TEST_F(TwoBodies, RowHeldAtItsClampRunsEveryPass) {
    PushOnly push;
    push.init(&a, &b);
    Constraint* constraints[] = {&push};
    EXPECT_EQ(solve(rows, VECTOR(), kDt, bodies, 2, constraints, 1), kMaxSolverPasses);
    EXPECT_FLOAT_EQ(push.impulses[0], 0.0f);
    EXPECT_TRUE(near(a.newLinearVelocity, VECTOR(), 0));
}

TEST_F(TwoBodies, PassLimitIsTheSettingsAndAtLeastOne) {
    struct LimitCase {
        const char* name;
        SolverSettings settings;
        int passes;
    };
    const LimitCase cases[] = {
        {"default", {}, kMaxSolverPasses},
        {"three", {SolverMode::Cold, 3}, 3},
        {"warm default", {SolverMode::Warm, defaultPassLimit(SolverMode::Warm)}, kWarmSolverPasses},
        {"zero counts as one", {SolverMode::Cold, 0}, 1},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        PushOnly push;  // held at its bound: every pass changes it by more than the tolerance
        push.init(&a, &b);
        Constraint* constraints[] = {&push};
        EXPECT_EQ(solve(rows, VECTOR(), kDt, bodies, 2, constraints, 1, c.settings), c.passes);
    }
}

namespace {

/// Holds body A up against gravity along z (B fixed): a push-only row that carries its
/// impulse from step to step, as a contact does, while `active` and not `refused`.
class Floor : public Constraint {
  public:
    bool getRow(int, JacobianRow& row) override {
        row.linA = VECTOR(0, 0, 1);
        return !refused;
    }
    ImpulseBounds impulseBounds(int) const override { return {0.0f, std::numeric_limits<float>::infinity()}; }
    bool isActive() const override { return active; }
    bool carriesImpulse() const override { return carries; }
    bool active = true;
    bool carries = true;
    bool refused = false;  // getRow leaves the row out
};

}  // namespace

// Without a commit every solve starts from the same committed state; what changes is where the
// impulse starts. Gravity dt of push holds A: g dt = 9.8 / 60.
TEST_F(TwoBodies, WarmStartBeginsFromTheCarriedImpulseAndAppliesItFirst) {
    const VECTOR g(0.0f, 0.0f, -9.8f);
    const float held = 9.8f * kDt;
    struct WarmCase {
        const char* name;
        SolverMode mode;
        bool carries;  // the kind carries its impulse
        float start;   // the impulse the constraint holds before the step
        int passes;    // passes the step runs
    };
    const WarmCase cases[] = {
        {"warm from the last step's impulse: nothing left to do", SolverMode::Warm, true, held, 1},
        {"cold ignores the impulse held", SolverMode::Cold, true, held, 2},
        {"a kind that does not carry starts from zero", SolverMode::Warm, false, held, 2},
        {"a start too large is taken back by the passes", SolverMode::Warm, true, 3.0f * held, 2},
    };
    for (const WarmCase& c : cases) {
        SCOPED_TRACE(c.name);
        a.gravityEnabled = true;
        b.fixed = true;
        Floor floor;
        floor.init(&a, &b);
        floor.carries = c.carries;
        floor.impulses[0] = c.start;
        Constraint* constraints[] = {&floor};
        EXPECT_EQ(solve(rows, g, kDt, bodies, 2, constraints, 1, {c.mode, kMaxSolverPasses}), c.passes);
        EXPECT_NEAR(floor.impulses[0], held, 1e-6f);
        EXPECT_NEAR(a.newLinearVelocity.z, 0.0f, 1e-6f);
        EXPECT_TRUE(near(b.newLinearVelocity, VECTOR(), 0));
    }
}

// A pull held by a push-only row is never applied: the first pass finds nothing to mend, where
// an applied pull would take a pass to undo (and more where several rows share the bodies).
TEST_F(TwoBodies, WarmStartClampsTheHeldImpulseToTheRowsBounds) {
    Floor floor;
    floor.init(&a, &b);
    floor.impulses[0] = -1.0f;
    Constraint* constraints[] = {&floor};
    EXPECT_EQ(solve(rows, VECTOR(), kDt, bodies, 2, constraints, 1, {SolverMode::Warm, kMaxSolverPasses}), 1);
    EXPECT_EQ(floor.impulses[0], 0.0f);
    EXPECT_EQ(a.newLinearVelocity.z, 0.0f);
}

namespace {

/// A friction-like row on A along `direction` (B fixed), bounded by mu times `source`'s impulse,
/// and within what `cone` leaves of that when there is one.
class LinkedSlide : public Constraint {
  public:
    bool getRow(int, JacobianRow& row) override {
        row.linA = direction;
        return true;
    }
    bool carriesImpulse() const override { return true; }
    BoundLink boundLink(int) const override { return {source, cone, mu}; }
    VECTOR direction;
    const Constraint* source = nullptr;
    const Constraint* cone = nullptr;
    float mu = 0.5f;
};

}  // namespace

// A body on a floor under gravity, sliding: the floor's push is m g dt, and the two friction
// rows together stay within mu times it, whatever order the list gives them and however the
// step starts; a slide the bound can stop stops.
TEST_F(TwoBodies, LinkedBoundsFollowTheirSourcesImpulseWithinTheCone) {
    const VECTOR g(0.0f, 0.0f, -9.8f);
    const float push = 9.8f * kDt;  // what the floor holds in one step (m = 1)
    struct LinkCase {
        const char* name;
        VECTOR slide;        // A's velocity along the floor before the step (m/s)
        bool frictionFirst;  // the friction rows come before the floor in the list
        SolverMode mode;
        float carried;  // each friction row's impulse before the step (warm)
        bool stops;     // the bound suffices to stop the slide
    };
    const LinkCase cases[] = {
        {"fast slide along x: the first row takes all it may", VECTOR(5, 0, 0), false, SolverMode::Cold, 0,
         false},
        {"fast diagonal slide: both rows share the cone", VECTOR(3, 4, 0), false, SolverMode::Cold, 0, false},
        {"frictions listed before the floor", VECTOR(3, 4, 0), true, SolverMode::Cold, 0, false},
        {"warm start beyond the cone is cut back", VECTOR(3, 4, 0), false, SolverMode::Warm, 1.0f, false},
        {"a slow slide stops", VECTOR(0.01f, -0.02f, 0), false, SolverMode::Cold, 0, true},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        a.gravityEnabled = true;
        b.fixed = true;
        a.linearVelocity = c.slide;
        Floor floor;
        floor.init(&a, &b);
        LinkedSlide alongX;
        LinkedSlide alongY;
        alongX.init(&a, &b);
        alongY.init(&a, &b);
        alongX.direction = VECTOR(1, 0, 0);
        alongY.direction = VECTOR(0, 1, 0);
        alongX.source = alongY.source = &floor;
        alongY.cone = &alongX;
        alongX.impulses[0] = alongY.impulses[0] = c.carried;
        floor.impulses[0] = push;
        Constraint* listed[] = {&floor, &alongX, &alongY};
        Constraint* frictionFirst[] = {&alongX, &alongY, &floor};
        solve(rows, g, kDt, bodies, 2, c.frictionFirst ? frictionFirst : listed, 3,
              {c.mode, kMaxSolverPasses, 0.0f});
        const float tangential = std::hypot(alongX.impulses[0], alongY.impulses[0]);
        EXPECT_NEAR(floor.impulses[0], push, 1e-5f);
        if (c.stops) {
            EXPECT_NEAR(a.newLinearVelocity.x, 0.0f, 1e-5f);
            EXPECT_NEAR(a.newLinearVelocity.y, 0.0f, 1e-5f);
            EXPECT_LT(tangential, 0.5f * push);
        } else {
            EXPECT_NEAR(tangential, 0.5f * push, 1e-5f);
            EXPECT_NE(alongX.impulses[0], 0.0f);
        }
    }
}

// A carried impulse never outlives a step that its row sat out, whether the whole constraint
// was inactive or it refused the row.
TEST_F(TwoBodies, CarriedImpulseOfAStepSatOutIsDropped) {
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "row refused" : "inactive");
        Floor floor;
        floor.init(&a, &b);
        floor.active = active;
        floor.refused = active;
        floor.impulses[0] = 1.0f;
        Constraint* constraints[] = {&floor};
        solve(rows, VECTOR(), kDt, bodies, 2, constraints, 1, {SolverMode::Warm, kWarmSolverPasses});
        EXPECT_EQ(floor.impulses[0], 0.0f);
    }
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

// The step buffers grow with the first step of a scene; the steps after it take nothing.
TEST_F(TwoBodies, SolveAllocatesNothingOnceTheBuffersHoldTheScene) {
    TieX tie;
    PushOnly push;
    tie.init(&a, &b);
    push.init(&a, &b);
    Constraint* constraints[] = {&tie, &push};
    const long empty = heapAllocations();
    solve(rows, VECTOR(0, 0, -9.8f), kDt, bodies, 2, constraints, 2);
    EXPECT_GT(heapAllocations(), empty);
    const long before = heapAllocations();
    const SolverSettings warm{SolverMode::Warm, kWarmSolverPasses};
    for (int i = 0; i < 10; ++i) {
        solve(rows, VECTOR(0, 0, -9.8f), kDt, bodies, 2, constraints, 2);
        solve(rows, VECTOR(0, 0, -9.8f), kDt, bodies, 2, constraints, 2, warm);
    }
    EXPECT_EQ(heapAllocations(), before);
}
