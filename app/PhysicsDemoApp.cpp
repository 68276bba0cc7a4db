/*
 * Builds and runs the built-in demo scene on top of ZQSimApp. createScene loads each model through
 * addObject, ties the wheels, dominoes and chain segments together with constraints, labels every
 * part and ends with reset. Each update applies the right-button push and the car's drive before
 * the base step, then resets the scene once a non-fixed body has sunk below fallLimitZ. reset puts
 * every body back at its spawnTransform and then spins the top up again. The Parts record keeps
 * pointers to the objects, so drive, reset and labelParts reach them without depending on the
 * order of creation.
 */
#include "app/PhysicsDemoApp.h"

#include <algorithm>
#include <cmath>

#include "constraints/DistanceConstraint.h"
#include "constraints/WheelConstraint.h"
#include "core/Console.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"
#include "render/Renderer.h"

namespace {

/// Boxes of the stack stand at z = 1, 3, 5, 7: from kStackFirstZ, kStackStepZ apart (m).
constexpr float kStackFirstZ = 1.0f;
constexpr float kStackStepZ = 2.0f;
/// Spacing of the dominoes along y (m).
constexpr float kDominoSpacing = 2.25f;
/// Spacing of the chain segments along z (m).
constexpr float kSegmentSpacing = 3.5f;

}  // namespace

// Exactly kHelpLineCount entries. Entries 0 and 18 are the headings that kHelpHeadings names, so
// adding or removing a line here also means changing both of those constants.
const char* const PhysicsDemoApp::kHelpLines[kHelpLineCount] = {
    "ZQ PHYSICS DEMO - CONTROLS",
    "H / F1          Show / hide this help",
    "Space           Run / pause",
    "S               Advance one frame",
    "c               Reset scene",
    "Left click      Select an object",
    "f               Focus selected object",
    "Left Alt + drag Orbit camera (left mouse button)",
    "Middle drag     Orbit camera (Home: start view)",
    "Mouse wheel     Zoom",
    "Right button    Hold to push selected object",
    "Ctrl+left drag  Grab and drag the body under the pointer",
    "B               Collision display",
    "V               Selected constraint debug display",
    "R               Solid / wire / exploded rendering",
    "N               Surface normals",
    "Esc             Quit",
    "",
    "ENGINE DEBUG",
    "1-8 / `         Octree child / parent (hide at root)",
    "q / w           Previous / next edge debug index",
    "d               Dump geometry to the console",
    "G / O           Live graphs / solver cold or warm",
    "[ / ]           Slower / faster (time x1/16 to x1)",
};

// The drive force and direction start at the values reset restores, so the first run matches every
// later one.
PhysicsDemoApp::PhysicsDemoApp(CollisionPools& pools, bool headless) : ZQSimApp(pools, headless) {
    simulationEnabled = true;
    driveForce = kInitialDriveForce;
    driveForward = true;
    showHelp = false;
}

// Returns null when newObject has no room. It returns the object with no pose or mass when
// addModel made no body, so callers check both the object and its body.
WorldObject* PhysicsDemoApp::addObject(const char* path, float mass, const VECTOR& position, bool fixed,
                                       bool dynamic) {
    WorldObject* object = newObject();
    if (object == nullptr) {
        return nullptr;
    }
    addModel(object, path, dynamic);
    if (object->body == nullptr) {
        return object;
    }
    TRANSFORM pose;
    pose.position = position;
    object->setPose(pose);
    // Inertia is mass times identity: a 3 kg sphere gets diag(3, 3, 3).
    object->body->setInertia(diagonal(mass, mass, mass));
    object->body->setMass(mass);
    object->body->fixed = fixed;
    // Only non-dynamic objects are marked here; dynamic ones keep whatever newObject and addModel
    // gave them.
    if (!dynamic) {
        object->isStatic = true;
    }
    return object;
}

void PhysicsDemoApp::createScene() {
    // Set before any model of the scene is loaded.
    std::copy(kExchangeXY, kExchangeXY + 16, importMatrix);

    // Terrain, the static object.
    WorldObject* terrain = addObject("assets\\terrain.3ds", 1000.0f, VECTOR(0, 0, 0), true, false);
    // Fall limit = the terrain's spawn z plus its lowest vertex z, less kFallDepth. For example,
    // spawn z 0 and lowest vertex -4 give -24. Without terrain vertices the default -1e30 stays,
    // so no body ever counts as fallen.
    if (terrain != nullptr && !terrain->shape.vertices.empty()) {
        float lowest = terrain->shape.vertices[0].position.z;
        for (const auto& v : terrain->shape.vertices) {
            lowest = std::min(lowest, v.position.z);
        }
        fallLimitZ = terrain->spawnTransform.position.z + lowest - kFallDepth;
    }
    physics.world.gravity = VECTOR(0.0f, 0.0f, -kGravity);

    // Car on four wheels.
    parts = Parts();
    // The wheels sit 2.8 m apart along x (-18.6, -21.4) and 2.2 m apart along y around the car's
    // centre (-20, 15), 0.2 m below it.
    parts.wheels[0] = addObject("assets\\wheel.3ds", 1.0f, VECTOR(-18.6f, 16.1f, 2.8f), false, true);
    parts.wheels[1] = addObject("assets\\wheel.3ds", 1.0f, VECTOR(-18.6f, 13.9f, 2.8f), false, true);
    parts.wheels[2] = addObject("assets\\wheel.3ds", 1.0f, VECTOR(-21.4f, 16.1f, 2.8f), false, true);
    parts.wheels[3] = addObject("assets\\wheel.3ds", 1.0f, VECTOR(-21.4f, 13.9f, 2.8f), false, true);
    WorldObject* carObject = addObject("assets\\car.3ds", 1.0f, VECTOR(-20.0f, 15.0f, 3.0f), false, true);
    // Each wheel gets a WheelConstraint to the car, with both axes along +y. A pair missing an
    // object or body is skipped, so the car can end up with fewer than four axles.
    for (WorldObject* wheel : parts.wheels) {
        if (carObject == nullptr || wheel == nullptr || carObject->body == nullptr ||
            wheel->body == nullptr) {
            continue;
        }
        WheelConstraint* axle = newConstraint<WheelConstraint>();
        axle->init(carObject->body, wheel->body, VECTOR(0, 0, 0), VECTOR(0, 1, 0), VECTOR(0, 1, 0));
        physics.world.addConstraint(axle);
    }
    // Stored even when null; drive checks both the object and its body before pushing.
    parts.car = carObject;

    // Box stack.
    for (int i = 0; i < kStackBoxCount; ++i) {
        // z = 1 + 2i, which gives 1, 3, 5, 7 for the four boxes.
        const float z = kStackFirstZ + kStackStepZ * static_cast<float>(i);
        parts.stack[i] = addObject("assets\\box.3ds", 1.0f, VECTOR(-2.0f, 15.0f, z), false, true);
    }

    // Domino row: each domino's +y corners tied to the next one's -y corners by two ropes.
    for (int i = 0; i < kDominoCount; ++i) {
        // y = 6.5 + 2.25i, computed in double and then narrowed: 6.5 for i = 0 up to 20.0 for i =
        // 6.
        float y = static_cast<float>(6.5 + static_cast<double>(kDominoSpacing * static_cast<float>(i)));
        parts.dominoes[i] = addObject("assets\\domino.3ds", 1.0f, VECTOR(7.0f, y, -0.5f), false, true);
        // The first domino has no predecessor to tie to.
        if (i == 0) {
            continue;
        }
        RigidBody* a = parts.dominoes[i - 1] != nullptr ? parts.dominoes[i - 1]->body : nullptr;
        RigidBody* b = parts.dominoes[i] != nullptr ? parts.dominoes[i]->body : nullptr;
        if (a == nullptr || b == nullptr) {
            continue;
        }
        // The final true makes these ropes rather than rods (SceneApp passes the same flag for
        // JointKind::Rope). Each rope runs from the +y face of domino a, at x = -0.75 or +0.75 and
        // 0.25 m up, to the matching corner on the -y face of domino b.
        DistanceConstraint* left = newConstraint<DistanceConstraint>();
        left->init(a, VECTOR(-0.75f, 0.75f, 0.25f), b, VECTOR(-0.75f, -0.75f, 0.25f), true);
        physics.world.addConstraint(left);
        DistanceConstraint* right = newConstraint<DistanceConstraint>();
        right->init(a, VECTOR(0.75f, 0.75f, 0.25f), b, VECTOR(0.75f, -0.75f, 0.25f), true);
        physics.world.addConstraint(right);
    }
    // Fixing both end dominoes turns the tied row into a bridge hanging between them.
    for (WorldObject* end : {parts.dominoes[0], parts.dominoes[kDominoCount - 1]}) {
        if (end != nullptr && end->body != nullptr) {
            end->body->fixed = true;
        }
    }

    // Sphere, seesaw and cones.
    parts.sphere = addObject("assets\\sphere.3ds", 3.0f, VECTOR(7.0f, -6.0f, 5.0f), false, true);
    // The plank rests 1 m above the wedge's centre. The light cone sits 3.5 m towards -x and 2.5 m
    // up. The heavy cone starts 3.5 m towards +x and 10 m up, so it drops onto the plank's other
    // end.
    parts.wedge = addObject("assets\\wedge.3ds", 2.0f, VECTOR(15.0f, 4.2f, 0.0f), false, true);
    parts.plank = addObject("assets\\plank.3ds", 2.0f, VECTOR(15.0f, 4.2f, 1.0f), false, true);
    parts.lightCone = addObject("assets\\cone3.3ds", 0.25f, VECTOR(11.5f, 4.2f, 2.5f), false, true);
    parts.heavyCone = addObject("assets\\cone3.3ds", 5.0f, VECTOR(18.5f, 4.2f, 10.0f), false, true);

    // Hanging chain, fixed at its top segment.
    for (int i = 0; i < kSegmentCount; ++i) {
        // z = 8 + 3.5i, so segment 0 is the lowest at 8 m and segment 7 the highest at 32.5 m.
        float z = static_cast<float>(8.0 + static_cast<double>(kSegmentSpacing * static_cast<float>(i)));
        parts.segments[i] = addObject("assets\\segment.3ds", 1.0f, VECTOR(-6.0f, -3.0f, z), false, true);
        if (i == 0) {
            continue;
        }
        RigidBody* a = parts.segments[i - 1] != nullptr ? parts.segments[i - 1]->body : nullptr;
        RigidBody* b = parts.segments[i] != nullptr ? parts.segments[i]->body : nullptr;
        if (a == nullptr || b == nullptr) {
            continue;
        }
        DistanceConstraint* rope = newConstraint<DistanceConstraint>();
        // The rope joins the point 1.5 m above a's centre to the point 1.5 m below b's. With
        // centres 3.5 m apart, those points start 0.5 m apart (9.5 and 10.0 for the first pair).
        rope->init(a, VECTOR(0, 0, 1.5f), b, VECTOR(0, 0, -1.5f), true);
        physics.world.addConstraint(rope);
    }
    // The last segment is the highest, and fixing it hangs the whole chain from it.
    if (parts.segments[kSegmentCount - 1] != nullptr && parts.segments[kSegmentCount - 1]->body != nullptr) {
        parts.segments[kSegmentCount - 1]->body->fixed = true;
    }

    // Cylinder above the car's track, heavy sphere, and the top, tilted about +x.
    parts.cylinder = addObject("assets\\cylinder.3ds", 3.0f, VECTOR(-15.0f, 15.0f, 13.0f), false, true);
    parts.heavySphere = addObject("assets\\sphere.3ds", 10.0f, VECTOR(15.0f, -6.0f, 5.0f), false, true);
    WorldObject* top = addObject("assets\\top.3ds", 1.0f, VECTOR(0.0f, 7.0f, 2.0f), false, true);
    parts.top = top;
    if (top != nullptr && top->body != nullptr) {
        TRANSFORM tilted = top->spawnTransform;
        // Sine and cosine of the half angle form a unit quaternion that tilts the top by 2 x
        // kTopHalfTilt = -0.1 rad about +x.
        tilted.orientation = QUAT(static_cast<float>(std::sin(static_cast<double>(kTopHalfTilt))), 0.0f, 0.0f,
                                  static_cast<float>(std::cos(static_cast<double>(kTopHalfTilt))));
        top->setPose(tilted);
    }
    // Labels are given before reset, which reads nothing from them.
    labelParts(terrain);

    reset();
}

void PhysicsDemoApp::labelParts(WorldObject* terrain) {
    // Several bodies share a model file, so the file names no body: each gets a name of its own.
    const auto label = [](WorldObject* o, const std::string& name) {
        if (o != nullptr) {
            o->label = name;
        }
    };
    // Works on any fixed-size array through std::size, numbering from 1: wheels[2] becomes "wheel
    // 3". A null entry is skipped but still uses up its number.
    const auto numbered = [&label](auto& list, const std::string& name) {
        for (size_t i = 0; i < std::size(list); ++i) {
            label(list[i], name + " " + std::to_string(i + 1));
        }
    };
    label(terrain, "terrain");
    numbered(parts.wheels, "wheel");
    label(parts.car, "car");
    numbered(parts.stack, "stack box");
    numbered(parts.dominoes, "bridge domino");
    numbered(parts.segments, "chain segment");
    label(parts.sphere, "sphere");
    label(parts.heavySphere, "heavy sphere");
    label(parts.wedge, "seesaw wedge");
    label(parts.plank, "seesaw plank");
    label(parts.lightCone, "light cone");
    label(parts.heavyCone, "heavy cone");
    label(parts.cylinder, "cylinder");
    label(parts.top, "top");
}

void PhysicsDemoApp::reset() {
    // Each reset starts the drive again at 60 N, pushing forward.
    driveForce = kInitialDriveForce;
    driveForward = true;
    // Every object with a body, fixed ones included, returns to its spawn transform with its
    // motion cleared before the base reset runs.
    for (WorldObject* o : physics.objects) {
        if (o->body != nullptr) {
            o->body->setTransform(o->spawnTransform);
            o->body->resetMotion();
        }
    }
    ZQSimApp::reset();
    // The spin is set after the motion was cleared above, so the top starts spinning at kTopSpin
    // about +z.
    if (parts.top != nullptr && parts.top->body != nullptr) {
        parts.top->body->setAngularVelocity(VECTOR(0.0f, 0.0f, kTopSpin));
    }
}

// Without a renderer there is no camera to place.
void PhysicsDemoApp::initDisplay() {
    ZQSimApp::initDisplay();
    if (renderer == nullptr) {
        return;
    }
    // Only the eye lasts: reAimCamera is still set, so the first input pass aims from here at
    // focusPoint.
    TRANSFORM eye;
    eye.position = VECTOR(-26.0f, 51.4f, 30.0f);
    renderer->setCamera(eye);
}

// Nothing is pushed while paused, so the force also stops growing.
void PhysicsDemoApp::drive(float dt) {
    if (paused || parts.car == nullptr || parts.car->body == nullptr) {
        return;
    }
    VECTOR p = parts.car->body->transform.position;
    // Hysteresis: past x = -3 the drive turns back, below x = -15 it turns forward, and between
    // the two it keeps its last direction.
    if (p.x > kDriveTurnBackX) {
        driveForward = false;
    }
    if (p.x < kDriveTurnForwardX) {
        driveForward = true;
    }
    parts.car->body->applyForce(VECTOR(0, 0, 0), VECTOR(driveForward ? driveForce : -driveForce, 0, 0), true,
                                true);
    // The force grows by the step time, so 10 s of running adds 10 N to the initial 60 N.
    driveForce += dt;
}

void PhysicsDemoApp::update(float dt) {
    // Push: a force away from the eye through the selection's centre while the right button is held.
    if (selection != nullptr && selection->body != nullptr && lastRightButton) {
        selection->body->applyForce(VECTOR(0, 0, 0), viewDirection * kPushForce, false, false);
    }
    drive(dt);
    ZQSimApp::update(dt);
    // With its drive growing without end, the car at last climbs out over the banks and falls
    // for ever; an unattended demo starts again instead.
    if (const WorldObject* fallen = fallenObject()) {
        consolePrint(ConsoleLevel::Info, "%s fell off the terrain: the scene is reset\n",
                     fallen->label.empty() ? fallen->name.c_str() : fallen->label.c_str());
        reset();
    }
}

const WorldObject* PhysicsDemoApp::fallenObject() const {
    for (const WorldObject* o : physics.objects) {
        // Fixed bodies never count, so the terrain and the fixed bridge ends and chain top cannot
        // trigger a reset. The first match in physics.objects order is returned.
        if (o->body != nullptr && !o->body->fixed && o->body->transform.position.z < fallLimitZ) {
            return o;
        }
    }
    return nullptr;
}

void PhysicsDemoApp::onChar(int ch) {
    // h and H return before anything else sees them, so neither the octree keys nor the base class
    // receive them.
    if (ch == 'h' || ch == 'H') {
        showHelp = !showHelp;
        return;
    }
    if (ch == ' ') {
        paused = !paused;
    } else if (ch == 'c') {
        reset();
    } else if (ch == 'f' && selection != nullptr && selection->body != nullptr) {
        focusPoint = selection->body->transform.position;
        reAimCamera = true;
    }
    // Every other key, including space, c and f, is also passed on to the octree debug keys and
    // then to the base class.
    physics.staticManager.octreeKey(ch);
    ZQSimApp::onChar(ch);
}

void PhysicsDemoApp::present() {
    char status[kStatusLineSize];
    // The help lines, their count and the headings are passed only while the panel is shown;
    // otherwise the line list is null and the count is 0.
    presentWorld(statusLine(paused ? kPausedText : kRunningText, status), showHelp ? kHelpLines : nullptr,
                 showHelp ? kHelpLineCount : 0, kHelpHeadings);
}
