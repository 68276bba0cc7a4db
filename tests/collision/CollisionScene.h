// Worlds for the collision tests, built in code: boxes whose shapes go through the moving
// clean-up (built once from a cube mesh, then copied), terrains made of triangles, and a
// scene that owns its objects and bodies and steps a PhysicsWorld headless.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "collision/CollisionPools.h"
#include "collision/PhysicsWorld.h"
#include "core/Matrix.h"
#include "core/RigidBody.h"
#include "geometry/Model.h"
#include "geometry/Polyhedron.h"
#include "geometry/WorldObject.h"

namespace scene {

/// Gravity of the demo and the pile scene (m/s^2).
inline constexpr float kGravityZ = -20.0f;
/// Step of every scenario (s).
inline constexpr float kDt = 1.0f / 60.0f;
/// Half size of the demo's box (m).
inline constexpr float kBoxHalf = 1.0f;
/// Mass of the terrain body (kg).
inline constexpr float kTerrainMass = 1000.0f;

/// A cube mesh of half-size h about the origin, each triangle wound so that the normal rule
/// (B - C) x (A - C) points outwards.
inline std::unique_ptr<Mesh> cubeMesh(float h) {
    auto mesh = std::make_unique<Mesh>();
    for (int i = 0; i < 8; ++i) {
        mesh->points.emplace_back((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    }
    const std::array<std::array<int, 4>, 6> quads = {
        {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}}};
    for (const auto& q : quads) {
        for (const std::array<int, 3>& t : {std::array<int, 3>{q[0], q[1], q[2]}, {q[0], q[2], q[3]}}) {
            MeshTriangle tri;
            tri.a = t[0];
            tri.b = t[1];
            tri.c = t[2];
            const VECTOR& a = mesh->points[t[0]];
            const VECTOR& b = mesh->points[t[1]];
            const VECTOR& c = mesh->points[t[2]];
            if (dot(cross(b - c, a - c), a + b + c) < 0.0f) {
                std::swap(tri.b, tri.c);
            }
            mesh->triangles.push_back(tri);
        }
    }
    mesh->boxMin = VECTOR(-h, -h, -h);
    mesh->boxMax = VECTOR(h, h, h);
    return mesh;
}

/// The moving shape of a cube of half-size kBoxHalf, cleaned and shrunk by the skin; built
/// once (the build prints its dump) and copied into every box.
inline const Polyhedron& boxShape() {
    static const Polyhedron shape = [] {
        WorldObject proto;
        proto.model.meshes.push_back(cubeMesh(kBoxHalf));
        proto.buildShape(true);
        return proto.shape;
    }();
    return shape;
}

/// Adds triangle (a, b, c), turned if needed so that its normal has a positive z.
inline void addUpTriangle(Polyhedron& shape, const VECTOR& a, const VECTOR& b, const VECTOR& c) {
    if (cross(b - c, a - c).z >= 0.0f) {
        shape.addPolygon({a, b, c});
    } else {
        shape.addPolygon({a, c, b});
    }
}

/// The pile scene's ground: 33 x 33 vertices at (-32 + 2i, -32 + 2j, 0), each 2 x 2 cell split
/// into (v00, v10, v11) and (v00, v11, v01), normals up: 2048 triangles.
inline void buildGrid(Polyhedron& shape, int cells = 32, float step = 2.0f) {
    float origin = -0.5f * cells * step;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            VECTOR v00(origin + i * step, origin + j * step, 0.0f);
            VECTOR v10 = v00 + VECTOR(step, 0.0f, 0.0f);
            VECTOR v01 = v00 + VECTOR(0.0f, step, 0.0f);
            VECTOR v11 = v00 + VECTOR(step, step, 0.0f);
            addUpTriangle(shape, v00, v10, v11);
            addUpTriangle(shape, v00, v11, v01);
        }
    }
    shape.rebuildAdjacency();
}

/// Objects, bodies and a PhysicsWorld (large: kept on the heap) stepped headless.
class Scene {
  public:
    explicit Scene(CollisionPools& pools) : physics(std::make_unique<PhysicsWorld>(pools)) {
        physics->world.gravity = VECTOR(0.0f, 0.0f, kGravityZ);
    }

    /// A body for object at pose t: mass m, inertia m x identity, predicted pose = t.
    RigidBody& attachBody(WorldObject& object, const TRANSFORM& t, float m) {
        bodies.push_back(std::make_unique<RigidBody>(&object));
        RigidBody& body = *bodies.back();
        body.setMass(m);
        body.setInertia(diagonal(m, m, m));
        object.body = &body;
        object.setPose(t);
        body.newTransform = t;
        physics->world.addBody(&body);
        return body;
    }

    /// A fixed static object at the identity whose shape `build` fills; its model box spans
    /// boxMin..boxMax. Registered with the static manager.
    template <typename Build>
    WorldObject& addTerrain(const VECTOR& boxMin, const VECTOR& boxMax, Build build) {
        objects.push_back(std::make_unique<WorldObject>());
        WorldObject& t = *objects.back();
        t.isStatic = true;
        t.model.boxMin = boxMin;
        t.model.boxMax = boxMax;
        build(t.shape);
        attachBody(t, TRANSFORM(), kTerrainMass).fixed = true;
        physics->setStaticObject(&t);
        return t;
    }

    /// The pile scene's flat ground of 2048 triangles, top at z = 0.
    WorldObject& addGrid() {
        return addTerrain(VECTOR(-32.0f, -32.0f, 0.0f), VECTOR(32.0f, 32.0f, 0.0f),
                          [](Polyhedron& s) { buildGrid(s); });
    }

    /// A moving object of the given shape whose model box is the cube of half-size `half`
    /// about its origin, mass m at centre c and orientation q.
    WorldObject& addShape(const Polyhedron& shape, float half, const VECTOR& c, const QUAT& q = QUAT(),
                          float m = 1.0f) {
        objects.push_back(std::make_unique<WorldObject>());
        WorldObject& o = *objects.back();
        o.model.boxMin = VECTOR(-half, -half, -half);
        o.model.boxMax = VECTOR(half, half, half);
        o.shape = shape;
        TRANSFORM t;
        t.position = c;
        t.orientation = q;
        attachBody(o, t, m);
        physics->addMovingObject(&o);
        return o;
    }

    /// A moving 2 x 2 x 2 box of mass m at centre c and orientation q.
    WorldObject& addBox(const VECTOR& c, const QUAT& q = QUAT(), float m = 1.0f) {
        return addShape(boxShape(), kBoxHalf, c, q, m);
    }

    /// A moving object whose model failed to load: an empty model and an empty shape.
    WorldObject& addEmpty(const VECTOR& c) {
        objects.push_back(std::make_unique<WorldObject>());
        WorldObject& o = *objects.back();
        o.model.boxMin = VECTOR(-kBoxHalf, -kBoxHalf, -kBoxHalf);
        o.model.boxMax = VECTOR(kBoxHalf, kBoxHalf, kBoxHalf);
        TRANSFORM t;
        t.position = c;
        attachBody(o, t, 1.0f);
        physics->addMovingObject(&o);
        return o;
    }

    /// Steps the world while running (or paused).
    void run(int steps, bool paused = false) {
        for (int i = 0; i < steps; ++i) {
            physics->step(kDt, paused);
            if (!paused) {
                ++frame;
            }
        }
    }

    std::unique_ptr<PhysicsWorld> physics;
    std::vector<std::unique_ptr<WorldObject>> objects;
    std::vector<std::unique_ptr<RigidBody>> bodies;
    int frame = 0;
};

}  // namespace scene
