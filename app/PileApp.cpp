#include "app/PileApp.h"

#include <algorithm>
#include <memory>

#include "core/RigidBody.h"
#include "geometry/ModelLoader.h"
#include "geometry/WorldObject.h"
#include "render/Renderer.h"

namespace {

/// Counter lines of the status text, at these text coordinates (half-pixels).
constexpr int kCounterLineY[3] = {0, 35, 70};

void makeBody(RigidBody* body, float mass, bool fixed) {
    body->setInertia(diagonal(mass, mass, mass));
    body->setMass(mass);
    body->fixed = fixed;
}

}  // namespace

PileApp::PileApp(CollisionPools& pools, bool headless, int count) : ZQSimApp(pools, headless), count(count) {
    simulationEnabled = true;
}

VECTOR PileApp::boxCentre(int i, int count) {
    int k = i / kTowerHeight;
    int l = i % kTowerHeight;
    int c = k % kTowersPerRow;
    int r = k / kTowersPerRow;
    int boxesPerRow = kTowerHeight * kTowersPerRow;
    int rows = (count + boxesPerRow - 1) / boxesPerRow;
    float x = kTowerSpacing * (static_cast<float>(c) - 3.5f);
    float y = kTowerSpacing * (static_cast<float>(r) - static_cast<float>(rows - 1) / 2.0f);
    float z = kFirstLevelZ + kLevelSpacing * static_cast<float>(l);
    return {x, y, z};
}

void PileApp::addGround() {
    WorldObject* ground = newObject();
    if (ground == nullptr) {
        return;
    }
    ground->name = "ground";
    auto mesh = std::make_unique<Mesh>();
    const int side = kGroundCells + 1;
    const float step = 2.0f * kGroundHalf / static_cast<float>(kGroundCells);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            mesh->points.emplace_back(-kGroundHalf + step * static_cast<float>(i),
                                      -kGroundHalf + step * static_cast<float>(j), 0.0f);
        }
    }
    // Cell (i, j) splits into (v00, v10, v11) and (v00, v11, v01). Faces take their normal as
    // (B - C) x (A - C) of their corners A, B, C, so each triangle's corners are given in the
    // order that makes that normal +z: (v00, v11, v10) and (v00, v01, v11).
    for (int j = 0; j < kGroundCells; ++j) {
        for (int i = 0; i < kGroundCells; ++i) {
            int v00 = j * side + i;
            int v10 = v00 + 1;
            int v01 = v00 + side;
            int v11 = v01 + 1;
            mesh->triangles.push_back({v00, v11, v10, nullptr});
            mesh->triangles.push_back({v00, v01, v11, nullptr});
        }
    }
    mesh->normals.assign(mesh->triangles.size() * 3, VECTOR(0, 0, 1));
    Mesh& m = *mesh;
    ground->model.meshes.push_back(std::move(mesh));
    updateMeshBounds(ground->model, m);

    // The ground is the static object, at the identity pose.
    ground->buildShape(false);
    registerObject(ground, false);
    ground->isStatic = true;
    if (ground->body != nullptr) {
        ground->setPose(TRANSFORM());
        makeBody(ground->body, kGroundMass, true);
    }
}

void PileApp::createScene() {
    std::copy(kExchangeXY, kExchangeXY + 16, importMatrix);
    addGround();
    physics.world.gravity = VECTOR(0.0f, 0.0f, -kGravity);
    for (int i = 0; i < count; ++i) {
        WorldObject* box = newObject();
        if (box == nullptr) {
            break;
        }
        addModel(box, "assets\\box.3ds", true);
        if (box->body == nullptr) {
            continue;
        }
        TRANSFORM pose;
        pose.position = boxCentre(i, count);
        box->setPose(pose);
        makeBody(box->body, kBoxMass, false);
    }
    reset();
}

void PileApp::reset() {
    for (WorldObject* o : physics.objects) {
        if (o->body != nullptr) {
            o->body->setTransform(o->spawnTransform);
            o->body->resetMotion();
        }
    }
    ZQSimApp::reset();
}

void PileApp::initDisplay() {
    ZQSimApp::initDisplay();
    if (renderer == nullptr) {
        return;
    }
    // Only the eye lasts: the first input pass aims from here at focusPoint, the origin.
    TRANSFORM eye;
    eye.position = VECTOR(-30.0f, -45.0f, 30.0f);
    renderer->setCamera(eye);
}

void PileApp::onChar(int ch) {
    if (ch == ' ') {
        paused = !paused;
    } else if (ch == 'c') {
        reset();
    }
    ZQSimApp::onChar(ch);
}

void PileApp::present() {
    Renderer& r = *renderer;
    r.setColor(1, 1, 1);
    r.drawText(0, kCounterLineY[0], "Constraints: %i", physics.world.constraintCount);
    r.drawText(0, kCounterLineY[1], "Pairs: %i", physics.pairCount());
    r.drawText(0, kCounterLineY[2], "Static Vert Tests: %i", physics.staticManager.vertexTests);
    char status[kStatusLineSize];
    r.drawOverlay(statusLine(paused ? kPausedText : kRunningText, status), nullptr, 0);
    drawGraphs();
    drawFigures();
    ZQSimApp::present();
}
