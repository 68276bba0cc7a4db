// World: the fixed-capacity arrays of bodies and live constraints, the gravity that the
// world step works on, and the solver's buffers for that step. The application owns one; the
// collision managers add their contact and friction constraints to it.
#pragma once

#include <memory>

#include "core/ContactModel.h"
#include "core/Vector.h"

class Constraint;
class DebugDraw;
class RigidBody;
class StepRows;

class World {
  public:
    /// Capacity of the body array.
    static constexpr int kMaxBodies = 1024;
    /// Capacity of the live constraint array, 2 x (12288 + 24576) + 512: twice the contacts and
    /// frictions the collision pools can lend at once, and 512 for a scene's joints, so that
    /// the pools run out before the array does.
    static constexpr int kMaxConstraints = 74240;

    /// Empty, with step buffers that hold nothing until the first step.
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Appends a body; false (and nothing stored) when the array is full.
    bool addBody(RigidBody* body);
    /// Sets the constraint's renderer and appends it; false (and nothing stored) when full.
    bool addConstraint(Constraint* constraint);
    /// Commits every body's predicted state, in list order.
    void commitBodies();
    /// Removes constraints that are no longer alive: the last one moves into the freed slot,
    /// which is examined again. The removed constraints are not destroyed. Returns how many
    /// were removed.
    int removeDeadConstraints();
    /// Takes one constraint out at once, dead or alive: the last one moves into its slot.
    /// False when it is not in the array.
    bool removeConstraint(Constraint* constraint);

    int bodyCount = 0;
    RigidBody* bodies[kMaxBodies] = {};
    int constraintCount = 0;
    Constraint* constraints[kMaxConstraints] = {};
    VECTOR gravity{0.0f, 0.0f, -9.8f};   // world gravity (m/s^2)
    ContactModel contactModel;           // how the contacts made from now on act
    DebugDraw* renderer = nullptr;       // given to every constraint added
    std::unique_ptr<StepRows> stepRows;  // the solver's rows and bodies of a step; grown by solve
};
