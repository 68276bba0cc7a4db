#include "app/CollisionStressTestApp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "collision/ConvexPolyhedronColTester.h"
#include "core/RigidBody.h"
#include "core/WorldObject.h"
#include "render/Renderer.h"

namespace {

/// Counter text position (half-pixels).
constexpr int kFrameTextX = 0;
constexpr int kFrameTextY = 0;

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
    TesterSide copy = side;
    copy.polyhedron = &shape;
    copy.buildRegion();
    feature = copy.feature;
    type = copy.type;
    region = copy.region;
}

}  // namespace

CollisionStressTestApp::CollisionStressTestApp(CollisionPools& pools, bool headless, uint32_t seed)
    : ZQSimApp(pools, headless), random(seed) {}

void CollisionStressTestApp::createScene() {
    std::copy(kExchangeXY, kExchangeXY + 16, importMatrix);
    for (int i = 0; i < 2; ++i) {
        for (const char* path : {"assets\\box.3ds", "assets\\test1.3ds"}) {
            WorldObject* object = newObject();
            if (object != nullptr) {
                addModel(object, path, true);
            }
        }
    }
    for (WorldObject* o : physics.objects) {
        o->visible = false;
    }
}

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
    do {
        objectA = list[static_cast<size_t>(random.next() % n)];
        objectB = list[static_cast<size_t>(random.next() % n)];
    } while (objectA == objectB);
    objectA->visible = true;
    objectB->visible = true;

    TRANSFORM poseA;
    poseA.position = VECTOR(-kOffsetX, 0, 0);
    poseA.orientation = randomOrientation();
    placeObject(objectA, poseA);
    TRANSFORM poseB;
    poseB.position = VECTOR(kOffsetX, 0, 0);
    poseB.orientation = randomOrientation();
    placeObject(objectB, poseB);
}

void CollisionStressTestApp::testPair() {
    if (objectA == nullptr || objectB == nullptr) {
        return;
    }
    // A fresh tester every update: both sides start at vertex 0.
    ConvexPolyhedronColTester tester;
    tester.setPolyhedra(&objectA->shape, &objectB->shape);
    for (WorldObject* o : {objectA, objectB}) {
        o->shape.pose = o->drawPose();
        ++o->shape.poseStamp;
    }
    if (stepLimit < 2) {
        ConvexPolyhedronColTester::Result result = tester.findClosestFeatures(kFullSearchSteps);
        if (result != ConvexPolyhedronColTester::Done && result != ConvexPolyhedronColTester::Settled) {
            paused = true;
        }
    } else {
        tester.findClosestFeatures(stepLimit - 1);
        tester.findClosestFeatures(1);
    }
    keepSide(tester.sideA, objectA->shape, resultFeatureA, resultTypeA, regionA);
    keepSide(tester.sideB, objectB->shape, resultFeatureB, resultTypeB, regionB);
}

void CollisionStressTestApp::update(float dt) {
    ZQSimApp::update(dt);
    if (!paused || objectA == nullptr) {
        choosePair();
    }
    testPair();
}

void CollisionStressTestApp::draw(float dt) {
    ZQSimApp::draw(dt);
    Renderer& r = *renderer;
    r.applyTransform(TRANSFORM());
    if (resultTypeA == FeatureType::Edge) {
        r.plainColorMode();
        r.setColor(1, 0, 0);
        r.drawArrow(resultFeatureA.witness, resultFeatureB.witness - resultFeatureA.witness);
    }
    r.applyTransform(TRANSFORM());
    r.plainColorMode();
    r.setColor(1, 1, 0);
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
    switch (ch) {
        case '.':
            ++stepLimit;
            return;
        case ',':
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
        case ' ':
            paused = !paused;
            break;
        default:
            break;
    }
    ZQSimApp::onChar(ch);
}

void CollisionStressTestApp::present(float dt) {
    renderer->setColor(1, 1, 1);
    renderer->drawText(kFrameTextX, kFrameTextY, "Frame: %i", frame);
    ZQSimApp::present(dt);
}
