// The real demo scene, headless, for 20 s of simulated time at 1/60 s per frame: the outcomes
// the scene is built to show, asserted on the committed state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "TerrainHeightMap.h"
#include "TestUtil.h"
#include "app/PhysicsDemoApp.h"
#include "app/StateDocument.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"

namespace {

/// Frames of the scenario: 20 s at 1/60 s.
constexpr int kScenarioFrames = 1200;
/// Frame step of the scenario (s).
constexpr float kScenarioDt = 1.0f / 60.0f;
/// Rest gap between chain segments' attachment points (m).
constexpr float kChainGap = 0.5f;

bool boxesTouch(const WorldObject& a, const WorldObject& b) {
    return a.aabbMin.x <= b.aabbMax.x && b.aabbMin.x <= a.aabbMax.x && a.aabbMin.y <= b.aabbMax.y &&
           b.aabbMin.y <= a.aabbMax.y && a.aabbMin.z <= b.aabbMax.z && b.aabbMin.z <= a.aabbMax.z;
}

}  // namespace

TEST(DemoScene, TwentySecondsShowWhatTheSceneIsFor) {
    HeadlessApp<PhysicsDemoApp> demo;
    const std::vector<WorldObject*>& objects = demo->objects();
    ASSERT_EQ(objects.size(), 32u);
    const TerrainHeightMap terrain(demo->staticObject()->shape);
    const PhysicsDemoApp::Parts& parts = demo->parts;
    WorldObject* car = parts.car;
    std::vector<TRANSFORM> fixedPoses;
    std::vector<RigidBody*> fixedBodies;
    for (int i = 0; i < demo->world().bodyCount; ++i) {
        if (demo->world().bodies[i]->fixed) {
            fixedBodies.push_back(demo->world().bodies[i]);
            fixedPoses.push_back(demo->world().bodies[i]->transform);
        }
    }
    ASSERT_EQ(fixedBodies.size(), 4u);  // terrain, two end dominoes, top chain segment

    demo->onChar(' ');
    int carReachesStack = -1;        // first frame the car's boxes touch a box of the stack
    int carAtFarEnd = -1;            // first frame past the turn-back point
    int carBackAtStart = -1;         // first frame past the turn-forward point after that
    float worstStackDrift = 0.0f;    // largest horizontal move of a stack box before the car reaches it (m)
    float worstStackSink = 0.0f;     // largest drop of a stack box before the car reaches it (m)
    float worstStackTilt = 0.0f;     // largest tilt of a stack box before the car reaches it (rad)
    float worstChainStretch = 0.0f;  // largest rope length over its rest length (1)
    std::string leftTerrain;         // the first body found off or below the terrain
    for (int frame = 1; frame <= kScenarioFrames; ++frame) {
        demo.run(1, kScenarioDt);
        float carX = car->body->transform.position.x;
        if (carAtFarEnd < 0 && carX > PhysicsDemoApp::kDriveTurnBackX) {
            carAtFarEnd = frame;
        }
        if (carAtFarEnd >= 0 && carBackAtStart < 0 && carX < PhysicsDemoApp::kDriveTurnForwardX) {
            carBackAtStart = frame;
        }
        // The car with its wheels, which stand out in front of its body.
        for (const WorldObject* box : parts.stack) {
            bool touched = boxesTouch(*car, *box);
            for (const WorldObject* wheel : parts.wheels) {
                touched = touched || boxesTouch(*wheel, *box);
            }
            if (touched && carReachesStack < 0) {
                carReachesStack = frame;
            }
        }
        if (carReachesStack < 0) {
            for (const WorldObject* stacked : parts.stack) {
                const WorldObject& box = *stacked;
                VECTOR shift = box.body->transform.position - box.spawnTransform.position;
                worstStackDrift = std::max(worstStackDrift, length(VECTOR(shift.x, shift.y, 0.0f)));
                worstStackSink = std::max(worstStackSink, -shift.z);
                VECTOR up = toWorldDirection(box.body->transform, VECTOR(0, 0, 1));
                worstStackTilt =
                    std::max(worstStackTilt, static_cast<float>(std::acos(std::clamp(up.z, -1.0f, 1.0f))));
            }
        }
        for (int s = 1; s < PhysicsDemoApp::kSegmentCount; ++s) {
            const TRANSFORM& lower = parts.segments[s - 1]->body->transform;
            const TRANSFORM& upper = parts.segments[s]->body->transform;
            float gap = length(toWorld(upper, VECTOR(0, 0, -1.5f)) - toWorld(lower, VECTOR(0, 0, 1.5f)));
            worstChainStretch = std::max(worstChainStretch, gap / kChainGap);
        }
        // Every half second: every body finite and above the terrain (the first offence is
        // reported; the run goes on for the other outcomes).
        if (frame % 30 != 0 || !leftTerrain.empty()) {
            continue;
        }
        for (WorldObject* o : objects) {
            const RigidBody& b = *o->body;
            const VECTOR& p = b.transform.position;
            ASSERT_TRUE(finite(p) && finite(b.linearVelocity) && finite(b.angularVelocity))
                << o->name << " at frame " << frame;
            float ground = 0.0f;
            bool onTerrain = terrain.heightAt(p.x, p.y, ground);
            if (!onTerrain || p.z <= ground) {
                leftTerrain =
                    o->name + " at frame " + std::to_string(frame) + " is at (" + std::to_string(p.x) + ", " +
                    std::to_string(p.y) + ", " + std::to_string(p.z) + "), " +
                    (onTerrain ? "below the terrain at " + std::to_string(ground) : "off the terrain");
                break;
            }
        }
    }
    RecordProperty("carReachesStack", carReachesStack);
    RecordProperty("carAtFarEnd", carAtFarEnd);
    RecordProperty("carBackAtStart", carBackAtStart);
    std::printf(
        "car reaches stack %d, far end %d, back %d; stack drift %.3f sink %.3f tilt %.3f, chain %.4f\n",
        carReachesStack, carAtFarEnd, carBackAtStart, worstStackDrift, worstStackSink, worstStackTilt,
        worstChainStretch);

    // The car drives to the stack, past its turning point and back to the start of its track.
    EXPECT_GT(carReachesStack, 0);
    EXPECT_GT(carAtFarEnd, 0);
    EXPECT_GT(carBackAtStart, carAtFarEnd);
    // The stack stands until the car reaches it.
    EXPECT_LT(worstStackDrift, 0.25f);
    EXPECT_LT(worstStackSink, 0.6f);
    EXPECT_LT(worstStackTilt, 0.1f);
    // The ropes hold the chain: no gap grows past its rest length by more than 5 %.
    EXPECT_LT(worstChainStretch, 1.05f);
    // Fixed bodies never move.
    for (size_t i = 0; i < fixedBodies.size(); ++i) {
        EXPECT_TRUE(near(fixedBodies[i]->transform.position, fixedPoses[i].position, 0.0f));
        EXPECT_TRUE(near(fixedBodies[i]->transform.orientation, fixedPoses[i].orientation, 0.0f));
    }
    // The car stays on its four wheels: every wheel keeps its place beside the body.
    for (const WorldObject* wheel : parts.wheels) {
        VECTOR offset = toLocal(car->body->transform, wheel->body->transform.position);
        VECTOR spawnOffset = wheel->spawnTransform.position - car->spawnTransform.position;
        EXPECT_TRUE(near(offset, spawnOffset, 0.25f)) << wheel->name;
    }
    // The top still spins.
    EXPECT_GT(std::fabs(parts.top->body->angularVelocity.z), 10.0f);
    // Every body stays on the terrain.
    EXPECT_TRUE(leftTerrain.empty()) << leftTerrain;
}

TEST(DemoScene, SameRunSameHash) {
    auto hashAfter = [](int frames) {
        HeadlessApp<PhysicsDemoApp> demo;
        demo->onChar(' ');
        demo.run(frames, kScenarioDt);
        return stateHash(demo->world());
    };
    uint64_t first = hashAfter(120);
    EXPECT_EQ(first, hashAfter(120));
    HeadlessApp<PhysicsDemoApp> still;
    EXPECT_NE(first, stateHash(still->world()));
}

TEST(DemoScene, ABodyFallingOffTheWorldResetsTheScene) {
    HeadlessApp<PhysicsDemoApp> demo;
    ASSERT_GT(demo->fallLimitZ, -100.0f);
    demo->onChar(' ');
    demo.run(30, kScenarioDt);
    // The drum, moved out past the terrain's edge, falls with nothing under it, as the car
    // does once its growing drive takes it over the banks.
    WorldObject* drum = demo->parts.cylinder;
    ASSERT_NE(drum->name.find("cylinder"), std::string::npos);
    TRANSFORM beyond = drum->body->transform;
    beyond.position = VECTOR(80.0f, 0.0f, 5.0f);
    drum->body->setTransform(beyond);
    float lowest = 0.0f;
    int resetAt = -1;
    for (int frame = 1; frame <= 600 && resetAt < 0; ++frame) {
        const int before = demo->frame;
        demo.run(1, kScenarioDt);
        for (const WorldObject* o : demo->objects()) {
            lowest = std::min(lowest, o->body->transform.position.z);
        }
        if (demo->frame < before) {
            resetAt = frame;
        }
    }
    ASSERT_GT(resetAt, 0) << "the scene was not reset";
    EXPECT_GE(lowest, demo->fallLimitZ);
    // The scene starts again from its spawn poses, at rest (the top spun up again).
    for (const WorldObject* o : demo->objects()) {
        EXPECT_TRUE(near(o->body->transform.position, o->spawnTransform.position, 1e-6f)) << o->name;
        EXPECT_EQ(lengthSq(o->body->linearVelocity), 0.0f) << o->name;
    }
}

TEST(DemoScene, TheHeavyConeThrowsTheLightConeOffTheSeesaw) {
    // The heavy cone lands on the seesaw at about 0.9 s; before that the light cone lies on
    // the plank's low end.
    for (float rate : {60.0f, 45.0f}) {
        SCOPED_TRACE(rate);
        const float dt = 1.0f / rate;
        HeadlessApp<PhysicsDemoApp> demo;
        demo->onChar(' ');
        WorldObject* light = demo->parts.lightCone;
        ASSERT_LT(light->body->getMass(), 1.0f);
        demo.run(static_cast<int>(0.8f * rate), dt);
        const float resting = light->body->transform.position.z;
        float highest = resting;
        for (int i = 0; i < static_cast<int>(3.0f * rate); ++i) {
            demo.run(1, dt);
            highest = std::max(highest, light->body->transform.position.z);
        }
        EXPECT_GT(highest, resting + 1.0f);
    }
}
