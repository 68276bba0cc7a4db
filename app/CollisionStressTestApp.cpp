/*
 * Drives the stress test inside the ZQSimApp shell. createScene makes two hidden objects per model
 * and derives the pair spacing and the framing radii from the largest model. Each update either
 * picks and poses a fresh pair or keeps the paused one, and then testPair runs a new
 * closest-feature search on it. Each side's final feature, type and rebuilt region are copied into
 * members, which draw shows as the witness arrow and the two regions. Any search that ends neither
 * Done nor Settled sets paused, so later updates re-test the same pair with whatever step limit
 * the keys set.
 */
#include "app/CollisionStressTestApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "app/ShapeView.h"
#include "app/UserModel.h"
#include "collision/ConvexPolyhedronColTester.h"
#include "core/Console.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"
#include "render/Renderer.h"
#include "render/Window.h"

namespace {

/// Counter text position (half-pixels), and the distance between its lines.
constexpr int kFrameTextX = 0;
constexpr int kFrameTextY = 0;
constexpr int kTextLineStep = 35;
/// Colour of the counter text: dark, on the sky.
constexpr float kTextColour[3] = {0.05f, 0.05f, 0.2f};

// Names a tester result for the console line; the return after the switch covers a value outside
// the four enumerators.
const char* resultName(ConvexPolyhedronColTester::Result r) {
    switch (r) {
        case ConvexPolyhedronColTester::Done:
            return "done";
        case ConvexPolyhedronColTester::Continue:
            return "still moving";
        case ConvexPolyhedronColTester::Penetrating:
            return "penetrating";
        case ConvexPolyhedronColTester::Settled:
            return "settled";
    }
    return "?";
}

// An object with a rigid body is posed through setTransform on the body; an object without one
// takes the pose in its own transform.
void placeObject(WorldObject* object, const TRANSFORM& pose) {
    if (object->body != nullptr) {
        object->body->setTransform(pose);
    } else {
        object->transform = pose;
    }
}

/// A side's feature, type and region after the test: a copy whose region is rebuilt.
void keepSide(const TesterSide& side, const Polyhedron& shape, Feature& feature, FeatureType& type,
              std::vector<RegionPlane>& region) {
    // The copy is pointed at shape before buildRegion, so the kept region is built on that shape;
    // the tester's own sides stay untouched.
    TesterSide copy = side;
    copy.polyhedron = &shape;
    copy.buildRegion();
    feature = copy.feature;
    type = copy.type;
    region = copy.region;
}

}  // namespace

const char* const CollisionStressTestApp::kHelpLines[kHelpLineCount] = {
    "STRESS TEST - CONTROLS",
    "H / F1          Show / hide this help",
    "Space           Run (a new random pair each frame) / pause",
    ". / ,           Search step limit up / down (0, 1: full)",
    "1               Next region plane of side A (yellow)",
    "2               Next region plane of side B (cyan)",
    "R               Solid / wire / exploded shapes",
    "Left Alt + drag Orbit camera (left mouse button)",
    "Mouse wheel     Zoom",
    "Esc             Quit",
    "",
    "Running stops on a search that does not converge",
};

CollisionStressTestApp::CollisionStressTestApp(CollisionPools& pools, bool headless, uint32_t seed,
                                               std::vector<std::string> models)
    : ZQSimApp(pools, headless), random(seed), modelPaths(std::move(models)) {}

void CollisionStressTestApp::createScene() {
    // Set before any model loads, since loadGivenModels passes importMatrix to loadUserModel.
    std::copy(kExchangeXY, kExchangeXY + 16, importMatrix);
    if (modelPaths.empty()) {
        // Two passes over two built-in files give up to four objects; a null from newObject skips
        // that model.
        for (int i = 0; i < 2; ++i) {
            for (const char* path : {"assets\\box.3ds", "assets\\test1.3ds"}) {
                WorldObject* object = newObject();
                if (object != nullptr) {
                    addModel(object, path, true);
                }
            }
        }
    } else if (!loadGivenModels()) {
        // On failure sceneError holds the reason, and both radii stay at zero.
        return;
    }
    float largest = 0.0f;
    // Every object starts hidden; choosePair shows only the two it picks.
    for (WorldObject* o : physics.objects) {
        o->visible = false;
        largest = std::max(largest, modelRadius(*o));
    }
    if (!modelPaths.empty()) {
        // The centres sit at plus and minus 1.5 times the largest radius, 3 radii apart, so two
        // spheres of that radius never meet; a largest radius of 2 gives offsetX 3 and sceneRadius
        // 5. Built-in models keep kOffsetX.
        offsetX = kOffsetPerRadius * largest;
    }
    shapeRadius = largest;
    sceneRadius = offsetX + largest;
}

bool CollisionStressTestApp::loadGivenModels() {
    for (int copy = 0; copy < 2; ++copy) {
        for (const std::string& path : modelPaths) {
            WorldObject* object = newObject();
            if (object == nullptr) {
                sceneError = "too many models: the scene is full at " + path;
                return false;
            }
            UserModel model;
            if (!loadUserModel(*object, path, registry, importMatrix, model, sceneError)) {
                return false;
            }
            // Checked before registerObject, so a shape that is not closed and convex is never
            // registered.
            if (!model.check.closedConvex()) {
                sceneError =
                    path + ": not a closed convex shape, which the stress test needs: " + model.check.text;
                return false;
            }
            registerObject(object, true);
        }
    }
    return true;
}

void CollisionStressTestApp::initDisplay() {
    ZQSimApp::initDisplay();
    // Without a renderer there is no light or camera to set.
    if (renderer == nullptr) {
        return;
    }
    const VECTOR from(kViewFrom[0], kViewFrom[1], kViewFrom[2]);
    renderer->lights.push_back(fillLight(from));
    if (!headless && renderer->hasWindow()) {
        float aspect = static_cast<float>(window->width) / static_cast<float>(window->height);
        // The pair lies across the view: its width is the whole scene, its height one shape.
        renderer->setCamera(framingCamera(VECTOR(), sceneRadius, shapeRadius, from, kFieldOfView, aspect));
        focusPoint = VECTOR();
        reAimCamera = true;
    }
}

// Each angle is random.next() / kMax scaled to [0, 2π], so a draw of kMax / 2 gives π and a half
// angle of π/2. The four components are the product of the three half-angle rotations about x, y
// and z, computed in double and then narrowed to float.
QUAT CollisionStressTestApp::randomOrientation() {
    double half[3];
    for (double& h : half) {
        float angle = static_cast<float>(random.next()) / static_cast<float>(StressRandom::kMax) *
                      static_cast<float>(2.0 * std::numbers::pi);
        h = static_cast<double>(angle / 2.0f);
    }
    double sa = std::sin(half[0]), ca = std::cos(half[0]);
    double sb = std::sin(half[1]), cb = std::cos(half[1]);
    double sc = std::sin(half[2]), cc = std::cos(half[2]);
    return QUAT(
        static_cast<float>(sa * cb * cc - ca * sb * sc), static_cast<float>(ca * sb * cc + sa * cb * sc),
        static_cast<float>(ca * cb * sc - sa * sb * cc), static_cast<float>(ca * cb * cc + sa * sb * sc));
}

void CollisionStressTestApp::choosePair() {
    if (objectA != nullptr) {
        objectA->visible = false;
    }
    if (objectB != nullptr) {
        objectB->visible = false;
    }
    const std::vector<WorldObject*>& list = physics.objects;
    // With fewer than two objects no pair exists; the choice would never end.
    if (list.size() < 2) {
        return;
    }
    int n = static_cast<int>(list.size());
    // Draws are repeated until the two pointers differ; with two objects each try succeeds half
    // the time.
    do {
        objectA = list[static_cast<size_t>(random.next() % n)];
        objectB = list[static_cast<size_t>(random.next() % n)];
    } while (objectA == objectB);
    objectA->visible = true;
    objectB->visible = true;

    TRANSFORM poseA;
    // A goes on the left and B on the right of the origin, both at the same height.
    poseA.position = VECTOR(-offsetX, 0, 0);
    poseA.orientation = randomOrientation();
    placeObject(objectA, poseA);
    TRANSFORM poseB;
    poseB.position = VECTOR(offsetX, 0, 0);
    poseB.orientation = randomOrientation();
    placeObject(objectB, poseB);
}

void CollisionStressTestApp::testPair(bool newPair) {
    if (objectA == nullptr || objectB == nullptr) {
        return;
    }
    // A fresh tester every update: both sides start at vertex 0.
    ConvexPolyhedronColTester tester;
    tester.setPolyhedra(&objectA->shape, &objectB->shape);
    // Both shapes take the drawn pose before the search, so the search runs on the positions shown
    // on screen.
    for (WorldObject* o : {objectA, objectB}) {
        o->shape.setPose(o->drawPose());
    }
    // A limit of 0 or 1 runs a full search of kFullSearchSteps. Only a new pair is counted and
    // reported, but any search that does not converge pauses, including a re-test of a paused
    // pair.
    if (stepLimit < 2) {
        ConvexPolyhedronColTester::Result result = tester.findClosestFeatures(kFullSearchSteps);
        const bool converged =
            result == ConvexPolyhedronColTester::Done || result == ConvexPolyhedronColTester::Settled;
        if (newPair) {
            ++searches;
            if (!converged) {
                // Said once, for the new pair; the re-tests of a paused pair stay quiet.
                ++unconverged;
                consolePrint(ConsoleLevel::Info,
                             "stress: search %i did not converge (last step %s, limit %i steps): %s vs %s "
                             "at frame %i; paused on the pair\n",
                             searches, resultName(result), kFullSearchSteps, objectA->name.c_str(),
                             objectB->name.c_str(), frame);
            }
        }
        if (!converged) {
            paused = true;
        }
    } else {
        // A limit of n runs n - 1 steps and then one more, n in all; a limit of 5 runs 4 steps and
        // then 1.
        tester.findClosestFeatures(stepLimit - 1);
        tester.findClosestFeatures(1);
    }
    keepSide(tester.sideA, objectA->shape, resultFeatureA, resultTypeA, regionA);
    keepSide(tester.sideB, objectB->shape, resultFeatureB, resultTypeB, regionB);
}

void CollisionStressTestApp::update(float dt) {
    ZQSimApp::update(dt);
    // A pair is also chosen while paused when none exists yet, so a paused start still shows one.
    const bool newPair = !paused || objectA == nullptr;
    if (newPair) {
        choosePair();
    }
    testPair(newPair);
}

void CollisionStressTestApp::draw() {
    ZQSimApp::draw();
    Renderer& r = *renderer;
    r.applyTransform(TRANSFORM());
    // The arrow runs from A's witness to B's witness, and is drawn only when A's feature is an
    // edge.
    if (resultTypeA == FeatureType::Edge) {
        r.plainColorMode();
        r.setColor(1, 0, 0);
        r.drawArrow(resultFeatureA.witness, resultFeatureB.witness - resultFeatureA.witness);
    }
    r.applyTransform(TRANSFORM());
    r.plainColorMode();
    r.setColor(1, 1, 0);
    // Stepping the mark past the region's size puts it back to -1, its starting value.
    if (markedPlaneA > static_cast<int>(regionA.size())) {
        markedPlaneA = -1;
    }
    ConvexPolyhedronColTester::drawRegion(&r, regionA, markedPlaneA);
    r.setColor(0, 1, 1);
    if (markedPlaneB > static_cast<int>(regionB.size())) {
        markedPlaneB = -1;
    }
    ConvexPolyhedronColTester::drawRegion(&r, regionB, markedPlaneB);
}

void CollisionStressTestApp::onChar(int ch) {
    // Keys handled here return without reaching the shell; space toggles paused and then still
    // goes on to ZQSimApp::onChar.
    switch (ch) {
        case '.':
            ++stepLimit;
            return;
        case ',':
            // The limit never drops below 0.
            if (stepLimit > 0) {
                --stepLimit;
            }
            return;
        case '1':
            ++markedPlaneA;
            return;
        case '2':
            ++markedPlaneB;
            return;
        case 'h':
        case 'H':
            showHelp = !showHelp;
            return;
        case ' ':
            paused = !paused;
            break;
        default:
            break;
    }
    ZQSimApp::onChar(ch);
}

void CollisionStressTestApp::present() {
    Renderer& r = *renderer;
    r.setColor(kTextColour[0], kTextColour[1], kTextColour[2]);
    r.drawText(kFrameTextX, kFrameTextY, "Frame: %i", frame);
    r.drawText(kFrameTextX, kFrameTextY + kTextLineStep, "Searches: %i, not converged: %i", searches,
               unconverged);
    if (objectA != nullptr && objectB != nullptr) {
        r.drawText(kFrameTextX, kFrameTextY + 2 * kTextLineStep, "A %s  vs  B %s",
                   fileNameOf(objectA->name).c_str(), fileNameOf(objectB->name).c_str());
    }
    // A limit below 2 shows "full"; a limit of 7 shows "steps 7".
    char status[kTextBufferSize];
    char steps[16] = "full";
    if (stepLimit >= 2) {
        std::snprintf(steps, sizeof steps, "%i", stepLimit);
    }
    std::snprintf(status, sizeof status, "%s | Space: run/pause | . ,: steps %s | 1 2: planes | H: help",
                  paused ? "PAUSED " : "RUNNING", steps);
    // The help lines go to the overlay only while showHelp is set.
    r.drawOverlay(status, showHelp ? kHelpLines : nullptr, showHelp ? kHelpLineCount : 0);
    ZQSimApp::present();
}
