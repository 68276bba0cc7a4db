#include "app/UserModel.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "geometry/ModelLoader.h"
#include "geometry/ModelMeasures.h"
#include "geometry/WorldObject.h"

namespace {

/// Characters of the text that explains a shape lost to the shrink.
constexpr int kSkinTextLength = 64;
/// Characters of the text that places an inward bend on the model.
constexpr int kBendTextLength = 160;

/// "bends inwards at 1 edge of the model: (1.00,1.00,0.00 - 1.00,1.00,1.00)", or "at 3 edges
/// of the model, first (...)", in the model's coordinates as the shape dump prints them.
std::string bendText(const std::vector<ModelEdge>& bends) {
    const ModelEdge& e = bends.front();
    char text[kBendTextLength];
    std::snprintf(text, sizeof text, "bends inwards at %zu %s (%.2f,%.2f,%.2f - %.2f,%.2f,%.2f)",
                  bends.size(), bends.size() == 1 ? "edge of the model:" : "edges of the model, first",
                  e.from.x, e.from.y, e.from.z, e.to.x, e.to.y, e.to.z);
    return text;
}

/// Names the model's own fault where the built shape's verdict would name a consequence: a
/// model wound the wrong way round, or one thinner than twice the skin, comes out of the shrink
/// inside out, empty, or with faces wound alike, but the winding or the thinness is the fault.
/// A model that bends inwards is named at its own edge: the shrink of a non-convex model is
/// degenerate, and the first shrunk edge the check finds is as likely a convex one. A model of
/// separate pieces keeps its verdict.
void explainFault(const Model& model, ShapeCheck& check, std::vector<ModelEdge>& bends) {
    if (check.fault == ShapeFault::Pieces) {
        return;
    }
    if (buildWoundVolume(model) < 0.0) {
        check.text = "inside out: its faces are wound the wrong way round, so they face inwards";
        return;
    }
    const float width = thinnestWidth(model);
    if (width > 0.0f && width < 2.0f * kCollisionSkin) {
        char text[kSkinTextLength];
        std::snprintf(text, sizeof text, "%.3g m across, thinner than twice the %.2f m skin",
                      static_cast<double>(width), static_cast<double>(kCollisionSkin));
        check.text = text;
        return;
    }
    if (check.fault == ShapeFault::BendsInwards) {
        bends = inwardBends(model);
        if (!bends.empty()) {
            check.text = bendText(bends);
        }
    }
}

}  // namespace

bool loadUserModel(WorldObject& object, const std::string& path, ResourceRegistry& registry,
                   const float importMatrix[16], UserModel& out, std::string& error) {
    out.object = &object;
    out.file = path;
    out.bends.clear();
    object.name = path;
    std::copy(importMatrix, importMatrix + 16, object.model.loadMatrix);
    std::string reason;
    if (!loadModel(object.model, path, registry, reason)) {
        error = reason;
        return false;
    }
    std::vector<const Mesh*> meshes;
    size_t triangles = 0;
    for (const auto& mesh : object.model.meshes) {
        meshes.push_back(mesh.get());
        triangles += mesh->triangles.size();
    }
    if (triangles == 0) {
        error = path + ": no mesh with a face in the model";
        return false;
    }
    object.shape.buildFromMeshes(meshes, true, &out.stages);
    out.check = checkClosedConvex(object.shape);
    if (!out.check.closedConvex()) {
        explainFault(object.model, out.check, out.bends);
    }
    return true;
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
