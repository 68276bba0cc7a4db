// Import of .3ds model files through lib3ds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct Mesh;
struct Model;
class ResourceRegistry;

/// Loads the .3ds file at path (backslash separators, as the scenes name their models;
/// opened with '/' on this system) into model, registering its materials and textures.
/// False when the file cannot be read or is not a valid model (the model is left unchanged),
/// after one line "file: reason" on standard error.
bool loadModel(Model& model, const std::string& path, ResourceRegistry& registry);
/// The same without the line: on failure reason holds it (no newline).
bool loadModel(Model& model, const std::string& path, ResourceRegistry& registry, std::string& reason);
/// The model in bytes, the whole content of the file at path: checked, then parsed from
/// these same bytes (the path only names the model, its materials and its textures' folder).
/// On failure reason holds the line (no newline).
bool loadModelBytes(Model& model, std::span<const std::uint8_t> bytes, const std::string& path,
                    ResourceRegistry& registry, std::string& reason);
/// Sets the mesh's box from its points and widens the model's box.
void updateMeshBounds(Model& model, Mesh& mesh);
