// CollisionStressTestApp: puts two randomly chosen shapes at random orientations side by side,
// runs the convex closest-feature tester on them and shows the result. Running, it tests a new
// pair every update until a search does not converge or reports penetration, and then pauses
// on that pair so that it can be examined step by step (keys ',' and '.'), with one region
// plane of each side marked (keys '1' and '2').
#pragma once

#include <vector>

#include "app/StressRandom.h"
#include "app/ZQSimApp.h"
#include "collision/TesterSide.h"
#include "core/Quat.h"

class CollisionStressTestApp : public ZQSimApp {
public:
    /// Search steps of a full test (steps).
    static constexpr int kFullSearchSteps = 100;
    /// Centres of the two shapes along x (m).
    static constexpr float kOffsetX = 5.0f;

    /// seed starts the pseudo-random choice of pairs and orientations.
    explicit CollisionStressTestApp(CollisionPools& pools, bool headless = false, uint32_t seed = 1);

    void update(float dt) override;
    void draw(float dt) override;
    void onChar(int ch) override;
    /// No reset in this application.
    void reset() override {}
    void createScene() override;
    void present(float dt) override;

    WorldObject* objectA = nullptr;  // the pair under test
    WorldObject* objectB = nullptr;
    int stepLimit = 0;       // 0 or 1: full search; n >= 2: stop after n steps
    int markedPlaneA = -1;   // region plane of side A drawn as a square
    int markedPlaneB = -1;   // region plane of side B drawn as a square
    Feature resultFeatureA;  // side A after the last test
    FeatureType resultTypeA = FeatureType::None;
    Feature resultFeatureB;  // side B after the last test
    FeatureType resultTypeB = FeatureType::None;
    std::vector<RegionPlane> regionA;  // side A's region after the last test
    std::vector<RegionPlane> regionB;  // side B's region after the last test
    StressRandom random;               // the pair and orientation source

private:
    /// Hides the old pair, picks two different objects and poses them at random orientations.
    void choosePair();
    /// An orientation from three random angles about x, y and z.
    QUAT randomOrientation();
    /// Runs the tester on the current pair and keeps its features and regions.
    void testPair();
};
