// The shell's grab: the user's hand as a constraint of the world, and the mouse that moves it.
#include <vector>

#include "app/ZQSimApp.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"
#include "render/CameraControl.h"
#include "render/Renderer.h"

bool ZQSimApp::grabAt(RigidBody* body, const VECTOR& worldPoint) {
    release();
    if (body == nullptr || body->fixed || !simulationEnabled) {
        return false;
    }
    grab.init(body, worldPoint, kGrabWeights * body->mass * length(physics.world.gravity));
    if (!physics.world.addConstraint(&grab)) {
        return false;
    }
    grabbed = body;
    return true;
}

void ZQSimApp::dragTo(const VECTOR& target) {
    if (grabbed != nullptr) {
        grab.setTarget(target);
    }
}

void ZQSimApp::release() {
    if (grabbed == nullptr) {
        return;
    }
    physics.world.removeConstraint(&grab);
    grabbed = nullptr;
}

void ZQSimApp::grabUnderPointer(int x, int y) {
    VECTOR nearPoint;
    VECTOR farPoint;
    if (!renderer->pickRay(x, y, nearPoint, farPoint)) {
        return;
    }
    // The terrain is a candidate too: a press on it grabs nothing rather than a body behind it.
    std::vector<WorldObject*> candidates = physics.objects;
    if (physics.staticObject != nullptr) {
        candidates.push_back(physics.staticObject);
    }
    VECTOR point;
    WorldObject* hit = pickSurface(candidates, nearPoint, farPoint, point);
    if (hit != nullptr && grabAt(hit->body, point)) {
        grabPlanePoint = point;
        grabPlaneNormal = viewDirection;
    }
}

void ZQSimApp::dragPointer(int x, int y) {
    VECTOR nearPoint;
    VECTOR farPoint;
    VECTOR target;
    // A pointer whose segment misses the plane (the camera turned edge-on) leaves the target.
    if (renderer->pickRay(x, y, nearPoint, farPoint) &&
        segmentHitsPlane(nearPoint, farPoint, grabPlanePoint, grabPlaneNormal, target)) {
        dragTo(target);
    }
}
