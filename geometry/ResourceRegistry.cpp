// Linear scans by exact name: the registry holds a few dozen records, filled at start-up.
#include "geometry/ResourceRegistry.h"

#include "geometry/PngLoader.h"

Material* ResourceRegistry::findMaterial(std::string_view name) const {
    for (const std::unique_ptr<Material>& m : materials) {
        if (m->name == name) {
            return m.get();
        }
    }
    return nullptr;
}

Material* ResourceRegistry::registerMaterial(std::unique_ptr<Material> m) {
    // A duplicate name returns the existing record, and m is destroyed when this call returns.
    if (Material* existing = findMaterial(m->name)) {
        return existing;
    }
    materials.push_back(std::move(m));
    // The returned pointer stays valid as the vector grows, because growth moves only the owning
    // pointers.
    return materials.back().get();
}

Texture* ResourceRegistry::findTexture(std::string_view path) const {
    for (const std::unique_ptr<Texture>& t : textures) {
        if (t->path == path) {
            return t.get();
        }
    }
    return nullptr;
}

Texture* ResourceRegistry::loadTexture(std::unique_ptr<Texture> t) {
    // A path that failed before returns null here, before any decode.
    for (const std::string& failed : failedTextures) {
        if (failed == t->path) {
            return nullptr;
        }
    }
    t->pixels = loadPng(t->path, t->width, t->height, t->hasAlpha);
    // An empty pixel buffer counts as a failed decode.
    if (t->pixels.empty()) {
        // The path is recorded so that later calls for it stop at the check above.
        failedTextures.push_back(t->path);
        return nullptr;
    }
    textures.push_back(std::move(t));
    return textures.back().get();
}
