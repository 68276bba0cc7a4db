// Fuzzes the scene file reader through readSceneText, and a small scene's preparation after it.
// Beyond surviving the input, a refusal must be one line naming the file, and an accepted scene
// must be one that the world's builder can take without checks of its own: names and indices
// resolved, counts within the capacities, every number finite, orientations and axes of unit
// length, at most one static body; once prepared, every mass and tensor finite and positive.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/SceneFile.h"
#include "app/ScenePreparation.h"
#include "core/World.h"

namespace {

/// How far a unit quaternion or axis may stray from length 1 after rounding to floats (1).
constexpr float kUnitTolerance = 1e-4f;
/// Largest scene whose shapes each input also builds: a few bodies of modest size, so that an
/// input stays within milliseconds (bodies, hull points, height-field heights).
constexpr size_t kMaxPreparedBodies = 8;
constexpr size_t kMaxPreparedHullPoints = 64;
constexpr size_t kMaxPreparedHeights = 33 * 33;

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool finite(const VECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool unit(const VECTOR& v) {
    return std::fabs(lengthSq(v) - 1.0f) < kUnitTolerance;
}

bool unit(const QUAT& q) {
    return std::fabs(lengthSq(q) - 1.0f) < kUnitTolerance;
}

void checkBody(const BodyDescription& b) {
    require(!b.name.empty());
    require(finite(b.position) && finite(b.linearVelocity) && finite(b.angularVelocity));
    require(unit(b.orientation));
    require(b.mass > 0.0f && b.density > 0.0f);
    require(b.friction >= 0.0f && b.restitution >= 0.0f && b.restitution <= 1.0f);
    const ShapeDescription& s = b.shape;
    require(!isStaticShape(s.kind) || b.fixed);
    require(s.kind != ShapeKind::Hull || (s.points.size() >= 4 && s.points.size() <= 1024));
    require(s.kind != ShapeKind::HeightField ||
            (s.rows >= 2 && s.columns >= 2 && s.heights.size() == static_cast<size_t>(s.rows) * s.columns));
    require(s.facets >= 3 && s.facets <= 32 && s.radius > 0.0f && s.height > 0.0f && s.scale > 0.0f);
    for (const VECTOR& p : s.points) {
        require(finite(p));
    }
    for (float h : s.heights) {
        require(std::isfinite(h));
    }
}

bool cheapToPrepare(const SceneDescription& scene) {
    if (scene.bodies.size() > kMaxPreparedBodies) {
        return false;
    }
    for (const BodyDescription& b : scene.bodies) {
        if (b.shape.points.size() > kMaxPreparedHullPoints || b.shape.heights.size() > kMaxPreparedHeights) {
            return false;
        }
    }
    return true;
}

/// The shapes, masses and joints of a small scene: refused in one line naming the file, or
/// every body with a positive, finite mass and a finite tensor.
void checkPrepared(const SceneDescription& scene, const std::string& file) {
    PreparedScene prepared;
    std::string error;
    if (!prepareScene(scene, prepared, error)) {
        require(error.rfind(file + ":", 0) == 0 && error.find('\n') == std::string::npos);
        return;
    }
    require(prepared.bodies.size() == scene.bodies.size());
    for (const PreparedBody& b : prepared.bodies) {
        require(b.mass > 0.0f && std::isfinite(b.mass));
        for (float m : b.inertia.m) {
            require(std::isfinite(m));
        }
        require(finite(b.spawn.position) && finite(b.centroid));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = "fuzz.json";
    SceneDescription scene;
    std::string error;
    if (!readSceneText(std::string_view(reinterpret_cast<const char*>(data), size), file, scene, error)) {
        require(error.rfind(file + ":", 0) == 0 && error.find('\n') == std::string::npos);
        return 0;
    }
    require(!scene.bodies.empty() && scene.bodies.size() <= static_cast<size_t>(World::kMaxBodies));
    require(scene.joints.size() <= static_cast<size_t>(World::kMaxConstraints));
    int statics = 0;
    for (const BodyDescription& b : scene.bodies) {
        checkBody(b);
        statics += isStaticShape(b.shape.kind) ? 1 : 0;
    }
    require(statics <= 1);
    const int count = static_cast<int>(scene.bodies.size());
    for (const JointDescription& j : scene.joints) {
        require(j.bodyA >= 0 && j.bodyA < count && j.bodyB >= 0 && j.bodyB < count && j.bodyA != j.bodyB);
        require(!(scene.bodies[j.bodyA].fixed && scene.bodies[j.bodyB].fixed));
        require(unit(j.axisA) && unit(j.axisB) && j.lowerLimit < j.upperLimit);
        require(finite(j.anchorA) && finite(j.anchorB) && finite(j.pivot));
    }
    if (cheapToPrepare(scene)) {
        checkPrepared(scene, file);
    }
    return 0;
}
