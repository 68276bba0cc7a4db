// CaseRun: a scene file running headless, as a case's measure sees it, whichever engine runs
// it. A case steps the run and reads its bodies' states; it never learns whose world it is,
// so one measure gives our engine's figure (SceneRun, in either solver mode) and the peer
// engine's (BulletRun) alike.
//
// Bodies are numbered as the scene file lists them. Every state is the committed one after the
// last step: the centre of mass and the orientation of the body's frame (the file's body frame
// moved to the centre of mass), and the velocities in the world frame.
#pragma once

#include "core/Matrix.h"
#include "core/Quat.h"
#include "core/Vector.h"

struct SceneDescription;

class CaseRun {
  public:
    virtual ~CaseRun() = default;

    /// Advances the scene by one step of dt (s), the file's constant forces and torques acting.
    virtual void step(float dt) = 0;
    /// The scene's bodies, the terrain and the fixed ones included.
    virtual int bodyCount() const = 0;
    /// Centre of mass, world frame (m).
    virtual VECTOR position(int body) const = 0;
    /// Orientation of the body's frame (unit).
    virtual QUAT orientation(int body) const = 0;
    /// World frame (m/s).
    virtual VECTOR linearVelocity(int body) const = 0;
    /// World frame (rad/s).
    virtual VECTOR angularVelocity(int body) const = 0;
    /// The inertia tensor the engine integrates with: body frame, about the centre of mass (kg m^2).
    virtual MATRIX inertia(int body) const = 0;
    /// kg.
    virtual float mass(int body) const = 0;
    /// The scene as read, its joints' anchors in the bodies' frames of this run.
    virtual const SceneDescription& scene() const = 0;
};
