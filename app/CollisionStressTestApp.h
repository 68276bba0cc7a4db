// CollisionStressTestApp: puts two randomly chosen shapes at random orientations side by side,
// runs the convex closest-feature tester on them and shows the result. Running, it tests a new
// pair every update until a search does not converge or reports penetration, and then pauses
// on that pair so that it can be examined step by step (keys ',' and '.'), with one region
// plane of each side marked (keys '1' and '2'). A search that does not converge is reported
// in one console line.
//
// The pairs come from two copies of each built-in model, or of each model given on the
// command line, so that a model is also paired with itself. The search assumes closed
// convex shapes: a given model whose shape is not one is refused before the window opens.
#pragma once

#include <string>
#include <vector>

#include "app/StressRandom.h"
#include "app/ZQSimApp.h"
#include "collision/TesterSide.h"
#include "core/Quat.h"

class CollisionStressTestApp : public ZQSimApp {
  public:
    /// Search steps of a full test (steps).
    static constexpr int kFullSearchSteps = 100;
    /// Centres of the two built-in shapes along x (m).
    static constexpr float kOffsetX = 5.0f;
    /// Centres of two given shapes along x, in units of the largest model radius: the shapes
    /// never overlap, whatever their orientations.
    static constexpr float kOffsetPerRadius = 1.5f;
    /// Side from which the camera and the fill light look at the pair.
    static constexpr float kViewFrom[3] = {-0.25f, 1.0f, 0.45f};
    /// Lines of the help panel (the first is its heading).
    static constexpr int kHelpLineCount = 12;
    static const char* const kHelpLines[kHelpLineCount];

    /// seed starts the pseudo-random choice of pairs and orientations; models are the files
    /// to pair (none: the built-in box and test shape).
    explicit CollisionStressTestApp(CollisionPools& pools, bool headless = false, uint32_t seed = 1,
                                    std::vector<std::string> models = {});

    void update(float dt) override;
    void draw() override;
    void onChar(int ch) override;
    /// No reset in this application.
    void reset() override {}
    void createScene() override;
    void initDisplay() override;
    void present() override;

    WorldObject* objectA = nullptr;  // the pair under test
    WorldObject* objectB = nullptr;
    int stepLimit = 0;       // 0 or 1: full search; n >= 2: stop after n steps
    int markedPlaneA = -1;   // region plane of side A drawn as a square
    int markedPlaneB = -1;   // region plane of side B drawn as a square
    Feature resultFeatureA;  // side A after the last test
    FeatureType resultTypeA = FeatureType::None;
    Feature resultFeatureB;  // side B after the last test
    FeatureType resultTypeB = FeatureType::None;
    std::vector<RegionPlane> regionA;     // side A's region after the last test
    std::vector<RegionPlane> regionB;     // side B's region after the last test
    StressRandom random;                  // the pair and orientation source
    std::vector<std::string> modelPaths;  // the given models, none for the built-in ones
    float offsetX = kOffsetX;             // centres of the pair along x (m)
    float sceneRadius = 0.0f;             // radius about the origin that holds any pair (m)
    float shapeRadius = 0.0f;             // radius about its origin that holds any one shape (m)
    int searches = 0;                     // full searches of new pairs
    int unconverged = 0;                  // of which did not converge (each one reported)
    bool showHelp = false;                // help panel shown

  private:
    /// Hides the old pair, picks two different objects and poses them at random orientations.
    void choosePair();
    /// An orientation from three random angles about x, y and z.
    QUAT randomOrientation();
    /// Runs the tester on the current pair and keeps its features and regions; a search of
    /// a new pair is counted, and reported when it does not converge.
    void testPair(bool newPair);
    /// Loads the given models, two objects each; false with sceneError set.
    bool loadGivenModels();
};
