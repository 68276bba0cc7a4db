// Scene files run in the demo's shell, headless: every shipped scene loads and runs, a reset
// returns the file's start exactly, the same file gives the same state, what the file says of a
// body reaches the world, and a shape stands where the file puts it whatever its centroid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/SceneApp.h"
#include "app/SceneFile.h"
#include "app/ScenePreparation.h"
#include "app/SceneSwitch.h"
#include "app/StateDocument.h"
#include "constraints/DistanceConstraint.h"
#include "core/RigidBody.h"
#include "geometry/ModelFiles.h"
#include "geometry/WorldObject.h"

namespace {

/// Frames every shipped scene runs: 10 s at 1/60 s.
constexpr int kShippedSceneFrames = 600;

/// The object a scene body moves.
const WorldObject* objectOf(const RigidBody& body) {
    return static_cast<const WorldObject*>(body.userData);
}

/// The scene of text (named file) read and built; fails the test when it cannot be.
PreparedScene prepareText(const std::string& text, const std::string& file = "inline.json") {
    SceneDescription description;
    PreparedScene prepared;
    std::string error;
    QuietStdout quiet;
    EXPECT_TRUE(readSceneText(text, file, description, error)) << error;
    EXPECT_TRUE(prepareScene(description, prepared, error)) << error;
    return prepared;
}

/// The error of a scene that must be refused by its reading or its building.
std::string refusal(const std::string& text) {
    SceneDescription description;
    PreparedScene prepared;
    std::string error;
    QuietStdout quiet;
    if (!readSceneText(text, "bad.json", description, error)) {
        return error;
    }
    EXPECT_FALSE(prepareScene(description, prepared, error)) << text;
    return error;
}

PreparedScene prepareFile(const std::string& path) {
    SceneDescription description;
    PreparedScene prepared;
    std::string error;
    QuietStdout quiet;
    EXPECT_TRUE(readSceneFile(path, description, error)) << error;
    EXPECT_TRUE(prepareScene(description, prepared, error)) << error;
    return prepared;
}

bool allFinite(const VECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool sameBits(const void* a, const void* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

std::vector<std::string> shippedScenes() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(SceneApp::kSceneFolder)) {
        if (entry.path().extension() == ".json") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(SceneApp, EveryShippedSceneRunsTenSecondsFiniteAndOnItsGround) {
    const std::vector<std::string> files = shippedScenes();
    ASSERT_GE(files.size(), 8u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        HeadlessApp<SceneApp> scene(prepareFile(file));
        ASSERT_EQ(static_cast<size_t>(scene->world().bodyCount), scene->description().bodies.size());
        scene->onChar(' ');
        scene.run(kShippedSceneFrames);
        // A body that fell off would have reset the scene, and the frame count with it.
        EXPECT_EQ(scene->frame, kShippedSceneFrames);
        for (int i = 0; i < scene->world().bodyCount; ++i) {
            const RigidBody& b = *scene->world().bodies[i];
            SCOPED_TRACE(objectOf(b)->label);
            EXPECT_TRUE(allFinite(b.transform.position) && allFinite(b.linearVelocity) &&
                        allFinite(b.angularVelocity));
            EXPECT_GT(b.transform.position.z, scene->fallLimitZ);
        }
    }
}

TEST(SceneApp, ResetReturnsTheFilesStartExactlyAndTheSameFileRunsTheSame) {
    const std::string file = std::string(SceneApp::kSceneFolder) + "/spin.json";
    HeadlessApp<SceneApp> first(prepareFile(file));
    std::vector<TRANSFORM> start;
    for (int i = 0; i < first->world().bodyCount; ++i) {
        start.push_back(first->world().bodies[i]->transform);
    }
    first->onChar(' ');
    first.run(120);
    const uint64_t after120 = stateHash(first->world());
    first->onChar('c');
    for (int i = 0; i < first->world().bodyCount; ++i) {
        const RigidBody& b = *first->world().bodies[i];
        const BodyDescription& d = first->description().bodies[static_cast<size_t>(i)];
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(sameBits(&b.transform, &start[static_cast<size_t>(i)], sizeof(TRANSFORM)));
        const VECTOR v = b.fixed ? VECTOR() : d.linearVelocity;
        const VECTOR w = b.fixed ? VECTOR() : d.angularVelocity;
        EXPECT_TRUE(sameBits(&b.linearVelocity, &v, sizeof v));
        EXPECT_TRUE(sameBits(&b.angularVelocity, &w, sizeof w));
    }
    EXPECT_EQ(first->frame, 0);
    // The spinning top spins from the start.
    EXPECT_GT(length(first->world().bodies[1]->angularVelocity), 1.0f);

    // After the reset the same 120 frames again, and a second application of the same file.
    first.run(120);
    EXPECT_EQ(stateHash(first->world()), after120);
    HeadlessApp<SceneApp> second(prepareFile(file));
    second->onChar(' ');
    second.run(120);
    EXPECT_EQ(stateHash(second->world()), after120);
}

TEST(SceneApp, WhatTheFileSaysOfABodyReachesTheWorld) {
    HeadlessApp<SceneApp> scene(prepareText(R"({
      "world": {"gravity": [0, 1, -5]},
      "materials": {"ice": {"friction": 0.02, "restitution": 0.1}},
      "bodies": [
        {"name": "ground", "shape": {"type": "plane", "size": [20, 20]}},
        {"name": "puck", "shape": {"type": "cylinder", "radius": 1, "height": 0.5, "facets": 16},
         "mass": 3, "material": "ice", "restitution": 0.4, "gravity": false, "position": [0, 0, 2],
         "linearVelocity": [1, 2, 3]},
        {"name": "block", "shape": {"type": "box", "halfExtents": [1, 2, 0.5]}, "density": 10,
         "inertia": "unit", "fixed": true, "position": [5, 0, 0.5]}
      ]})"));
    EXPECT_TRUE(near(scene->world().gravity, VECTOR(0, 1, -5)));
    const RigidBody& ground = *scene->world().bodies[0];
    const RigidBody& puck = *scene->world().bodies[1];
    const RigidBody& block = *scene->world().bodies[2];
    EXPECT_TRUE(ground.fixed);
    EXPECT_EQ(objectOf(ground), scene->staticObject());
    EXPECT_EQ(objectOf(puck)->label, "puck");
    EXPECT_EQ(objectOf(puck)->name, "cylinder");
    EXPECT_FLOAT_EQ(puck.mass, 3.0f);
    EXPECT_FLOAT_EQ(puck.friction, 0.02f);
    EXPECT_FLOAT_EQ(puck.restitution, 0.4f);
    EXPECT_FALSE(puck.gravityEnabled);
    EXPECT_TRUE(near(puck.linearVelocity, VECTOR(1, 2, 3)));
    // The faceted disc's inertia: about 3/12 m (3 r^2 + h^2) across and m r^2 / 2 about its axis.
    EXPECT_NEAR(puck.inertia(2, 2), 3.0f * 0.5f, 0.05f);
    EXPECT_NEAR(puck.inertia(0, 0), 3.0f * (3.0f + 0.25f) / 12.0f, 0.05f);
    // 2 x 4 x 1 m at 10 kg/m^3, inertia mass x identity, and it stays put.
    EXPECT_FLOAT_EQ(block.mass, 80.0f);
    EXPECT_FLOAT_EQ(block.inertia(1, 1), 80.0f);
    EXPECT_TRUE(block.fixed);
    scene->onChar(' ');
    scene.run(30);
    EXPECT_TRUE(near(scene->world().bodies[2]->transform.position, VECTOR(5, 0, 0.5f)));
    // No gravity: the puck flies straight on.
    EXPECT_TRUE(near(puck.transform.position, VECTOR(0.5f, 1.0f, 3.5f), 1e-3f));
}

// A constant force moves a free body as the integrator sums it: after n steps of dt,
// v = n a dt and x = a dt^2 n (n + 1) / 2; a constant torque spins it at n (tau / I) dt.
TEST(SceneApp, ConstantForceAndTorqueActOnEveryStep) {
    HeadlessApp<SceneApp> scene(prepareText(R"({
      "bodies": [{"name": "b", "shape": {"type": "box", "halfExtents": [1, 1, 1]}, "mass": 2, "inertia": [4, 4, 4],
                  "gravity": false, "force": [3, 0, -1], "torque": [0, 0, 8]}]})"));
    constexpr int kSteps = 120;
    constexpr float kDt = 1.0f / 60.0f;
    scene->onChar(' ');
    scene.run(kSteps, kDt);
    const RigidBody& b = *scene->world().bodies[0];
    const float n = static_cast<float>(kSteps);
    const VECTOR a(1.5f, 0.0f, -0.5f);
    EXPECT_TRUE(near(b.linearVelocity, a * (n * kDt), 1e-4f));
    EXPECT_TRUE(near(b.transform.position, a * (kDt * kDt * n * (n + 1.0f) / 2.0f), 1e-3f));
    EXPECT_NEAR(b.angularVelocity.z, 2.0f * n * kDt, 1e-4f);
}

TEST(SceneApp, AShapeStandsWhereTheFilePutsItWhateverItsCentroid) {
    // An upright cone's centroid lies a quarter of its height below its middle; a hull of points
    // off the origin has its centroid where the points are. The rope's anchors are the cone's
    // apex and the hull's frame origin, in the file's frames.
    HeadlessApp<SceneApp> scene(prepareText(R"({
      "bodies": [
        {"name": "cone", "shape": {"type": "cone", "radius": 1, "height": 2, "facets": 24},
         "position": [1, 2, 3], "orientation": {"axis": [1, 0, 0], "degrees": 90}},
        {"name": "hull", "shape": {"type": "hull", "points": [[4,4,4],[6,4,4],[4,6,4],[6,6,4],[4,4,6],[6,4,6],[4,6,6],[6,6,6]]},
         "position": [0, 0, 10]}
      ],
      "joints": [{"type": "rope", "bodyA": "cone", "bodyB": "hull", "anchorA": [0, 0, 1], "anchorB": [0, 0, 0]}]
    })"));
    const RigidBody& cone = *scene->world().bodies[0];
    const RigidBody& hull = *scene->world().bodies[1];
    // Turned 90 degrees about x, the cone's local z points along -y: its centroid, 0.5 below its
    // middle, lies 0.5 along +y from the file's position.
    EXPECT_TRUE(near(cone.transform.position, VECTOR(1.0f, 2.5f, 3.0f), 1e-4f));
    EXPECT_TRUE(near(hull.transform.position, VECTOR(5, 5, 15), 1e-4f));
    // The surface: the cone's apex at the file's position + 1 along the turned axis; the hull's
    // model spans the file's points.
    float apexY = 1e9f;
    for (const auto& mesh : objectOf(cone)->model.meshes) {
        for (const VECTOR& p : mesh->points) {
            apexY = std::min(apexY, toWorld(cone.transform, p).y);
        }
    }
    EXPECT_NEAR(apexY, 1.0f, 1e-4f);
    EXPECT_TRUE(near(toWorld(hull.transform, objectOf(hull)->model.boxMin), VECTOR(4, 4, 14), 1e-4f));
    ASSERT_EQ(scene->world().constraintCount, 1);
    const auto& rope = static_cast<const DistanceConstraint&>(*scene->world().constraints[0]);
    EXPECT_TRUE(near(toWorld(cone.transform, rope.anchorA), VECTOR(1, 1, 3), 1e-4f));
    EXPECT_TRUE(near(toWorld(hull.transform, rope.anchorB), VECTOR(0, 0, 10), 1e-4f));
}

TEST(ScenePreparation, RefusesShapesItCannotUseAtTheirPlace) {
    const std::filesystem::path lShape = std::filesystem::temp_directory_path() / "arx-scene-l-shape.3ds";
    ASSERT_TRUE(modelfiles::write(lShape.string(), modelfiles::lShape()));
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"thinner than the skin", R"({"bodies": [
  {"name": "plate", "shape": {"type": "box", "halfExtents": [1, 1, 0.1]}}]})",
         "bad.json:2:30: bodies[0].shape: 0.2 m across, thinner than twice the 0.15 m skin"},
        {"flat hull", R"({"bodies": [{"name": "h", "shape": {"type": "hull",
  "points": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]]}}]})",
         "bad.json:1:36: bodies[0].shape: the points lie in one plane"},
        {"model that is not convex",
         R"({"bodies": [{"name": "t", "shape": {"type": "model", "file": ")" + lShape.string() + R"("}}]})",
         "bad.json:1:36: bodies[0].shape: the model is not one closed convex shape: bends inwards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = refusal(c.text);
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::filesystem::remove(lShape);
}

// F5 reads the file again, a dropped .json opens another one; a file that cannot be used is
// reported and leaves the running scene as it was.
TEST(SceneSwitch, ReloadAndDropReplaceTheSceneUnlessTheFileIsBad) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "arx-scene-switch";
    std::filesystem::create_directories(dir);
    const std::string first = (dir / "first.json").string();
    const std::string second = (dir / "second.json").string();
    const auto write = [](const std::string& path, const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    write(
        first,
        R"({"bodies": [{"name": "ball", "shape": {"type": "sphere", "radius": 0.5}, "position": [0, 0, 5]}]})");
    write(second, R"({"bodies": [{"name": "a", "shape": {"type": "box", "halfExtents": [1, 1, 1]}},
                                 {"name": "b", "shape": {"type": "box", "halfExtents": [1, 1, 1]}, "position": [0, 0, 3]}]})");
    CommandLine options;
    options.headless = true;
    RunningApp running;
    running.pools = std::make_unique<CollisionPools>();
    PreparedScene prepared;
    std::string error;
    ASSERT_TRUE(loadSceneFile(first, prepared, error)) << error;
    running.app = std::make_unique<SceneApp>(*running.pools, true, std::move(prepared));
    const auto scene = [&running] { return static_cast<SceneApp*>(running.app.get()); };
    QuietStdout quiet;
    running.app->start();
    running.app->onChar(' ');
    for (int i = 0; i < 30; ++i) {
        running.app->update(1.0f / 60.0f);
    }
    EXPECT_FALSE(switchScene(running, options, error));  // nothing asked
    EXPECT_TRUE(error.empty());

    // F5: the same file again, from its start, still running.
    const ZQSimApp* before = running.app.get();
    running.app->onReloadKey();
    ASSERT_TRUE(switchScene(running, options, error)) << error;
    EXPECT_NE(running.app.get(), before);
    EXPECT_EQ(scene()->sceneName(), first);
    EXPECT_FALSE(running.app->paused);
    EXPECT_EQ(running.app->frame, 0);
    EXPECT_TRUE(near(running.app->world().bodies[0]->transform.position, VECTOR(0, 0, 5)));

    // The file turns bad on disk: F5 reports it and the scene runs on.
    write(first, R"({"bodies": [{"name": "ball", "shape": {"type": "sphere", "radius": -1}}]})");
    const ZQSimApp* running1 = running.app.get();
    running.app->onReloadKey();
    EXPECT_FALSE(switchScene(running, options, error));
    EXPECT_EQ(error.rfind(first + ":1:", 0), 0u) << error;
    EXPECT_EQ(running.app.get(), running1);
    EXPECT_TRUE(scene()->requestedScene.empty());

    // A dropped file opens only when it is a scene file.
    running.app->onFileDrop((dir / "notes.txt").string());
    EXPECT_TRUE(scene()->requestedScene.empty());
    running.app->onFileDrop(second);
    ASSERT_TRUE(switchScene(running, options, error)) << error;
    EXPECT_EQ(scene()->sceneName(), second);
    EXPECT_EQ(running.app->world().bodyCount, 2);
    running.app.reset();
    std::filesystem::remove_all(dir);
}
