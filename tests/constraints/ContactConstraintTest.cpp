#include <gtest/gtest.h>

#include <cstring>

#include "RecordingDraw.h"
#include "SceneHelper.h"
#include "TestUtil.h"
#include "constraints/ContactConstraint.h"
#include "constraints/FrictionConstraint.h"
#include "core/StepRows.h"

namespace {

/// Gravity of the demo scene (m/s^2).
const VECTOR kGravity(0.0f, 0.0f, -20.0f);
/// Friction coefficient the collision managers pass (1).
constexpr float kMu = 0.1f;
const VECTOR kUp(0, 0, 1);
const VECTOR kDown(0, 0, -1);

// A box 2 x 2 wide and 2 halfHeight high, of mass 1 (body A), `gap` above fixed ground
// (body B) whose top is z = 0 (a negative gap is a penetration), held by four hand-made
// corner contacts, each with two friction constraints along X and Y.
struct BoxOnGround {
    explicit BoxOnGround(float restitution, float gap = 0.0f, float halfHeight = 1.0f) : scene(kGravity) {
        ground = scene.add(VECTOR(0, 0, -1), 1000.0f, true);
        box = scene.add(VECTOR(0, 0, halfHeight + gap));
        const float corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            VECTOR p(corners[i][0], corners[i][1], gap);
            VECTOR q(corners[i][0], corners[i][1], 0.0f);
            contacts[i].init(box, ground, p, kDown, q, kUp, restitution);
            scene.add(&contacts[i]);
            const VECTOR tangents[2] = {VECTOR(1, 0, 0), VECTOR(0, 1, 0)};
            for (int k = 0; k < 2; ++k) {
                FrictionConstraint& f = friction[2 * i + k];
                f.init(box, ground, p, tangents[k], kDown, q, tangents[k], kUp, kMu, kGravity);
                f.parent = &contacts[i];
                scene.add(&f);
            }
        }
        for (FrictionConstraint& f : friction) {
            f.setContactCount(4);
        }
    }

    Scene scene;
    RigidBody* ground;
    RigidBody* box;
    ContactConstraint contacts[4];
    FrictionConstraint friction[8];
};

TEST(ContactConstraint, RestingBoxComesToRestWithinTheSlop) {
    BoxOnGround s(0.0f);
    for (int i = 0; i < 300; ++i) {
        s.scene.step();
        EXPECT_GT(s.box->transform.position.z, 1.0f - ContactConstraint::kSlop);
    }
    EXPECT_LT(length(s.box->linearVelocity), 0.05f);
    EXPECT_LT(length(s.box->angularVelocity), 0.05f);
    EXPECT_TRUE(near(s.box->transform.position, VECTOR(0, 0, 1), 0.05f));
    for (const ContactConstraint& c : s.contacts) {
        EXPECT_TRUE(c.isAlive());
        EXPECT_GE(c.impulses[0], 0.0f);
    }
}

// Falling at 3 m/s, the box reaches 0.005 into the ground after one step (within the slop,
// so no positional correction) and leaves at `restitution` times its impact speed.
TEST(ContactConstraint, RestitutionScalesTheReboundSpeed) {
    constexpr float kStartSpeed = 3.0f;
    const float impact = kStartSpeed - kGravity.z * kDt;
    for (float restitution : {0.0f, 0.5f}) {
        SCOPED_TRACE(restitution);
        BoxOnGround s(restitution, impact * kDt - 0.005f);
        s.box->linearVelocity = VECTOR(0, 0, -kStartSpeed);
        s.scene.step();
        EXPECT_EQ(s.contacts[0].impulses[0], 0.0f);  // not touching yet
        EXPECT_NEAR(s.box->linearVelocity.z, -impact, 1e-4f);
        s.scene.step();
        EXPECT_GT(s.contacts[0].impulses[0], 0.0f);
        EXPECT_NEAR(s.box->linearVelocity.z, restitution * impact, 0.02f * impact);
    }
}

// The box of BoxOnGround under the physical contact model: its frictions hang on their
// contacts, bounded by mu times the contact's impulse, and overlap goes by pose.
struct PhysicalBoxOnGround {
    PhysicalBoxOnGround(float restitution, float gap, float mu, bool groundFixed = true) : scene(kGravity) {
        const ContactModel model = ContactModel::physical();
        scene.settings.posePasses = model.posePasses;
        scene.settings.tolerance = 0.0f;
        ground = scene.add(VECTOR(0, 0, -1), 1000.0f, groundFixed);
        ground->gravityEnabled = false;
        box = scene.add(VECTOR(0, 0, 1.0f + gap));
        const float corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            contacts[i].init(box, ground, VECTOR(corners[i][0], corners[i][1], gap), kDown,
                             VECTOR(corners[i][0], corners[i][1], 0.0f), kUp, restitution);
            contacts[i].setModel(model);
            scene.add(&contacts[i]);
            FrictionConstraint* first = nullptr;
            for (int k = 0; k < 2; ++k) {
                FrictionConstraint& f = friction[2 * i + k];
                const VECTOR t = k == 0 ? VECTOR(1, 0, 0) : VECTOR(0, 1, 0);
                f.init(contacts[i], t, t, mu, kGravity);
                f.setCoulomb(first);
                f.setContactCount(4);
                first = &f;
                scene.add(&f);
            }
        }
    }

    Scene scene;
    RigidBody* ground;
    RigidBody* box;
    ContactConstraint contacts[4];
    FrictionConstraint friction[8];
};

// Below the threshold a landing does not bounce, above it it does; a hit's overlap between moving
// bodies is removed by moving them, not by a speed that would throw them apart; a slide slows at mu g along
// its own direction, whichever way it goes relative to the friction rows' first directions.
TEST(ContactConstraint, PhysicalModelBouncesAboveTheThresholdMovesOutAndSlidesAsCoulombs) {
    const float threshold = ContactModel::physical().restitutionThreshold;
    for (float speed : {0.5f * threshold, 3.0f}) {
        SCOPED_TRACE(speed);
        PhysicalBoxOnGround s(0.5f, -0.005f, 0.5f);
        s.box->linearVelocity = VECTOR(0, 0, -speed);
        s.scene.step();
        // Restitution reads the approach before the step's gravity.
        const float rebound = speed < threshold ? 0.0f : 0.5f * speed;
        EXPECT_NEAR(s.box->linearVelocity.z, rebound, 0.02f * speed);
    }
    for (bool groundFixed : {false, true}) {
        // 5 cm deep at rest: between moving bodies the overlap goes by pose, without a speed;
        // against a fixed body by a separating speed.
        SCOPED_TRACE(groundFixed ? "5 cm into a fixed ground" : "5 cm into a heavy moving ground");
        PhysicalBoxOnGround s(0.5f, -0.05f, 0.5f, groundFixed);
        s.scene.step();
        if (groundFixed) {
            EXPECT_GT(s.box->linearVelocity.z, 0.1f);
        } else {
            EXPECT_NEAR(s.box->linearVelocity.z, 0.0f, 1e-3f);
            EXPECT_GT(s.box->transform.position.z - s.ground->transform.position.z,
                      2.0f - ContactConstraint::kPoseDepth);
        }
    }
    const VECTOR slides[] = {VECTOR(5, 0, 0), VECTOR(3, 4, 0), VECTOR(-4, 3, 0)};
    for (const VECTOR& v : slides) {
        SCOPED_TRACE(::testing::Message() << "slide " << v.x << ", " << v.y);
        PhysicalBoxOnGround s(0.0f, -0.005f, 0.5f);
        s.box->linearVelocity = v;
        s.scene.step();
        s.scene.step();
        const VECTOR after = s.box->linearVelocity;
        const float expected = length(v) - 2.0f * 0.5f * -kGravity.z * kDt;
        EXPECT_NEAR(length(after), expected, 0.01f * length(v));
        EXPECT_NEAR(dot(after, v) / (length(after) * length(v)), 1.0f, 1e-4f);
    }
}

// A single contact with its friction under one corner of a falling, sliding box stops that
// corner, not the centre: the box turns about the corner. The box is body A, then body B.
TEST(ContactConstraint, OffCentreContactStopsItsPoint) {
    for (bool boxIsA : {true, false}) {
        SCOPED_TRACE(boxIsA ? "box is A" : "box is B");
        Scene scene(kGravity);
        RigidBody* ground = scene.add(VECTOR(0, 0, -1), 1000.0f, true);
        RigidBody* box = scene.add(VECTOR(0, 0, 0.995f));
        box->linearVelocity = VECTOR(0.5f, 0, -1);
        const VECTOR corner(1, 0.5f, -0.005f);
        const VECTOR below(1, 0.5f, 0);
        const VECTOR t(1, 0, 0);
        ContactConstraint contact;
        FrictionConstraint friction;
        if (boxIsA) {
            contact.init(box, ground, corner, kDown, below, kUp, 0.0f);
            friction.init(box, ground, corner, t, kDown, below, t, kUp, kMu, kGravity);
        } else {
            contact.init(ground, box, below, kUp, corner, kDown, 0.0f);
            friction.init(ground, box, below, t, kUp, corner, t, kDown, kMu, kGravity);
        }
        friction.parent = &contact;
        friction.setContactCount(1);
        scene.add(&contact);
        scene.add(&friction);
        VECTOR r = corner - box->transform.position;  // the pose the step solves on
        scene.step();
        VECTOR cornerVelocity = box->linearVelocity + cross(box->angularVelocity, r);
        EXPECT_NEAR(cornerVelocity.z, 0.0f, 1e-3f);
        EXPECT_NEAR(cornerVelocity.x, 0.0f, 1e-3f);
        EXPECT_LT(box->linearVelocity.z, -0.3f);
        EXPECT_GT(length(box->angularVelocity), 0.5f);
    }
}

// depth, dt and the committed approach speed give the contact's bias.
TEST(ContactConstraint, BiasHoldsWithinTheSlopAndCorrectsBeyond) {
    struct Case {
        const char* name;
        float depth;          // m
        float approachSpeed;  // m/s
        float restitution;    // 1
        float expectedBias;   // m/s
    };
    const Case cases[] = {
        {"within the slop: restitution only", 0.005f, 1.0f, 0.5f, -0.5f},
        {"within the slop, no restitution: hold", 0.005f, 1.0f, 0.0f, 0.0f},
        {"0.1 beyond the slop: 0.6 plus restitution", 0.11f, 1.0f, 0.5f, -1.1f},
        {"separating: no restitution", 0.11f, -1.0f, 0.5f, -0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(kGravity);
        RigidBody* ground = scene.add(VECTOR(0, 0, -1), 1000.0f, true);
        RigidBody* box = scene.add(VECTOR(0, 0, 1.0f - c.depth));
        box->linearVelocity = VECTOR(0, 0, -c.approachSpeed);
        ContactConstraint contact;
        contact.init(box, ground, VECTOR(0, 0, -c.depth), kDown, VECTOR(0, 0, 0), kUp, c.restitution);
        contact.update();
        EXPECT_NEAR(contact.depth, c.depth, 1e-6f);
        EXPECT_TRUE(contact.isActive());
        contact.prepare(kDt);
        EXPECT_NEAR(contact.bias(0, kDt), c.expectedBias, 1e-4f);
    }
}

TEST(ContactConstraint, PullIsClampedAndSeparatedContactIsInactive) {
    ContactConstraint contact;
    const ImpulseBounds bounds = contact.impulseBounds(0);
    EXPECT_EQ(bounds.clamp(-0.3f), 0.0f);
    EXPECT_EQ(bounds.clamp(0.3f), 0.3f);

    Scene scene(VECTOR(0, 0, 0));
    RigidBody* ground = scene.add(VECTOR(0, 0, -1), 1000.0f, true);
    RigidBody* box = scene.add(VECTOR(0, 0, 1.05f));
    contact.init(box, ground, VECTOR(0, 0, 0.05f), kDown, VECTOR(0, 0, 0), kUp, 0.6f);
    contact.update();
    EXPECT_FALSE(contact.isActive());
    EXPECT_TRUE(contact.isAlive());
}

// A slide of 0.2 carries the contact points more than sqrt(0.025) apart: the contact ends,
// its friction ends with it, and both leave the world at the next committed step.
TEST(ContactConstraint, EndsAfterSlidingApart) {
    BoxOnGround s(0.0f);
    s.box->newTransform.position.x += 0.2f;
    s.contacts[0].update();
    EXPECT_FALSE(s.contacts[0].isAlive());
    EXPECT_FALSE(s.friction[0].isAlive());
    EXPECT_TRUE(s.friction[2].isAlive());

    s.scene.step();
    EXPECT_EQ(s.scene.world->constraintCount, 0);
}

TEST(ContactConstraint, MatchDistance) {
    struct Case {
        const char* name;
        VECTOR pointA, pointB;
        float expected;  // m^2
    };
    const VECTOR pA(1, 2, 0);
    const VECTOR pB(1, 2, -0.1f);
    const VECTOR along(1, 0, 0);
    const Case cases[] = {
        {"same points", pA, pB, 0.0f},
        {"both within the match radius", pA + VECTOR(0.1f, 0, 0), pB - VECTOR(0, 0.1f, 0), 0.0f},
        {"new B point on the old A point", VECTOR(5, 5, 5), pA, 0.0f},
        {"1.0 along the surface", pA + along, pB + along, 4.0f},
    };
    Scene scene(kGravity);
    RigidBody* a = scene.add(VECTOR(1, 2, 1));
    RigidBody* b = scene.add(VECTOR(0, 0, -1), 1000.0f, true);
    ContactConstraint contact;
    contact.init(a, b, pA, kDown, pB, kUp, 0.6f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(contact.matchDistance(c.pointA, kDown, c.pointB, kUp), c.expected, 1e-5f);
    }
}

TEST(FrictionConstraint, BoundIsTheSupportedWeightShare) {
    struct Case {
        const char* name;
        bool groundIsA;
        VECTOR nGround;       // outward normal of the ground
        int count;            // contacts of the pair
        float expectedBound;  // N
        bool supportIsA;
    };
    const VECTOR tilted30(0.0f, -0.5f, 0.8660254f);
    const Case cases[] = {
        {"ground as A, four contacts", true, kUp, 4, 5.0f, true},
        {"ground as B, four contacts", false, kUp, 4, 5.0f, false},
        {"tilted 30 degrees: cos^2 = 0.75", true, tilted30, 4, 3.75f, true},
        {"one contact carries all", false, kUp, 1, 20.0f, false},
        {"sideways normals: no load", true, VECTOR(1, 0, 0), 4, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(kGravity);
        RigidBody* ground = scene.add(VECTOR(0, 0, -1), 1000.0f, true);
        RigidBody* box = scene.add(VECTOR(0, 0, 1));
        const VECTOR& nGround = c.nGround;
        // Distinct tangents show which one the row follows: the supporting body's.
        const VECTOR tA(1, 0, 0);
        const VECTOR tB(0, 1, 0);
        FrictionConstraint f;
        if (c.groundIsA) {
            f.init(ground, box, VECTOR(), tA, nGround, VECTOR(), tB, -nGround, kMu, kGravity);
        } else {
            f.init(box, ground, VECTOR(), tA, -nGround, VECTOR(), tB, nGround, kMu, kGravity);
        }
        EXPECT_FALSE(f.isActive());
        f.setContactCount(c.count);
        EXPECT_NEAR(f.bound, c.expectedBound, 1e-4f);
        EXPECT_EQ(f.supportIsA, c.supportIsA);
        JacobianRow row;
        f.getRow(0, row);
        EXPECT_TRUE(near(row.linB, c.supportIsA ? tA : tB));
        EXPECT_EQ(f.isActive(), c.expectedBound > 0.0f);
        if (f.isActive()) {
            const float limit = kMu * c.expectedBound;
            const ImpulseBounds bounds = f.impulseBounds(0);
            EXPECT_NEAR(bounds.lower, -limit, 1e-6f);
            EXPECT_NEAR(bounds.upper, limit, 1e-6f);
        }
        // No contacts to share among: the constraint stays out instead of dividing by zero.
        f.setContactCount(0);
        EXPECT_FALSE(f.isActive());
    }
}

// A flat slab on the ground slides along X. Four friction rows along X may take
// 4 x 0.5 = 2 N s per step: a slide of 1 m/s stops in one step, one of 3 m/s keeps the
// excess of 1 m/s. (A slab, because a stop this sudden tips a tall box over its front edge.)
TEST(FrictionConstraint, StopsASlowSlideAndBoundsAFastOne) {
    struct Case {
        const char* name;
        float speed;     // m/s
        float expected;  // m/s after one step
    };
    const Case cases[] = {{"slow slide stops", 1.0f, 0.0f}, {"fast slide keeps the excess", 3.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxOnGround s(0.0f, -0.5f * ContactConstraint::kSlop, 0.1f);
        s.box->linearVelocity = VECTOR(c.speed, 0, 0);
        s.scene.step();
        EXPECT_NEAR(s.box->linearVelocity.x, c.expected, 0.05f);
        for (const FrictionConstraint& f : s.friction) {
            EXPECT_LE(std::fabs(f.impulses[0]), kMu * f.bound + 1e-6f);
        }
    }
}

// A friction made on its contact takes the contact's anchors and, in a step, the contact's
// world offsets: its prepared row must be the one of its own geometry, also after a pose
// changes. The second tangent takes the first one's load, which is its own.
TEST(FrictionConstraint, RowAndLoadOnItsContactAreItsOwnBitForBit) {
    const auto sameRow = [](const JacobianRow& a, const JacobianRow& b) {
        return std::memcmp(&a, &b, sizeof(JacobianRow)) == 0;
    };
    Scene scene(kGravity);
    RigidBody* ground = scene.add(VECTOR(0, 0, -1), 1000.0f, true);
    RigidBody* box =
        scene.add(VECTOR(0.3f, -0.2f, 0.98f), 1.0f, false, axisAngle(normalise(VECTOR(1, 2, 3)), 0.05f));
    ContactConstraint contact;
    contact.init(box, ground, VECTOR(1.3f, 0.8f, -0.02f), kDown, VECTOR(1.3f, 0.8f, 0), kUp, 0.0f);
    FrictionConstraint first;
    FrictionConstraint second;
    first.init(contact, VECTOR(1, 0, 0), VECTOR(1, 0, 0), kMu, kGravity);
    second.init(contact, VECTOR(0, 1, 0), VECTOR(0, 1, 0), kMu, kGravity);
    StepRows rows;
    for (int moved = 0; moved < 2; ++moved) {
        SCOPED_TRACE(moved);
        if (moved == 1) {
            box->newTransform.orientation = axisAngle(normalise(VECTOR(3, -1, 2)), 0.04f);
        }
        box->updateWorldInertia();
        ground->updateWorldInertia();
        first.setContactCount(3);
        second.copyLoadOf(first);
        const float taken = second.bound;
        second.setContactCount(3);
        EXPECT_EQ(taken, second.bound);
        RigidBody* bodies[] = {ground, box};
        rows.begin(bodies, 2);
        contact.update();
        first.prepareRows(rows, kDt);
        second.prepareRows(rows, kDt);
        rows.orderByLevel();
        ASSERT_EQ(rows.rowCount, 2);
        // Its own geometry, with the tangent of the supporting body (the ground, B).
        const auto ownRow = [](const FrictionConstraint& f) {
            const FrictionConstraint::Geometry g = f.geometry();
            const VECTOR& t = f.supportIsA ? g.tA : g.tB;
            JacobianRow row;
            row.linA = -t;
            row.angA = -cross(g.rA, t);
            row.linB = t;
            row.angB = cross(g.rB, t);
            return row;
        };
        EXPECT_TRUE(sameRow(rows.jacobian(0), ownRow(first)));
        EXPECT_TRUE(sameRow(rows.jacobian(1), ownRow(second)));
    }
}

TEST(ContactConstraint, DrawsItsNormalsAndFrictionItsTangents) {
    BoxOnGround s(0.0f);
    RecordingDraw draw;
    s.contacts[0].renderer = &draw;
    s.friction[0].renderer = &draw;
    s.contacts[0].drawDetails();  // depth 0 before the first pass: inactive, half bright
    s.friction[0].drawDetails();
    const std::vector<std::string> expected = {"identity",
                                               "plain",
                                               "color (0.50 0.00 0.00)",
                                               "arrow (1.00 1.00 0.00)(0.00 0.00 -1.00)",
                                               "color (0.00 0.50 0.00)",
                                               "arrow (1.00 1.00 0.00)(0.00 0.00 1.00)",
                                               "identity",
                                               "plain",
                                               "color (0.00 0.00 0.00)",
                                               "arrow (1.00 1.00 0.00)(1.00 0.00 0.00)",
                                               "arrow (1.00 1.00 0.00)(1.00 0.00 0.00)"};
    EXPECT_EQ(draw.text(), expected);
}

}  // namespace

// A friction on a contact remembers where the contact began and asks for the sliding speed
// that takes kStickRate of the parting back per step: within kStickReach the whole parting,
// beyond it the reach alone (the point where it began follows a slide), apart nothing (it
// begins again where it next touches).
TEST(FrictionConstraint, StickPullsBackACreepFollowsASlideAndLetsGoApart) {
    constexpr float kRate = FrictionConstraint::kStickRate / kDt;  // bias per metre parted (1/s)
    struct Case {
        const char* name;
        float shift;  // the box moved along x since the contact began (m)
        float lift;   // and up (m; the contact's overlap is 0.01 m)
        float bias;   // the friction along x asks for (m/s)
        float after;  // and, the box put back where it began, the step after (m/s)
    };
    const float reach = FrictionConstraint::kStickReach;
    const Case cases[] = {
        {"at rest where it began", 0.0f, 0.0f, 0.0f, 0.0f},
        {"crept 3 mm", 0.003f, 0.0f, 0.003f * kRate, 0.0f},
        // The point where it began followed the slide to 5 mm short of it: back at the start,
        // the box has parted the other way.
        {"slid 5 cm: pulled back by the reach only", 0.05f, 0.0f, reach * kRate, -reach * kRate},
        // Apart, the point began again above where the box was: back at the start, likewise.
        {"lifted apart and moved", 0.05f, 0.02f, 0.0f, -reach * kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(kGravity);
        RigidBody* ground = scene.add(VECTOR(0, 0, -1), 1000.0f, true);
        RigidBody* box = scene.add(VECTOR(0, 0, 0.99f), 1.0f, false);
        ContactConstraint contact;
        contact.init(ground, box, VECTOR(0, 0, 0), kUp, VECTOR(0, 0, -0.01f), kDown, 0.0f);
        FrictionConstraint along;
        along.init(contact, VECTOR(1, 0, 0), VECTOR(1, 0, 0), kMu, kGravity);
        along.setContactCount(1);
        box->newTransform.position += VECTOR(c.shift, 0, c.lift);
        contact.update();
        along.prepare(kDt);
        // B's point ran ahead of A's along +x: the row asks B back, a negative sliding speed
        // of J.v = t.(vB - vA), so a positive bias (J.v = -bias).
        EXPECT_NEAR(along.bias(0, kDt), c.bias, 1e-4f);
        box->newTransform.position = VECTOR(0, 0, 0.99f);
        contact.update();
        along.prepare(kDt);
        EXPECT_NEAR(along.bias(0, kDt), c.after, 1e-4f);
    }
}
