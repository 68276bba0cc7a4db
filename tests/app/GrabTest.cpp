// The user's grab through the calls the mouse makes (grabAt, dragTo, release), on a headless
// pile of one tower of four boxes: what a grab can lift, what it cannot, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/PileApp.h"
#include "constraints/DistanceConstraint.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"

namespace {

/// Boxes of the pile: one tower.
constexpr int kBoxes = 4;
/// Half the height of a box (m).
constexpr float kBoxHalf = 1.0f;

/// A running pile of one tower that has settled for a second.
struct Tower {
    Tower() {
        pile->onChar(' ');
        pile.run(60);
    }
    RigidBody* box(int i) { return pile->objects()[static_cast<size_t>(i)]->body; }
    /// The grab's constraint is among the world's.
    bool grabInWorld() {
        World& w = pile->world();
        return std::count(w.constraints, w.constraints + w.constraintCount, &pile->grabConstraint()) == 1;
    }
    HeadlessApp<PileApp> pile{kBoxes};
};

}  // namespace

// The top box, grabbed on its top face, is carried off the tower and set down beside it;
// grabbed again there and pulled towards a point 2 m above, it rises; let go, it falls back
// and comes to rest on the ground like the bottom box.
TEST(Grab, LiftsABoxThatComesToRestOnTheGroundAfterTheRelease) {
    Tower t;
    RigidBody* box = t.box(kBoxes - 1);
    const VECTOR start = box->transform.position;
    const VECTOR handle = start + VECTOR(0, 0, kBoxHalf);
    ASSERT_TRUE(t.pile->grabAt(box, handle));
    EXPECT_EQ(t.pile->grabbedBody(), box);
    EXPECT_TRUE(t.grabInWorld());
    const VECTOR aside(4, 0, 0);
    for (const VECTOR& move : {VECTOR(0, 0, 1), aside + VECTOR(0, 0, 1), aside + VECTOR(0, 0, 3 - start.z)}) {
        t.pile->dragTo(handle + move);
        t.pile.run(60);
    }
    EXPECT_TRUE(near(box->transform.position, start + aside + VECTOR(0, 0, 3 - start.z), 0.2f));
    t.pile->release();
    EXPECT_EQ(t.pile->grabbedBody(), nullptr);
    EXPECT_FALSE(t.grabInWorld());
    t.pile.run(120);
    const VECTOR ground = box->transform.position;
    EXPECT_NEAR(ground.z, t.box(0)->transform.position.z, 0.05f);

    ASSERT_TRUE(t.pile->grabAt(box, ground + VECTOR(0, 0, kBoxHalf)));
    t.pile->dragTo(ground + VECTOR(0, 0, kBoxHalf + 2));
    t.pile.run(60);
    EXPECT_GT(box->transform.position.z, ground.z + 1.8f);
    // It bounces and rocks for a couple of seconds before it rests.
    t.pile->release();
    t.pile.run(180);
    EXPECT_TRUE(near(box->transform.position, ground, 0.1f));
    EXPECT_LT(length(box->linearVelocity), 0.05f);
}

// The bottom box carries three boxes: four weights against a pull of three, it stays down.
TEST(Grab, ALoadOverTwiceTheBodysWeightHoldsItDown) {
    Tower t;
    RigidBody* bottom = t.box(0);
    const VECTOR rest = bottom->transform.position;
    ASSERT_TRUE(t.pile->grabAt(bottom, rest));
    t.pile->dragTo(rest + VECTOR(0, 0, 3));
    t.pile.run(60);
    EXPECT_LT(bottom->transform.position.z, rest.z + 0.05f);
}

TEST(Grab, RefusalsLeaveTheWorldAsItWasAndResetEndsAGrab) {
    Tower t;
    World& w = t.pile->world();
    DistanceConstraint filler;
    filler.init(t.box(0), VECTOR(), t.box(1), VECTOR(), true);
    struct Case {
        const char* name;
        RigidBody* body;
        bool fillWorld;
    };
    const Case cases[] = {
        {"the fixed ground", t.pile->staticObject()->body, false},
        {"no body", nullptr, false},
        {"a box with the constraint array full", t.box(kBoxes - 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = w.constraintCount;
        if (c.fillWorld) {
            while (w.addConstraint(&filler)) {
            }
        }
        const int count = w.constraintCount;
        EXPECT_FALSE(t.pile->grabAt(c.body, VECTOR(0, 0, 1)));
        EXPECT_EQ(t.pile->grabbedBody(), nullptr);
        EXPECT_EQ(w.constraintCount, count);
        // The scene runs on.
        t.pile.run(1);
        EXPECT_TRUE(finiteState(*t.box(kBoxes - 1)));
        while (w.constraintCount > before && w.removeConstraint(&filler)) {
        }
    }

    ASSERT_TRUE(t.pile->grabAt(t.box(1), t.box(1)->transform.position));
    t.pile->onChar('c');
    EXPECT_EQ(t.pile->grabbedBody(), nullptr);
    EXPECT_FALSE(t.grabInWorld());
}
