// WorldObject: one thing of a scene, a loaded model with its collision shape, its world
// bounding box and a few display flags. Objects added by the application are paired
// with one RigidBody (`body`, whose `userData` points back). It lives above core, beside the
// model and shape it ties together, so that the collision managers and the renderer can both
// use it.
#pragma once

#include <string>

#include "core/Transform.h"
#include "geometry/Model.h"
#include "geometry/Polyhedron.h"

class DebugDraw;
class ResourceRegistry;
class RigidBody;
struct CollisionPair;

class WorldObject {
  public:
    WorldObject() = default;
    WorldObject(const WorldObject&) = delete;
    WorldObject& operator=(const WorldObject&) = delete;

    /// Draws the model (drawMode 0), the shape's wire frame (1) or its exploded view (2), at
    /// the body's committed pose or the object's own transform.
    virtual void draw(DebugDraw* renderer);
    /// Copies the import matrix into the model and loads the model file `name`.
    /// False when the file cannot be read (the model stays empty).
    virtual bool load(ResourceRegistry& registry, const float importMatrix[16]);

    /// Sets the spawn pose and the body's committed pose. Requires a body.
    void setPose(const TRANSFORM& t);
    /// Builds the collision shape from the model's meshes (moving shapes get the clean-up).
    void buildShape(bool isDynamic);
    /// World box of the model's box under the body's predicted pose (or the object's own
    /// transform), widened by the skin (kCollisionSkin).
    void updateBounds();
    /// The committed pose used for drawing.
    const TRANSFORM& drawPose() const;
    /// The pose the collision tests of a step take: the body's predicted pose, or the
    /// object's own transform.
    const TRANSFORM& predictedPose() const;

    TRANSFORM transform;        // own pose, used where there is no body
    bool selected = false;      // chosen with the mouse
    bool visible = true;        // drawn
    bool isStatic = false;      // scenery added as static (the terrain)
    Model model;                // meshes and materials as loaded
    std::string name;           // model path, e.g. "assets\\box.3ds"
    std::string label;          // the scene's own name for it, unique; may be empty
    RigidBody* body = nullptr;  // set when the body is created
    VECTOR aabbMin;             // world box, refreshed by updateBounds
    VECTOR aabbMax;
    CollisionPair* pairList = nullptr;  // pairs in which this object is objectA
    bool inPair = false;                // reported in a pair this frame
    TRANSFORM spawnTransform;           // pose restored by a scene reset
    Polyhedron shape;                   // collision geometry
    int id = -1;                        // creation index in its world (PhysicsWorld numbers
                                        // the objects it takes); orders its pairs

    virtual ~WorldObject() = default;
};
