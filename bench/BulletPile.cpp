/*
 * Builds the pile scene in Bullet and steps it for timing beside our engine. Impl owns the whole
 * Bullet world: the collision configuration, dispatcher, broadphase and solver it is wired from,
 * the triangle-mesh ground and one convex-hull shape shared by every box. The constructor builds
 * everything from the shared layout, step advances one fixed step, and maxSpeed and minHeight read
 * the end state that the pile benchmark reports.
 */
#include "BulletPile.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/PileLayout.h"
#include "bench/BenchScene.h"
#include "core/Settings.h"

namespace {

constexpr float kFriction = 0.1f;
constexpr float kRestitution = 0.6f;
/// Bullet's solver iterations: as many as our solver's largest number of passes.
constexpr int kSolverIterations = kMaxSolverPasses;

// Bullet multiplies the two bodies' coefficients unless told otherwise; force ours on
// every contact, as our collision managers do.
btScalar forcedFriction(const btCollisionObject*, const btCollisionObject*) {
    // These callbacks ignore both bodies, so every contact gets the same coefficient.
    return kFriction;
}
btScalar forcedRestitution(const btCollisionObject*, const btCollisionObject*) {
    return kRestitution;
}

}  // namespace

// Members are destroyed in reverse order, so each shape outlives its bodies, groundMesh outlives
// groundShape, and the world outlives the dispatcher, broadphase and solver.
struct BulletPile::Impl {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btTriangleMesh groundMesh;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape;
    std::unique_ptr<btRigidBody> ground;
    std::unique_ptr<btConvexHullShape> boxShape;
    std::vector<std::unique_ptr<btDefaultMotionState>> motionStates;
    std::vector<std::unique_ptr<btRigidBody>> boxes;
};

BulletPile::BulletPile(int boxCount) : impl(std::make_unique<Impl>()) {
    // These are process-wide globals, so they also apply to any other Bullet world in the process.
    gCalculateCombinedFrictionCallback = forcedFriction;
    gCalculateCombinedRestitutionCallback = forcedRestitution;
    btDiscreteDynamicsWorld& world = impl->world;
    world.setGravity(btVector3(0, 0, -kPileGravity));
    world.getSolverInfo().m_numIterations = kSolverIterations;

    auto point = [](int index) {
        const VECTOR p = pileGroundPoint(index);
        return btVector3(p.x, p.y, p.z);
    };
    for (const PileTriangle& t : pileGroundTriangles()) {
        impl->groundMesh.addTriangle(point(t.a), point(t.b), point(t.c));
    }
    impl->groundShape = std::make_unique<btBvhTriangleMeshShape>(&impl->groundMesh, true);
    btRigidBody::btRigidBodyConstructionInfo groundInfo(0, nullptr, impl->groundShape.get());
    impl->ground = std::make_unique<btRigidBody>(groundInfo);
    world.addRigidBody(impl->ground.get());

    impl->boxShape = std::make_unique<btConvexHullShape>();
    // Bits 0, 1 and 2 of corner pick the sign of x, y and z. For example, corner 5 gives (+h, -h,
    // +h).
    for (int corner = 0; corner < 8; ++corner) {
        impl->boxShape->addPoint(btVector3((corner & 1) ? kPileInnerHalfSize : -kPileInnerHalfSize,
                                           (corner & 2) ? kPileInnerHalfSize : -kPileInnerHalfSize,
                                           (corner & 4) ? kPileInnerHalfSize : -kPileInnerHalfSize));
    }
    // Bullet pads a convex hull by its margin, so boxes collide as the inner box grown by
    // kCollisionSkin.
    impl->boxShape->setMargin(kCollisionSkin);
    for (int i = 0; i < boxCount; ++i) {
        const VECTOR c = pileBoxCentre(i, boxCount);
        btTransform start;
        start.setIdentity();
        start.setOrigin(btVector3(c.x, c.y, c.z));
        auto& state = impl->motionStates.emplace_back(std::make_unique<btDefaultMotionState>(start));
        btRigidBody::btRigidBodyConstructionInfo info(kPileBoxMass, state.get(), impl->boxShape.get(),
                                                      btVector3(kPileBoxMass, kPileBoxMass, kPileBoxMass));
        auto& box = impl->boxes.emplace_back(std::make_unique<btRigidBody>(info));
        // Boxes never sleep, so every step simulates all of them, as ours does.
        box->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(box.get());
    }
}

// Bodies must leave the world before Impl destroys them, because the world is destroyed after
// them.
BulletPile::~BulletPile() {
    for (auto& box : impl->boxes) {
        impl->world.removeRigidBody(box.get());
    }
    impl->world.removeRigidBody(impl->ground.get());
}

void BulletPile::step() {
    // With zero substeps, Bullet takes exactly one step of kBenchDt, with no interpolation.
    impl->world.stepSimulation(kBenchDt, 0, kBenchDt);
}

float BulletPile::maxSpeed() const {
    float best = 0.0f;
    for (const auto& box : impl->boxes) {
        best = std::max(best, static_cast<float>(box->getLinearVelocity().length()));
    }
    return best;
}

float BulletPile::minHeight() const {
    // With no boxes this returns 1e30, while maxSpeed returns 0.
    float lowest = 1e30f;
    for (const auto& box : impl->boxes) {
        lowest = std::min(lowest, static_cast<float>(box->getCenterOfMassPosition().z()));
    }
    return lowest;
}
