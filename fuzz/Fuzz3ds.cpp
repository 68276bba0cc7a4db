// Fuzzes the .3ds import through loadModel, with the validation it does before lib3ds.
// Beyond surviving the input, an accepted model must be one that the rest of the program can
// use without further checks: every triangle names points of its mesh, every corner has a
// normal, and texture coordinates are either absent or cover every point.

#include "FuzzTempFile.h"
#include "geometry/Model.h"
#include "geometry/ModelLoader.h"
#include "geometry/ResourceRegistry.h"

namespace {

bool validIndex(int i, size_t count) {
    return i >= 0 && static_cast<size_t>(i) < count;
}

void checkMesh(const Mesh& mesh) {
    const size_t points = mesh.points.size();
    for (const MeshTriangle& t : mesh.triangles) {
        if (!validIndex(t.a, points) || !validIndex(t.b, points) || !validIndex(t.c, points)) {
            __builtin_trap();
        }
    }
    if (mesh.normals.size() != 3 * mesh.triangles.size()) {
        __builtin_trap();
    }
    if (!mesh.texCoords.empty() && mesh.texCoords.size() < points) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = writeFuzzInput(data, size, ".3ds");
    Model model;
    ResourceRegistry registry;
    if (loadModel(model, path, registry)) {
        for (const auto& mesh : model.meshes) {
            checkMesh(*mesh);
        }
    }
    return 0;
}
