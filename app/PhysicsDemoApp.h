// PhysicsDemoApp: the demo the program starts with. A terrain and 32 moving bodies exercise
// every feature of the engine: a four-wheeled car that drives itself back and forth, a stack
// of boxes, a row of dominoes tied by ropes between two fixed end pieces, a plank on a wedge
// with a light cone on one side and a heavy cone above the other, a chain hanging from a
// fixed top segment, two spheres, a cylinder and a spinning top.
#pragma once

#include "app/ZQSimApp.h"

class PhysicsDemoApp : public ZQSimApp {
  public:
    /// Gravity of the demo scene (m/s^2, along -z).
    static constexpr float kGravity = 20.0f;
    /// Drive force at the start and after every reset (N).
    static constexpr float kInitialDriveForce = 60.0f;
    /// The drive turns back towards -x once the car has passed this x (m).
    static constexpr float kDriveTurnBackX = -3.0f;
    /// The drive turns forward again once the car has passed this x (m).
    static constexpr float kDriveTurnForwardX = -15.0f;
    /// Force of the right-button push along the view direction (N).
    static constexpr float kPushForce = 100.0f;
    /// Spin of the top after a reset, about +z (rad/s).
    static constexpr float kTopSpin = 40.0f;
    /// Half the top's initial tilt about +x (rad).
    static constexpr float kTopHalfTilt = -0.05f;
    /// A moving body this far below the terrain's lowest point has left the world, and the
    /// scene resets itself (m).
    static constexpr float kFallDepth = 20.0f;
    /// Number of lines of the help panel: as many as a 768-pixel window holds above the status line.
    static constexpr int kHelpLineCount = 24;
    /// The help panel's lines; those numbered in kHelpHeadings are headings.
    static const char* const kHelpLines[kHelpLineCount];
    static constexpr int kHelpHeadings[2] = {0, 18};
    /// Status line while paused / running.
    static constexpr const char* kPausedText = "PAUSED  |  H / F1: help  |  Space: run/pause";
    static constexpr const char* kRunningText = "RUNNING |  H / F1: help  |  Space: run/pause";
    /// Parts of the scene that come in numbers.
    static constexpr int kWheelCount = 4;
    static constexpr int kStackBoxCount = 4;
    static constexpr int kDominoCount = 7;
    static constexpr int kSegmentCount = 8;

    /// The scene's objects by what they are, set by createScene (null where one could not be
    /// made), so that nothing needs to know the order in which they were created.
    struct Parts {
        WorldObject* wheels[kWheelCount] = {};      // the car's wheels
        WorldObject* car = nullptr;                 // the car body driven by update
        WorldObject* stack[kStackBoxCount] = {};    // the box stack, lowest first
        WorldObject* dominoes[kDominoCount] = {};   // the rope bridge; the two ends are fixed
        WorldObject* sphere = nullptr;              // the light sphere beside the bridge
        WorldObject* wedge = nullptr;               // the seesaw's wedge
        WorldObject* plank = nullptr;               // the seesaw's plank
        WorldObject* lightCone = nullptr;           // the cone lying on the plank's low end
        WorldObject* heavyCone = nullptr;           // the cone that drops onto its other end
        WorldObject* segments[kSegmentCount] = {};  // the chain, lowest first; the top one is fixed
        WorldObject* cylinder = nullptr;            // the drum above the car's lane
        WorldObject* heavySphere = nullptr;         // the heavy sphere
        WorldObject* top = nullptr;                 // the spinning top, spun up again by reset
    };

    explicit PhysicsDemoApp(CollisionPools& pools, bool headless = false);

    /// One body of the scene: loads the model, builds the shape, creates the body at position
    /// with identity orientation, inertia mass x identity and the given mass.
    WorldObject* addObject(const char* path, float mass, const VECTOR& position, bool fixed, bool dynamic);

    void update(float dt) override;
    void onChar(int ch) override;
    void reset() override;
    void initDisplay() override;
    void createScene() override;
    void present() override;

    float driveForce = kInitialDriveForce;  // magnitude of the car's drive (N); grows by dt while running
    bool driveForward = true;               // the drive pushes along the car's local +x (else -x)
    bool showHelp = false;                  // help panel shown
    Parts parts;                            // the scene's objects by what they are
    float fallLimitZ = -1e30f;              // kFallDepth below the terrain's lowest point (m)

  private:
    /// The car's automatic drive, only while running.
    void drive(float dt);
    /// The first moving body below fallLimitZ, or null.
    const WorldObject* fallenObject() const;
    /// Gives every part, and the terrain, a label of its own ("wheel 3", "stack box 2").
    void labelParts(WorldObject* terrain);
};
