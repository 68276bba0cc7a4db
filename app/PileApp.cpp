/*
 * Builds the pile scene from PileLayout's numbers: a ground mesh made in code, then count copies
 * of the box model placed at pileBoxCentre under kPileGravity. reset returns every body to its
 * spawn transform with its motion cleared before the base reset. Space and c pause and reset, and
 * every key is also passed to the base class.
 */
#include "app/PileApp.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/PileLayout.h"
#include "core/RigidBody.h"
#include "geometry/ModelLoader.h"
#include "geometry/WorldObject.h"
#include "render/Renderer.h"

namespace {

// Inertia is mass times identity, as in the demo scene.
void makeBody(RigidBody* body, float mass, bool fixed) {
    body->setInertia(diagonal(mass, mass, mass));
    body->setMass(mass);
    body->fixed = fixed;
}

}  // namespace

PileApp::PileApp(CollisionPools& pools, bool headless, int count) : ZQSimApp(pools, headless), count(count) {
    simulationEnabled = true;
}

void PileApp::addGround() {
    WorldObject* ground = newObject();
    if (ground == nullptr) {
        return;
    }
    ground->name = "ground";
    auto mesh = std::make_unique<Mesh>();
    // 33 x 33 = 1089 grid points, 2048 triangles, and three +z normals per triangle.
    for (int p = 0; p < kPileGroundSide * kPileGroundSide; ++p) {
        mesh->points.push_back(pileGroundPoint(p));
    }
    for (const PileTriangle& t : pileGroundTriangles()) {
        mesh->triangles.push_back({t.a, t.b, t.c, nullptr});
    }
    mesh->normals.assign(mesh->triangles.size() * 3, VECTOR(0, 0, 1));
    // The reference is taken before the unique_ptr is moved into the model, so updateMeshBounds
    // can still reach the mesh.
    Mesh& m = *mesh;
    ground->model.meshes.push_back(std::move(mesh));
    updateMeshBounds(ground->model, m);

    // The ground is the static object, at the identity pose.
    ground->buildShape(false);
    // Registered as non-dynamic, and given a fixed body of kGroundMass.
    registerObject(ground, false);
    ground->isStatic = true;
    ground->label = "ground";
    if (ground->body != nullptr) {
        ground->setPose(TRANSFORM());
        makeBody(ground->body, kGroundMass, true);
    }
}

void PileApp::createScene() {
    std::copy(kExchangeXY, kExchangeXY + 16, importMatrix);
    addGround();
    physics.world.gravity = VECTOR(0.0f, 0.0f, -kPileGravity);
    for (int i = 0; i < count; ++i) {
        WorldObject* box = newObject();
        // With no room for one box, no later box fits either, so the loop stops.
        if (box == nullptr) {
            break;
        }
        addModel(box, "assets\\box.3ds", true);
        // Labelled before the body check, so even a box without a body carries its name.
        box->label = "box " + std::to_string(i + 1);
        if (box->body == nullptr) {
            continue;
        }
        TRANSFORM pose;
        // For example, i = 5 of 64 boxes gives tower 1 at level 1, column 1, row 0 of 2 rows,
        // which puts the centre at (-6.25, -1.25, 3.2).
        pose.position = pileBoxCentre(i, count);
        box->setPose(pose);
        makeBody(box->body, kPileBoxMass, false);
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
    char status[kStatusLineSize];
    presentWorld(statusLine(paused ? kPausedText : kRunningText, status));
}
