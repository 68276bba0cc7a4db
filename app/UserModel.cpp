#include "app/UserModel.h"

#include <algorithm>
#include <vector>

#include "core/WorldObject.h"
#include "geometry/ModelLoader.h"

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
    if (out.check.fault == ShapeFault::Empty && out.stages.cleaned.faces > 0) {
        out.check.text = "empty after the shrink: thinner than twice the skin of 0.15 m";
    } else if (out.check.fault == ShapeFault::InsideOut) {
        out.check.text = "turned inside out by the shrink: thinner than twice the skin of 0.15 m";
    }
    return true;
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
