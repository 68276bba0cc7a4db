// The readers of a scene file's materials, bodies and shapes, each a list of checked reads of
// one object's keys (docs/scenes.md describes every key). readSceneText calls them in order and
// keeps what holds across bodies: unique names, a single static body, the capacities.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/SceneChecker.h"
#include "app/SceneDescription.h"

/// A named material: the friction and restitution of the bodies that name it, unless they
/// give their own.
struct MaterialDescription {
    float friction = BodyDescription().friction;        // coefficient (1)
    float restitution = BodyDescription().restitution;  // coefficient (1)
};

using MaterialTable = std::map<std::string, MaterialDescription, std::less<>>;

/// Reads the "materials" object.
MaterialTable readMaterials(const ObjectReader& materials);

/// Reads the body object at path. Model and mesh files are resolved against folder, the scene
/// file's own.
BodyDescription readBody(const SceneChecker& checker, const nlohmann::json& value, const std::string& path,
                         const MaterialTable& materials, const std::filesystem::path& folder);

/// Reads a body's "shape" object.
ShapeDescription readShape(const ObjectReader& shape, const std::filesystem::path& folder);
