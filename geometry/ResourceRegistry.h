// The registry of materials and textures that model imports share, keyed by name and path.
// Records live for the rest of the run.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/Model.h"

class ResourceRegistry {
  public:
    /// The first registered material of that name, or null.
    Material* findMaterial(std::string_view name) const;
    /// Takes m unless a material of the same name is registered; returns the registered one.
    Material* registerMaterial(std::unique_ptr<Material> m);
    /// The first registered texture of that path, or null.
    Texture* findTexture(std::string_view path) const;
    /// Decodes t's PNG; on success registers it and returns it, else returns null
    /// (t is dropped). A path that failed once fails again at once, without a second
    /// decode or a second warning, however many materials name it.
    Texture* loadTexture(std::unique_ptr<Texture> t);

    std::vector<std::unique_ptr<Material>> materials;  // registration order
    std::vector<std::unique_ptr<Texture>> textures;    // registration order
    std::vector<std::string> failedTextures;           // paths that could not be decoded
};
