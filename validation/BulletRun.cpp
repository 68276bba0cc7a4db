#include "BulletRun.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BulletDistanceJoint.h"
#include "CaseRun.h"
#include "app/ScenePreparation.h"
#include "core/ContactMaterial.h"
#include "core/Settings.h"

namespace {

/// Bullet's solver iterations when the file gives no pass limit: as many as our solver's
/// largest number of passes.
constexpr int kSolverIterations = kMaxSolverPasses;
/// Half thickness of the box that stands for a plane, under its top face (m).
constexpr float kPlaneHalfThickness = 1.0f;
/// Off-diagonal entry of an inertia tensor, relative to its largest diagonal one, above which
/// the diagonal that Bullet takes is noted as an approximation (1).
constexpr float kOffDiagonalShare = 1e-4f;

btVector3 toBullet(const VECTOR& v) {
    return {v.x, v.y, v.z};
}

VECTOR fromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

btTransform toBullet(const TRANSFORM& t) {
    const QUAT& q = t.orientation;
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), toBullet(t.position));
}

// Bullet multiplies the two bodies' coefficients unless told otherwise; ours combine them
// as core/ContactMaterial.h says.
btScalar ourFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return combinedFriction(a->getFriction(), b->getFriction());
}

btScalar ourRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return combinedRestitution(a->getRestitution(), b->getRestitution());
}

/// The largest off-diagonal entry of a tensor over its largest diagonal one.
float offDiagonalShare(const MATRIX& m) {
    const float diagonal = std::max({std::fabs(m.m[0]), std::fabs(m.m[4]), std::fabs(m.m[8])});
    const float off = std::max({std::fabs(m.m[1]), std::fabs(m.m[2]), std::fabs(m.m[5])});
    return diagonal > 0.0f ? off / diagonal : 0.0f;
}

class BulletRun final : public CaseRun {
  public:
    explicit BulletRun(const PreparedScene& scene);
    ~BulletRun() override;
    BulletRun(const BulletRun&) = delete;
    BulletRun& operator=(const BulletRun&) = delete;

    void step(float dt) override;
    int bodyCount() const override { return static_cast<int>(bodies.size()); }
    VECTOR position(int body) const override { return fromBullet(at(body).getCenterOfMassPosition()); }
    QUAT orientation(int body) const override;
    VECTOR linearVelocity(int body) const override { return fromBullet(at(body).getLinearVelocity()); }
    VECTOR angularVelocity(int body) const override { return fromBullet(at(body).getAngularVelocity()); }
    MATRIX inertia(int body) const override;
    float mass(int body) const override { return masses[static_cast<size_t>(body)]; }
    const SceneDescription& scene() const override { return description; }

    /// What the run copies only approximately; empty when nothing.
    std::string note;

  private:
    const btRigidBody& at(int body) const { return *bodies[static_cast<size_t>(body)]; }
    /// The collision shape of a prepared body, owned by the run.
    btCollisionShape* shapeOf(const BodyDescription& body, const PreparedBody& prepared);
    /// A point of body i's frame in our engine (the terrain's is the world) in Bullet's frame of it.
    btVector3 bulletPoint(int i, const VECTOR& p) const;
    /// A direction likewise.
    btVector3 bulletDirection(int i, const VECTOR& d) const;
    void addJoints();

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    CalculateCombinedCallback savedFriction;     // the global callbacks found, given back
    CalculateCombinedCallback savedRestitution;  //   when the run ends
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;  // the file's order
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::vector<TRANSFORM> engineFrames;  // each body's frame in our engine at the start
    std::vector<float> masses;            // kg, as the file has them (fixed bodies too)
    SceneDescription description;
};

BulletRun::BulletRun(const PreparedScene& scene) : description(scene.description) {
    savedFriction = gCalculateCombinedFrictionCallback;
    savedRestitution = gCalculateCombinedRestitutionCallback;
    gCalculateCombinedFrictionCallback = ourFriction;
    gCalculateCombinedRestitutionCallback = ourRestitution;
    world.setGravity(toBullet(description.world.gravity));
    const int passes = description.world.passes;
    world.getSolverInfo().m_numIterations = passes > 0 ? passes : kSolverIterations;

    for (size_t i = 0; i < scene.bodies.size(); ++i) {
        const BodyDescription& body = description.bodies[i];
        const PreparedBody& prepared = scene.bodies[i];
        const bool terrain = isStaticShape(body.shape.kind);
        const bool moves = !terrain && !body.fixed;
        btCollisionShape* shape = shapeOf(body, prepared);
        btTransform start = toBullet(prepared.spawn);
        if (body.shape.kind == ShapeKind::Plane) {
            // The box's top face is the plane's, under the body's pose.
            TRANSFORM box;
            box.orientation = body.orientation;
            box.position = body.position + rotate(body.orientation, VECTOR(0, 0, -kPlaneHalfThickness));
            start = toBullet(box);
        }
        const MATRIX& tensor = prepared.inertia;
        btVector3 inertia(0, 0, 0);
        if (moves) {
            inertia = btVector3(tensor.m[0], tensor.m[4], tensor.m[8]);
            if (offDiagonalShare(tensor) > kOffDiagonalShare) {
                char share[32];
                std::snprintf(share, sizeof share, "%.2g", static_cast<double>(offDiagonalShare(tensor)));
                note += (note.empty() ? "" : "; ") + body.name +
                        "'s inertia has off-diagonal entries up to " + share +
                        " of its diagonal, and Bullet takes the diagonal";
            }
        }
        btRigidBody::btRigidBodyConstructionInfo info(moves ? prepared.mass : 0.0f, nullptr, shape, inertia);
        info.m_startWorldTransform = start;
        info.m_friction = body.friction;
        info.m_restitution = body.restitution;
        auto& b = bodies.emplace_back(std::make_unique<btRigidBody>(info));
        // Ours never sleep; Bullet's would stop a body that is slow for 2 s.
        b->setActivationState(DISABLE_DEACTIVATION);
        if (!description.world.gyroscopic) {
            b->setFlags(b->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        }
        if (!body.gravity) {
            b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        }
        world.addRigidBody(b.get());
        if (moves) {
            if (!body.gravity) {
                b->setGravity(btVector3(0, 0, 0));
            }
            b->setLinearVelocity(toBullet(body.linearVelocity));
            b->setAngularVelocity(toBullet(body.angularVelocity));
        }
        engineFrames.push_back(prepared.spawn);
        masses.push_back(prepared.mass);
    }
    addJoints();
}

BulletRun::~BulletRun() {
    for (auto& joint : joints) {
        world.removeConstraint(joint.get());
    }
    for (auto& body : bodies) {
        world.removeRigidBody(body.get());
    }
    gCalculateCombinedFrictionCallback = savedFriction;
    gCalculateCombinedRestitutionCallback = savedRestitution;
}

btCollisionShape* BulletRun::shapeOf(const BodyDescription& body, const PreparedBody& prepared) {
    if (body.shape.kind == ShapeKind::Plane) {
        shapes.push_back(std::make_unique<btBoxShape>(
            btVector3(body.shape.sizeX / 2.0f, body.shape.sizeY / 2.0f, kPlaneHalfThickness)));
        return shapes.back().get();
    }
    if (isStaticShape(body.shape.kind)) {
        // The terrain's triangles as our collision reads them, in the world frame, without a skin.
        auto mesh = std::make_unique<btTriangleMesh>();
        for (const auto& part : prepared.model.meshes) {
            const int n = static_cast<int>(part->points.size());
            for (const MeshTriangle& t : part->triangles) {
                if (t.a >= 0 && t.b >= 0 && t.c >= 0 && t.a < n && t.b < n && t.c < n) {
                    mesh->addTriangle(toBullet(part->points[t.a]), toBullet(part->points[t.b]),
                                      toBullet(part->points[t.c]));
                }
            }
        }
        auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        shape->setMargin(0.0f);
        meshes.push_back(std::move(mesh));
        shapes.push_back(std::move(shape));
        return shapes.back().get();
    }
    // The inset hull with the skin as the margin: the hull grown by a ball of the skin's radius,
    // our collision shape exactly.
    auto hull = std::make_unique<btConvexHullShape>();
    for (const PolyVertex& v : prepared.shape.vertices) {
        hull->addPoint(toBullet(v.position), false);
    }
    hull->recalcLocalAabb();
    hull->setMargin(kCollisionSkin);
    shapes.push_back(std::move(hull));
    return shapes.back().get();
}

btVector3 BulletRun::bulletPoint(int i, const VECTOR& p) const {
    const btVector3 world = toBullet(engineFrames[static_cast<size_t>(i)]) * toBullet(p);
    return at(i).getCenterOfMassTransform().inverse() * world;
}

btVector3 BulletRun::bulletDirection(int i, const VECTOR& d) const {
    const btVector3 world = toBullet(engineFrames[static_cast<size_t>(i)]).getBasis() * toBullet(d);
    return at(i).getCenterOfMassTransform().getBasis().transpose() * world;
}

void BulletRun::addJoints() {
    for (const JointDescription& j : description.joints) {
        btRigidBody& a = *bodies[static_cast<size_t>(j.bodyA)];
        btRigidBody& b = *bodies[static_cast<size_t>(j.bodyB)];
        switch (j.kind) {
            case JointKind::Rope:
            case JointKind::Rod:
                joints.push_back(std::make_unique<BulletDistanceJoint>(a, b, bulletPoint(j.bodyA, j.anchorA),
                                                                       bulletPoint(j.bodyB, j.anchorB),
                                                                       j.kind == JointKind::Rope));
                break;
            case JointKind::Hinge:
            case JointKind::Wheel: {
                // The pivot and the axle as one world frame at the start, seen from each body,
                // so that Bullet's hinge angle starts at 0 as ours does.
                const btVector3 axisA = bulletDirection(j.bodyA, j.axisA).normalized();
                btVector3 across;
                btVector3 third;
                btPlaneSpace1(axisA, across, third);
                btTransform frameA;
                frameA.getBasis().setValue(across.x(), third.x(), axisA.x(), across.y(), third.y(), axisA.y(),
                                           across.z(), third.z(), axisA.z());
                const btVector3 pivotWorld =
                    toBullet(engineFrames[static_cast<size_t>(j.bodyB)]) * toBullet(j.pivot);
                frameA.setOrigin(a.getCenterOfMassTransform().inverse() * pivotWorld);
                const btTransform frameWorld = a.getCenterOfMassTransform() * frameA;
                const btTransform frameB = b.getCenterOfMassTransform().inverse() * frameWorld;
                auto hinge = std::make_unique<btHingeConstraint>(a, b, frameA, frameB);
                if (j.kind == JointKind::Hinge) {
                    // Bullet's angle turns the other way round the axle from ours.
                    hinge->setLimit(-j.upperLimit, -j.lowerLimit);
                }
                joints.push_back(std::move(hinge));
                break;
            }
        }
        world.addConstraint(joints.back().get(), true);
    }
}

void BulletRun::step(float dt) {
    // Forces are cleared after every step, as ours are: the constant ones are given again.
    for (size_t i = 0; i < bodies.size(); ++i) {
        const BodyDescription& body = description.bodies[i];
        if (!bodies[i]->isStaticObject()) {
            bodies[i]->applyCentralForce(toBullet(body.force));
            bodies[i]->applyTorque(toBullet(body.torque));
        }
    }
    // One fixed step of dt: no substeps, no interpolation.
    world.stepSimulation(dt, 0);
}

QUAT BulletRun::orientation(int body) const {
    const btQuaternion q = at(body).getOrientation();
    return {q.x(), q.y(), q.z(), q.w()};
}

MATRIX BulletRun::inertia(int body) const {
    const btVector3 d = at(body).getLocalInertia();
    return diagonal(d.x(), d.y(), d.z());
}

}  // namespace

std::unique_ptr<CaseRun> makeBulletRun(const PreparedScene& scene, std::string& note) {
    auto run = std::make_unique<BulletRun>(scene);
    note = run->note;
    return run;
}
