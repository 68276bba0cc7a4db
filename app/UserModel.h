// UserModel: a model file that the viewer or the stress test loads into one of its objects
// (the user's own, given with --model, or a built-in one): read through the .3ds checks,
// built as a moving shape with the counts of each build stage, and checked for being the
// closed convex polyhedron that the closest-feature search assumes.
#pragma once

#include <string>
#include <vector>

#include "geometry/ModelMeasures.h"
#include "geometry/Polyhedron.h"
#include "geometry/ShapeCheck.h"

class ResourceRegistry;
class WorldObject;

struct UserModel {
    WorldObject* object = nullptr;  // the scene object holding model and shape
    std::string file;               // the path as given
    BuildStages stages;             // vertex, edge and face counts along the build
    ShapeCheck check;               // the built shape's fault, if any, in the model's own terms
    std::vector<ModelEdge> bends;   // where the model's own triangles bend inwards, when the
                                    //   shape does: check.edges are then of a shrunk wreck
};

/// Loads path into object (after copying the import matrix), builds its moving shape and
/// checks it. False, with one line naming the file and the reason in error, when the file
/// cannot be used at all: missing, unreadable, refused by the .3ds checks, or without a
/// triangle. A shape that is not closed and convex is still built: see out.check.
bool loadUserModel(WorldObject& object, const std::string& path, ResourceRegistry& registry,
                   const float importMatrix[16], UserModel& out, std::string& error);

/// The file name of a path (after its last '/' or '\').
std::string fileNameOf(const std::string& path);
