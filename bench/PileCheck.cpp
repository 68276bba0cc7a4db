#include "bench/PileCheck.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/PileApp.h"
#include "app/PileLayout.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"

namespace {

/// Our shrink steps 1 mm at a time, so its corners land within two steps of the exact skin (m).
constexpr float kShrinkTolerance = 0.002f;
/// Corners of a box.
constexpr int kBoxCorners = 8;

std::string describe(const char* what, int i) {
    char line[128];
    std::snprintf(line, sizeof line, "%s differs at %d", what, i);
    return line;
}

}  // namespace

std::string pileSceneDifference(const PileApp& app) {
    const World& world = app.physics.world;
    if (world.gravity.x != 0.0f || world.gravity.y != 0.0f || world.gravity.z != -kPileGravity) {
        return "gravity differs";
    }

    // Boxes: at the layout's centres as the bodies start, with its mass, around the inner
    // box the peer engine's hull copies.
    const std::vector<WorldObject*>& boxes = app.objects();
    if (static_cast<int>(boxes.size()) != app.count) {
        return "box count differs";
    }
    for (int i = 0; i < app.count; ++i) {
        const WorldObject* box = boxes[static_cast<size_t>(i)];
        if (box->body == nullptr || !(box->spawnTransform.position == pileBoxCentre(i, app.count))) {
            return describe("box centre", i);
        }
        const RigidBody& body = *box->body;
        if (body.mass != kPileBoxMass || body.inertia.m[0] != kPileBoxMass ||
            body.inertia.m[4] != kPileBoxMass || body.inertia.m[8] != kPileBoxMass || body.fixed) {
            return describe("box mass or inertia", i);
        }
        if (box->shape.vertices.size() != kBoxCorners) {
            return describe("inner box", i);
        }
        for (const PolyVertex& v : box->shape.vertices) {
            for (float x : {v.position.x, v.position.y, v.position.z}) {
                if (std::fabs(std::fabs(x) - kPileInnerHalfSize) > kShrinkTolerance) {
                    return describe("inner box corner", i);
                }
            }
        }
    }

    // Ground: fixed, and its collision shape keeps every triangle the peer engine is given
    // (the clean-up merges no coplanar neighbours of a static shape).
    const WorldObject* ground = app.staticObject();
    if (ground == nullptr || ground->body == nullptr || !ground->body->fixed) {
        return "ground differs";
    }
    if (ground->shape.faces.size() != pileGroundTriangles().size()) {
        return "ground shape differs";
    }
    return {};
}
