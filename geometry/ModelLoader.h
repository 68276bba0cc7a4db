// Import of .3ds model files through lib3ds.
#pragma once

#include <string>

struct Mesh;
struct Model;
class ResourceRegistry;

/// Loads the .3ds file at path (backslash separators, as the scenes name their models;
/// opened with '/' on this system) into model, registering its materials and textures.
/// False when the file cannot be read or is not a valid model (the model is left unchanged).
bool loadModel(Model& model, const std::string& path, ResourceRegistry& registry);
/// Sets the mesh's box from its points and widens the model's box.
void updateMeshBounds(Model& model, Mesh& mesh);
