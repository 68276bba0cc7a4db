// SceneDescription: a scene file as read and checked, before anything is built. Plain data in
// SI units with z up: every number is finite and in its range, every name is resolved to an
// index, every default is filled in and every model path is resolved against the scene file's
// folder, so that what builds the world from it has nothing left to refuse but the shapes
// themselves (a hull of too few points, a body thinner than the skin), which it reports at the
// places kept here.
#pragma once

#include <string>
#include <vector>

#include "core/ContactModel.h"
#include "core/Quat.h"
#include "core/Solver.h"
#include "core/Vector.h"

/// A place in the scene file, 1-based, for messages about what stands there.
struct FilePlace {
    int line = 0;
    int column = 0;
};

enum class ShapeKind {
    Box,          // halfExtents
    Sphere,       // radius, facets
    Cylinder,     // radius, height along local z, facets
    Cone,         // radius of the base, height along local z (apex up), facets
    Hull,         // the convex hull of points
    Model,        // a .3ds model, made convex like every moving shape
    Plane,        // static only: a flat ground of size, top at the body's z, normal +z
    HeightField,  // static only: a grid of heights
    Mesh,         // static only: a .3ds model used as it is, a triangle mesh
};

/// True for the kinds that only the static body (the terrain) may have.
inline bool isStaticShape(ShapeKind kind) {
    return kind == ShapeKind::Plane || kind == ShapeKind::HeightField || kind == ShapeKind::Mesh;
}

/// Every shape is given in the body's own frame, whose origin is the body's `position`. The
/// generated solids (box, sphere, cylinder, cone) are centred on that origin (the cone's is the
/// middle of its height, not its centroid).
struct ShapeDescription {
    ShapeKind kind = ShapeKind::Box;
    FilePlace place;                       // the shape object
    VECTOR halfExtents{0.5f, 0.5f, 0.5f};  // box (m)
    float radius = 0.5f;                   // sphere, cylinder, cone (m)
    float height = 1.0f;                   // cylinder, cone (m)
    int facets = 16;                       // sphere, cylinder, cone: facets around the z axis
    std::vector<VECTOR> points;            // hull (m)
    std::string file;                      // model, mesh: the path as written
    std::string resolvedFile;              // model, mesh: the path to open (scene folder + file)
    float scale = 1.0f;                    // model, mesh: factor on the file's coordinates
    float sizeX = 0.0f;                    // plane: extent along x (m)
    float sizeY = 0.0f;                    // plane: extent along y (m)
    int rows = 0;                          // height field: rows of heights, along +y
    int columns = 0;                       // height field: heights per row, along +x
    std::vector<float> heights;            // height field: rows x columns, row 0 first (m)
    float spacingX = 1.0f;                 // height field: distance of columns (m)
    float spacingY = 1.0f;                 // height field: distance of rows (m)
};

enum class InertiaKind {
    Computed,  // from the shape: the exact tensor of the closed polyhedron at the body's density
    Unit,      // mass x identity, as the built-in scenes have it
    Given,     // the tensor `inertia` (body frame, about the centre of mass)
};

struct BodyDescription {
    std::string name;  // unique within the file
    FilePlace place;   // the body object
    ShapeDescription shape;
    bool massGiven = false;   // mass given; else density
    float mass = 1.0f;        // kg (massGiven)
    float density = 1000.0f;  // kg/m^3 (not massGiven)
    InertiaKind inertiaKind = InertiaKind::Computed;
    float inertia[9] = {};                // Given: row-major 3 x 3, symmetric (kg m^2)
    VECTOR position;                      // of the body's frame (m)
    QUAT orientation;                     // unit
    VECTOR linearVelocity;                // m/s
    VECTOR angularVelocity;               // rad/s, world frame
    VECTOR force;                         // constant, at the centre of mass, world frame (N)
    VECTOR torque;                        // constant, world frame (N m)
    bool fixed = false;                   // never moves (static shapes are always fixed)
    bool gravity = true;                  // gravity acts on it
    float friction = 0.1f;                // coefficient (1), after the named material
    float restitution = 0.6f;             // coefficient (1), after the named material
    bool colorGiven = false;              // color given; else the shell picks one
    float color[3] = {0.7f, 0.7f, 0.7f};  // RGB in [0, 1]
};

enum class JointKind {
    Rope,   // DistanceConstraint that only pulls: anchorA, anchorB
    Rod,    // DistanceConstraint that keeps its length both ways: anchorA, anchorB
    Hinge,  // HingeConstraint: pivot, axisA, axisB, limits
    Wheel,  // WheelConstraint: pivot, axisA, axisB
};

/// Anchors and axes are given in the frames the constraint kinds' init takes them: a rope's
/// anchorA in A's frame and anchorB in B's; a hinge's and a wheel's pivot in B's frame, axisA
/// in A's and axisB in B's. A body's frame is the one its shape is given in.
struct JointDescription {
    JointKind kind = JointKind::Rope;
    FilePlace place;  // the joint object
    int bodyA = -1;   // index into bodies
    int bodyB = -1;
    VECTOR anchorA;  // rope, rod (m)
    VECTOR anchorB;
    VECTOR pivot;           // hinge, wheel (m)
    VECTOR axisA{0, 0, 1};  // hinge, wheel: unit
    VECTOR axisB{0, 0, 1};
    float lowerLimit = -0.5f;  // hinge: turn of B relative to A about the axis (rad)
    float upperLimit = 0.5f;
};

/// The solver's tolerance of a scene file (N s). The engine's 0.001 N s ends the passes while a
/// light body's Coulomb friction, whose bound is mu times a contact's share of m g dt, is far
/// from found (a quarter of it for a 1 kg box on four contacts with mu 0.1): a box at rest
/// creeps 10 cm a minute. Scene files take a hundredth of a thousandth of a newton second.
inline constexpr float kSceneSolverTolerance = 1e-5f;

struct WorldDescription {
    VECTOR gravity{0.0f, 0.0f, -9.81f};  // m/s^2
    float timeStep = 0.0f;               // fixed step of the frame loop (s); 0: the shell's own
    bool solverGiven = false;            // solver given; else the command line's
    SolverMode solver = SolverMode::Cold;
    int passes = 0;                                    // solver pass limit; 0: the mode's own
    float tolerance = kSceneSolverTolerance;           // a pass changing no impulse by more ends a step (N s)
    bool gyroscopic = true;                            // bodies integrate the gyroscopic term (see RigidBody)
    ContactModel contacts = ContactModel::physical();  // how contacts act (core/ContactModel.h)
    bool cameraGiven = false;
    VECTOR eye{0.0f, -20.0f, 10.0f};  // camera (m)
    VECTOR target;                    // the point the camera looks at and orbits (m)
};

struct SceneDescription {
    std::string file;         // the scene file's path as given
    std::string description;  // one line saying what the scene shows (may be empty)
    WorldDescription world;
    std::vector<BodyDescription> bodies;   // in file order; at most one with a static shape
    std::vector<JointDescription> joints;  // in file order
};
