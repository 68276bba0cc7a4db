/*
 * Wraps a scene application with its own collision pools so that a validation case can step a
 * scene file headless and read each of the file's bodies by its index in the file. The constructor
 * sets the pass limit and solver mode, starts the application, sends a space key, then matches the
 * file's bodies to engine bodies by label. The accessors index that match directly, so a caller
 * checks hasEveryBody before reading state.
 */
#include "SceneRun.h"

#include <utility>

#include "app/SceneApp.h"
#include "collision/CollisionPools.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"

// pools is declared before app, so it is built first and destroyed last; app receives a reference
// to it.
SceneRun::SceneRun(PreparedScene scene, SolverMode mode)
    : pools(std::make_unique<CollisionPools>()),
      app(std::make_unique<SceneApp>(*pools, true, std::move(scene))) {
    // The file's pass limit where it gives one (0: the mode's own); its mode is the caller's.
    app->passLimitOption = app->description().world.passes;
    app->setSolverMode(mode);
    app->start();
    // Sent only after start(), so the first step() already advances the scene.
    app->onChar(' ');
    // Each of the file's bodies is the one whose object carries its name (names are unique);
    // the world holds the terrain's too.
    const World& world = app->world();
    for (const BodyDescription& b : app->description().bodies) {
        const RigidBody* found = nullptr;
        // The loop does not stop at the first match, so with duplicate labels the last body wins;
        // bodies with no object, or whose label matches no file body, are skipped.
        for (int i = 0; i < world.bodyCount; ++i) {
            const RigidBody* body = world.bodies[i];
            const auto* object = static_cast<const WorldObject*>(body->userData);
            if (object != nullptr && object->label == b.name) {
                found = body;
            }
        }
        // Pushed even when null, so index i always stays the file's i-th body.
        bodies.push_back(found);
    }
}

SceneRun::~SceneRun() = default;

bool SceneRun::hasEveryBody() const {
    for (const RigidBody* b : bodies) {
        if (b == nullptr) {
            return false;
        }
    }
    return true;
}

void SceneRun::step(float dt) {
    app->update(dt);
}

// Every accessor has the same precondition: body is in [0, bodyCount()) and hasEveryBody() is
// true; no bounds or null check is made.
VECTOR SceneRun::position(int body) const {
    return bodies[static_cast<size_t>(body)]->transform.position;
}

QUAT SceneRun::orientation(int body) const {
    return bodies[static_cast<size_t>(body)]->transform.orientation;
}

VECTOR SceneRun::linearVelocity(int body) const {
    return bodies[static_cast<size_t>(body)]->linearVelocity;
}

VECTOR SceneRun::angularVelocity(int body) const {
    return bodies[static_cast<size_t>(body)]->angularVelocity;
}

MATRIX SceneRun::inertia(int body) const {
    return bodies[static_cast<size_t>(body)]->inertia;
}

float SceneRun::mass(int body) const {
    return bodies[static_cast<size_t>(body)]->mass;
}

const SceneDescription& SceneRun::scene() const {
    return app->description();
}
