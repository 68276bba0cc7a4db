// ScenePreparation: what a checked scene description needs before a world can take it. Each
// body gets its model (the generated solid's mesh or the .3ds file), its mass properties and
// its collision shape, built and checked here, so that a scene that cannot run is refused
// before anything of a running one changes. Needs no GL and no world.
//
// The engine takes a body's origin as its centre of mass. A file gives each shape in the
// body's own frame, whose origin is the body's `position`, and that origin need not be the
// shape's centroid (a cone's is a quarter of its height below its middle, a hull's or a
// model's may be anywhere). So the model is moved to put its centroid on the origin, the body
// starts at position + R centroid, and every anchor and pivot given in that body's frame moves
// with it: the shape stands exactly where the file puts it, and the state document gives the
// centre of mass.
#pragma once

#include <string>
#include <vector>

#include "app/SceneDescription.h"
#include "core/Matrix.h"
#include "core/Transform.h"
#include "geometry/Model.h"
#include "geometry/Polyhedron.h"
#include "geometry/ResourceRegistry.h"

/// Mass of the terrain when the file gives none (kg), as the built-in scenes have it.
inline constexpr float kSceneTerrainMass = 1000.0f;

struct PreparedBody {
    Model model;        // moving: body frame, centroid at the origin; terrain: world frame
    Polyhedron shape;   // the collision shape, built (shrunk by the skin when moving)
    float mass = 1.0f;  // kg
    MATRIX inertia;     // body frame, about the centre of mass (kg m^2)
    VECTOR centroid;    // the centre of mass in the file's body frame (m)
    TRANSFORM spawn;    // start pose of the centre of mass (identity for the terrain)
};

struct PreparedScene {
    SceneDescription description;      // as read, but with every joint's anchors and pivot in
                                       //   the engine's body frames (origin at the centre of mass)
    std::vector<PreparedBody> bodies;  // in the description's order
    ResourceRegistry registry;         // the materials the models' triangles point to
    float lowestStaticZ = 0.0f;        // lowest point of the terrain and the fixed bodies (m)
    bool hasStatic = false;            // lowestStaticZ means something
};

/// Builds every body of description into out. False with one line in error, naming the file,
/// the place and the reason ("scene.json:12:7: bodies[2].shape: ..."), when a shape cannot be
/// used: a model that cannot be read or is not closed and convex, a solid thinner than twice
/// the skin, a hull of flat points, a solid without volume whose mass or inertia needs one.
bool prepareScene(const SceneDescription& description, PreparedScene& out, std::string& error);
