#include "bench/PileCheck.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/PileApp.h"
#include "bench/PileLayout.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"

namespace {

/// Half size of the peer engine's inner box hull (m): our box model shrunk by the skin.
constexpr float kInnerHalfSize = 0.85f;
/// Our shrink steps 1 mm at a time, so its corners land within two steps of the exact skin (m).
constexpr float kShrinkTolerance = 0.002f;
/// Corners of a box.
constexpr int kBoxCorners = 8;

bool same(const VECTOR& a, const PileVec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::string describe(const char* what, int i) {
    char line[128];
    std::snprintf(line, sizeof line, "%s differs at %d", what, i);
    return line;
}

}  // namespace

std::string pileSceneDifference(const PileApp& app) {
    const World& world = app.physics.world;
    if (world.gravity.x != 0.0f || world.gravity.y != 0.0f || world.gravity.z != kPileGravityZ) {
        return "gravity differs";
    }

    // Boxes: the layout's centres, as PileApp places them and as the bodies start.
    const std::vector<WorldObject*>& boxes = app.objects();
    if (static_cast<int>(boxes.size()) != app.count) {
        return "box count differs";
    }
    for (int i = 0; i < app.count; ++i) {
        const PileVec c = pileBoxCentre(i, app.count);
        const WorldObject* box = boxes[i];
        if (!same(PileApp::boxCentre(i, app.count), c) || box->body == nullptr ||
            !same(box->spawnTransform.position, c)) {
            return describe("box centre", i);
        }
        const RigidBody& body = *box->body;
        if (body.mass != 1.0f || body.inertia.m[0] != 1.0f || body.inertia.m[4] != 1.0f ||
            body.inertia.m[8] != 1.0f || body.fixed) {
            return describe("box mass or inertia", i);
        }
        if (box->shape.vertices.size() != kBoxCorners) {
            return describe("inner box", i);
        }
        for (const PolyVertex& v : box->shape.vertices) {
            for (float x : {v.position.x, v.position.y, v.position.z}) {
                if (std::fabs(std::fabs(x) - kInnerHalfSize) > kShrinkTolerance) {
                    return describe("inner box corner", i);
                }
            }
        }
    }

    // Ground: the same triangles, corner for corner, in the same order.
    const WorldObject* ground = app.staticObject();
    if (ground == nullptr || ground->model.meshes.size() != 1 || ground->body == nullptr ||
        !ground->body->fixed) {
        return "ground differs";
    }
    const Mesh& mesh = *ground->model.meshes[0];
    const std::vector<PileTriangle> triangles = pileGroundTriangles();
    if (mesh.triangles.size() != triangles.size()) {
        return "ground triangle count differs";
    }
    for (size_t t = 0; t < triangles.size(); ++t) {
        const MeshTriangle& m = mesh.triangles[t];
        if (!same(mesh.points[m.a], triangles[t].a) || !same(mesh.points[m.b], triangles[t].b) ||
            !same(mesh.points[m.c], triangles[t].c)) {
            return describe("ground triangle", static_cast<int>(t));
        }
    }
    if (ground->shape.faces.size() != triangles.size()) {
        return "ground shape differs";
    }
    return {};
}
