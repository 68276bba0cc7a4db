#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CollisionScene.h"
#include "RecordingDraw.h"
#include "TestUtil.h"
#include "collision/CollisionPair.h"
#include "collision/ConvexPolyhedronColTester.h"
#include "collision/PolyhedronCollisionManager.h"
#include "constraints/ContactConstraint.h"
#include "core/Settings.h"
#include "geometry/ConvexInset.h"
#include "geometry/Model.h"
#include "geometry/ShapeMeshes.h"

namespace {

/// Half size of the box shape's inner polyhedron (m): the shrink leaves it a little below
/// kBoxHalf - kSkin.
float innerHalf() {
    return std::fabs(scene::boxShape().vertices[0].position.x);
}

/// Radius of the faceted spheres (m): the cradle's.
constexpr float kSphereRadius = 0.5f;

/// The moving shape a scene file makes of a sphere of kSphereRadius with `facets` facets: the
/// mesh inset by the skin.
Polyhedron sphereShape(int facets) {
    Mesh mesh;
    sphereMesh(kSphereRadius, facets, mesh);
    Polyhedron shape;
    std::string reason;
    EXPECT_TRUE(buildConvexInset(mesh, kCollisionSkin, shape, reason)) << reason;
    return shape;
}

/// Two objects with one moving pair; frames run the moving manager alone, without a solver.
struct TwoObjects {
    TwoObjects() : pools(64, 4, 128, 8, 4), s(pools) {}
    PolyhedronCollisionManager& manager() { return s.physics->movingManager; }
    /// One collision frame on the current predicted poses.
    CollisionPair& frame(bool paused) {
        manager().broadPhase(s.physics->objects);
        manager().prunePairs();
        manager().updateAll(s.physics->world, 1.0f / 60.0f, paused);
        EXPECT_NE(manager().pairs, nullptr);
        return *manager().pairs;
    }
    CollisionPools pools;
    scene::Scene s;
    WorldObject* a = nullptr;  // taken first, so the lower id: the pair's objectA
    WorldObject* b = nullptr;
};

struct TwoBoxes : TwoObjects {
    TwoBoxes(const VECTOR& ca, const VECTOR& cb) {
        a = &s.addBox(ca);
        b = &s.addBox(cb);
    }
};

struct TwoSpheres : TwoObjects {
    TwoSpheres(const Polyhedron& shape, float apart) {
        a = &s.addShape(shape, kSphereRadius, VECTOR(0, 0, 0));
        b = &s.addShape(shape, kSphereRadius, VECTOR(apart, 0, 0));
    }
};

TEST(PolyhedronCollisionManager, SkinTurnsAGapBelowTwiceTheSkinIntoAContact) {
    struct Case {
        const char* name;
        float gap;  // between the inner shapes along x (m)
        bool paused;
        bool contact;  // a contact is made
        bool penetratedAfter;
    };
    const Case cases[] = {
        {"0.29 apart: a contact whose points are 0.01 apart", 0.29f, false, true, true},
        {"0.31 apart: no contact, penetration mark cleared", 0.31f, false, false, false},
        {"0.29 apart while paused: no contact, mark kept", 0.29f, true, false, true},
        {"0.31 apart while paused: mark kept", 0.31f, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBoxes boxes(VECTOR(0, 0, 0), VECTOR(2 * innerHalf() + c.gap, 0.3f, 0.2f));
        CollisionPair& pair = boxes.frame(true);
        for (int i = 0; i < 4; ++i) {
            boxes.frame(true);  // paused frames let the features settle and add nothing
        }
        EXPECT_EQ(pair.contactCount(), 0);
        pair.penetrated = true;
        boxes.frame(c.paused);
        EXPECT_EQ(pair.contactCount(), c.contact ? 1 : 0);
        EXPECT_EQ(pair.penetrated, c.penetratedAfter);
        if (c.contact) {
            ContactConstraint::Geometry g = pair.contacts[CollisionPair::kMaxContacts - 1]->geometry();
            // Each point lies on its own skin, one skin out from its inner shape's face.
            float xA = boxes.a->body->transform.position.x;
            float xB = boxes.b->body->transform.position.x;
            float sign = xA < xB ? 1.0f : -1.0f;
            float reach = innerHalf() + kCollisionSkin;
            EXPECT_NEAR(length(g.pA - g.pB), 2 * kCollisionSkin - c.gap, 1e-4f);
            EXPECT_TRUE(near(g.nA, VECTOR(sign, 0, 0), 1e-5f));
            EXPECT_TRUE(near(g.nB, -g.nA, 1e-6f));
            EXPECT_NEAR(g.pA.x, xA + sign * reach, 1e-4f);
            EXPECT_NEAR(g.pB.x, xB - sign * reach, 1e-4f);
        }
    }
}

TEST(PolyhedronCollisionManager, OnlyAFinishedSearchMakesAContact) {
    // Fine spheres take a fresh search more frames than one to settle; on the way it passes
    // vertices beside faces whose planes lie well inside twice the skin. Spheres whose inner
    // shapes are farther apart than that never touch, and nearer ones touch once the search
    // has found their closest corners, pointing at each other on the x axis.
    struct Case {
        float apart;   // centre to centre along x (m)
        bool contact;  // the inner shapes are closer than twice the skin
    };
    const Case cases[] = {{0.98f, true}, {1.05f, false}, {1.08f, false}};
    // Frames in which every search here has ended.
    constexpr int kFrames = 8;
    for (int facets : {16, 24, 32}) {
        const Polyhedron shape = sphereShape(facets);
        float reach = 0.0f;  // the inner shape's extent along x (m)
        for (const PolyVertex& v : shape.vertices) {
            reach = std::max(reach, v.position.x);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << facets << " facets, " << c.apart << " m apart");
            const float gap = c.apart - 2.0f * reach;
            ASSERT_EQ(gap < kContactDistance, c.contact);
            TwoSpheres spheres(shape, c.apart);
            int touching = 0;  // frames with a contact
            CollisionPair* pair = nullptr;
            for (int i = 0; i < kFrames; ++i) {
                pair = &spheres.frame(false);
                touching += pair->contactCount() > 0 ? 1 : 0;
            }
            if (!c.contact) {
                EXPECT_EQ(touching, 0);
                continue;
            }
            ASSERT_EQ(pair->contactCount(), 1);
            ContactConstraint::Geometry g = pair->contacts[CollisionPair::kMaxContacts - 1]->geometry();
            EXPECT_NEAR(length(g.pA - g.pB), kContactDistance - gap, 1e-4f);
            EXPECT_TRUE(near(g.nA, VECTOR(1, 0, 0), 1e-5f));
        }
    }
}

TEST(PolyhedronCollisionManager, PenetrationDropsThePredictionThenPushesTheSlowerBodyOut) {
    // The inner shapes touch face to face: the tester reports penetration.
    TwoBoxes boxes(VECTOR(0, 0, 0), VECTOR(0.3f, 0.2f, 2 * innerHalf()));
    RigidBody* bodyA = boxes.a->body;
    RigidBody* bodyB = boxes.b->body;
    const TRANSFORM committedA = bodyA->transform;
    const TRANSFORM committedB = bodyB->transform;
    // Both bodies predicted a little aside (still face to face), approaching each other.
    const VECTOR down = normalise(committedB.position - committedA.position);
    const VECTOR aside(0.01f, 0.0f, 0.0f);
    auto predict = [&] {
        bodyA->newLinearVelocity = 1.0f * down;
        bodyB->newLinearVelocity = -4.0f * down;
        bodyA->newTransform.position = committedA.position + aside;
        bodyB->newTransform.position = committedB.position + aside;
    };

    // Paused: the prediction is dropped and the velocities halved, nothing else.
    predict();
    CollisionPair& pair = boxes.frame(true);
    EXPECT_TRUE(near(bodyA->newTransform.position, committedA.position));
    EXPECT_TRUE(near(bodyB->newTransform.position, committedB.position));
    EXPECT_TRUE(near(bodyA->newLinearVelocity, 0.5f * down));
    EXPECT_FALSE(pair.penetrated);

    // First running test: the same, and the pair is marked.
    predict();
    boxes.frame(false);
    EXPECT_TRUE(near(bodyB->newTransform.position, committedB.position));
    EXPECT_TRUE(near(bodyB->newLinearVelocity, -2.0f * down));
    EXPECT_TRUE(pair.penetrated);
    EXPECT_EQ(pair.contactCount(), 0);

    // Still penetrating: the slower body (A, 0.5 m/s after halving) is also moved away from B
    // along the line of centres by the distance B covers in the step (2 m/s for 1/60 s).
    predict();
    boxes.frame(false);
    VECTOR u = normalise(committedA.position - committedB.position);
    EXPECT_TRUE(near(bodyA->newTransform.position, committedA.position + (2.0f / 60.0f) * u, 1e-5f));
    EXPECT_TRUE(near(bodyB->newTransform.position, committedB.position));
    EXPECT_TRUE(pair.penetrated);
}

TEST(PolyhedronCollisionManager, DrawnRegionsAreThoseOfTheFeaturesTheSearchEndedOn) {
    // B turned so that one corner points at A's +x face: the search ends on a face of A and a
    // vertex of B, a case that reads only the face's region.
    const VECTOR corner = normalise(VECTOR(-1.0f, -1.0f, -1.0f));
    const VECTOR axis = normalise(cross(corner, VECTOR(-1.0f, 0.0f, 0.0f)));
    const float half = 0.5f * std::acos(-corner.x);
    const QUAT turn(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half),
                    std::cos(half));
    const float reach = innerHalf() * (1.0f + std::sqrt(3.0f));
    TwoBoxes boxes(VECTOR(0, 0, 0), VECTOR(reach + 0.1f, 0.2f, -0.1f));
    boxes.s.physics->objects[1]->body->transform.orientation = turn;
    boxes.s.physics->objects[1]->body->newTransform.orientation = turn;
    CollisionPair* pair = nullptr;
    for (int i = 0; i < 5; ++i) {
        pair = &boxes.frame(true);
    }
    const ConvexPolyhedronColTester& tester = *pair->convexTester;
    ASSERT_EQ(tester.sideA.type, FeatureType::Face);
    ASSERT_EQ(tester.sideB.type, FeatureType::Vertex);

    RecordingDraw draw;
    boxes.manager().drawPair(*pair, &draw);
    // Each side's arrows, told apart by colour, against a fresh build of its region.
    for (const TesterSide* side : {&tester.sideA, &tester.sideB}) {
        TesterSide fresh;
        fresh.polyhedron = side->polyhedron;
        fresh.feature = side->feature;
        fresh.type = side->type;
        fresh.buildRegion();
        const VECTOR colour = side == &tester.sideA ? VECTOR(1, 1, 0) : VECTOR(0, 1, 1);
        std::vector<RecordingDraw::Call> shown;
        for (const RecordingDraw::Call& c : draw.of({RecordingDraw::Kind::Arrow})) {
            if (c.colourA == colour) {
                shown.push_back(c);
            }
        }
        ASSERT_EQ(shown.size(), fresh.region.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            EXPECT_TRUE(near(shown[k].a, fresh.region[k].point, 0.0f));
            EXPECT_TRUE(near(shown[k].b, fresh.region[k].normal, 0.0f));
        }
    }
}

}  // namespace
