#include "app/UserModel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/Settings.h"
#include "geometry/ModelLoader.h"
#include "geometry/WorldObject.h"

namespace {

/// Characters of the text that explains a shape lost to the shrink.
constexpr int kSkinTextLength = 64;

}  // namespace

bool loadUserModel(WorldObject& object, const std::string& path, ResourceRegistry& registry,
                   const float importMatrix[16], UserModel& out, std::string& error) {
    out.object = &object;
    out.file = path;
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
    // Either comes of a model thinner than twice the skin that the shrink takes off.
    char skin[kSkinTextLength];
    std::snprintf(skin, sizeof skin, "thinner than twice the skin of %.2f m",
                  static_cast<double>(kCollisionSkin));
    if (out.check.fault == ShapeFault::Empty && out.stages.cleaned.faces > 0) {
        out.check.text = std::string("empty after the shrink: ") + skin;
    } else if (out.check.fault == ShapeFault::InsideOut) {
        out.check.text = std::string("turned inside out by the shrink: ") + skin;
    }
    return true;
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
