/*
 * Runs a scene read from a JSON file on PhysicsDemoApp's loop. createScene turns the prepared
 * bodies into world objects and keeps each one's body in sceneBodies under its file index;
 * addJoints and the per-step forces look bodies up by that same index. reset restores poses
 * through the base and then applies the file's velocities. initDisplay sets up the ImGui layer,
 * the scene file list and, unless keepCamera is set, the camera. The reload key, file drops and
 * the panel only set requestedScene, and takeOver carries display and settings over from an
 * earlier SceneApp.
 */
#include "app/SceneApp.h"

#include <algorithm>
#include <utility>

#include "app/ScenePanel.h"
#include "constraints/DistanceConstraint.h"
#include "constraints/HingeConstraint.h"
#include "constraints/WheelConstraint.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"
#include "render/ImGuiLayer.h"
#include "render/Renderer.h"
#include "render/Window.h"

namespace {

/// The name a body's object carries in the state document: the model's path as the file
/// gives it, or the kind of the generated shape.
std::string objectName(const ShapeDescription& shape) {
    // Generated shapes are named by their kind; Model and Mesh fall through to the file path.
    switch (shape.kind) {
        case ShapeKind::Box:
            return "box";
        case ShapeKind::Sphere:
            return "sphere";
        case ShapeKind::Cylinder:
            return "cylinder";
        case ShapeKind::Cone:
            return "cone";
        case ShapeKind::Hull:
            return "hull";
        case ShapeKind::Plane:
            return "plane";
        case ShapeKind::HeightField:
            return "heightField";
        case ShapeKind::Model:
        case ShapeKind::Mesh:
            break;
    }
    return shape.file;
}

bool isSceneFile(const std::string& path) {
    // The match is case-sensitive and needs at least one character before ".json", so ".json"
    // alone is refused.
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

}  // namespace

SceneApp::SceneApp(CollisionPools& pools, bool headless, PreparedScene prepared)
    : PhysicsDemoApp(pools, headless), scene(std::move(prepared)) {}

SceneApp::~SceneApp() = default;

void SceneApp::createScene() {
    // Clearing parts leaves the demo's drive with no car and its reset with no top to spin.
    parts = Parts();
    registry = std::move(scene.registry);
    physics.world.gravity = scene.description.world.gravity;
    physics.world.contactModel = scene.description.world.contacts;
    physics.solver.tolerance = scene.description.world.tolerance;
    // One slot per prepared body, in file order. A slot stays null when its object or body could
    // not be made.
    sceneBodies.assign(scene.bodies.size(), nullptr);
    for (size_t i = 0; i < scene.bodies.size(); ++i) {
        const BodyDescription& body = scene.description.bodies[i];
        PreparedBody& prepared = scene.bodies[i];
        WorldObject* object = newObject();
        if (object == nullptr) {
            break;  // the file was checked against the capacity; nothing more fits
        }
        const bool terrain = isStaticShape(body.shape.kind);
        object->name = objectName(body.shape);
        object->label = body.name;
        object->model = std::move(prepared.model);
        object->shape = std::move(prepared.shape);
        // Static shapes are registered as non-dynamic, and below they are always fixed whatever
        // the file says.
        registerObject(object, !terrain);
        if (object->body == nullptr) {
            continue;
        }
        RigidBody& b = *object->body;
        sceneBodies[i] = &b;
        object->setPose(prepared.spawn);
        b.setMass(prepared.mass);
        b.setInertia(prepared.inertia);
        b.fixed = terrain || body.fixed;
        b.gravityEnabled = body.gravity;
        b.gyroscopic = scene.description.world.gyroscopic;
        b.friction = body.friction;
        b.restitution = body.restitution;
        object->isStatic = terrain;
    }
    addJoints();
    // A body that has fallen this far below the lowest ground has left the world.
    float lowest = scene.lowestStaticZ;
    if (!scene.hasStatic) {
        lowest = kFarAway;
        for (const PreparedBody& b : scene.bodies) {
            lowest = std::min(lowest, b.spawn.position.z);
        }
    }
    fallLimitZ = lowest - kFallDepth;
    reset();
}

void SceneApp::addJoints() {
    World& world = physics.world;
    for (const JointDescription& j : scene.description.joints) {
        RigidBody* a = sceneBodies[static_cast<size_t>(j.bodyA)];
        RigidBody* b = sceneBodies[static_cast<size_t>(j.bodyB)];
        // A joint whose bodies were not both made is skipped rather than tied to nothing.
        if (a == nullptr || b == nullptr) {
            continue;
        }
        Constraint* c = nullptr;
        switch (j.kind) {
            case JointKind::Rope:
            case JointKind::Rod: {
                DistanceConstraint* rope = newConstraint<DistanceConstraint>();
                // The same class serves both kinds; the flag is true only for Rope.
                rope->init(a, j.anchorA, b, j.anchorB, j.kind == JointKind::Rope);
                c = rope;
                break;
            }
            case JointKind::Hinge: {
                HingeConstraint* hinge = newConstraint<HingeConstraint>();
                hinge->init(a, b, j.pivot, j.axisA, j.axisB);
                hinge->lowerLimit = j.lowerLimit;
                hinge->upperLimit = j.upperLimit;
                c = hinge;
                break;
            }
            case JointKind::Wheel: {
                WheelConstraint* wheel = newConstraint<WheelConstraint>();
                wheel->init(a, b, j.pivot, j.axisA, j.axisB);
                c = wheel;
                break;
            }
        }
        world.addConstraint(c);
    }
}

void SceneApp::update(float dt) {
    // Constant forces act on every step, as gravity does; the solver clears them after each.
    for (size_t i = 0; i < sceneBodies.size(); ++i) {
        RigidBody* b = sceneBodies[i];
        if (b != nullptr && !b->fixed) {
            b->force += scene.description.bodies[i].force;
            b->torque += scene.description.bodies[i].torque;
        }
    }
    PhysicsDemoApp::update(dt);
}

void SceneApp::reset() {
    // Every pose back to the file's start and every motion stopped, then the file's velocities.
    PhysicsDemoApp::reset();
    for (size_t i = 0; i < sceneBodies.size(); ++i) {
        RigidBody* b = sceneBodies[i];
        if (b != nullptr && !b->fixed) {
            b->linearVelocity = scene.description.bodies[i].linearVelocity;
            b->angularVelocity = scene.description.bodies[i].angularVelocity;
        }
    }
}

void SceneApp::initDisplay() {
    ZQSimApp::initDisplay();
    if (renderer == nullptr) {
        return;
    }
    // A scene file's world is right-handed, and so is its models' geometry: it is shown as it
    // is, not mirrored as the built-in scenes' models need.
    renderer->rightHanded = true;
    // The layer is made only once; takeOver can hand an existing one over from the previous scene.
    if (gui == nullptr) {
        gui = std::make_unique<ImGuiLayer>(*window);
    }
    listSceneFiles(kSceneFolder, sceneFiles);
    // With keepCamera set, the adopted view stays and the file's camera is ignored.
    if (keepCamera) {
        return;
    }
    const WorldDescription& w = scene.description.world;
    VECTOR eye = w.eye;
    focusPoint = w.target;
    if (!w.cameraGiven) {
        // Without a camera, the scene's middle from its front and a little above.
        VECTOR lo(kFarAway, kFarAway, kFarAway);
        VECTOR hi(-kFarAway, -kFarAway, -kFarAway);
        for (WorldObject* o : physics.objects) {
            const VECTOR p = o->drawPose().position;
            lo = VECTOR(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = VECTOR(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        focusPoint = physics.objects.empty() ? VECTOR() : (lo + hi) * 0.5f;
        const float span = physics.objects.empty() ? 10.0f : std::max(length(hi - lo), 5.0f);
        eye = focusPoint + VECTOR(0.0f, -1.5f * span, 0.6f * span);
    }
    TRANSFORM camera;
    camera.position = eye;
    renderer->setCamera(camera);
    // Setting this makes the next input pass aim from the eye at focusPoint.
    reAimCamera = true;
}

// The display, GUI, pause, time scale, graphs and help carry over every time; solver settings and
// the view carry over only when keep is true.
void SceneApp::takeOver(SceneApp& from, bool keep) {
    adoptDisplay(from);
    gui = std::move(from.gui);
    paused = from.paused;
    timeScale = from.timeScale;
    showGraphs = from.showGraphs;
    showHelp = from.showHelp;
    keepCamera = keep;
    if (keep) {
        passLimitOption = from.passLimitOption;
        setSolverMode(from.physics.solver.mode);
        focusPoint = from.focusPoint;
        viewDirection = from.viewDirection;
        homeEye = from.homeEye;
        homeFocus = from.homeFocus;
    }
}

void SceneApp::onReloadKey() {
    // Requests the same file again, so it is read anew.
    requestedScene = scene.description.file;
}

void SceneApp::onFileDrop(const std::string& path) {
    if (isSceneFile(path)) {
        requestedScene = path;
    }
}

void SceneApp::draw() {
    if (gui != nullptr) {
        // An empty frame while the help panel, which spans the window, is shown: ImGui then
        // wants no input.
        gui->beginFrame();
        // The panel's pick is only recorded; loading happens elsewhere.
        if (!showHelp) {
            std::string picked =
                drawScenePanel(*this, sceneFiles, scene.description.file, scene.description.description);
            if (!picked.empty()) {
                requestedScene = picked;
            }
        }
    }
    PhysicsDemoApp::draw();
}

void SceneApp::drawPanels() {
    // Closes the frame that draw opened with beginFrame.
    if (gui != nullptr) {
        gui->endFrame();
    }
}
