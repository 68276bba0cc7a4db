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
    /// Number of lines of the help panel.
    static constexpr int kHelpLineCount = 24;
    /// The help panel's lines; those numbered in kHelpHeadings are headings.
    static const char* const kHelpLines[kHelpLineCount];
    static constexpr int kHelpHeadings[2] = {0, 18};
    /// Status line while paused / running.
    static constexpr const char* kPausedText = "PAUSED  |  H / F1: help  |  Space: run/pause";
    static constexpr const char* kRunningText = "RUNNING |  H / F1: help  |  Space: run/pause";

    explicit PhysicsDemoApp(CollisionPools& pools, bool headless = false);

    /// One body of the scene: loads the model, builds the shape, creates the body at position
    /// with identity orientation, inertia mass x identity and the given mass.
    WorldObject* addObject(const char* path, float mass, const VECTOR& position, bool fixed, bool dynamic);

    void update(float dt) override;
    void onChar(int ch) override;
    void reset() override;
    void initDisplay() override;
    void createScene() override;
    void present(float dt) override;

    float driveForce = kInitialDriveForce;  // magnitude of the car's drive (N); grows by dt while running
    bool driveForward = true;               // the drive pushes along the car's local +x (else -x)
    bool showHelp = false;                  // help panel shown
    WorldObject* car = nullptr;             // the car body driven by update
    WorldObject* top = nullptr;             // the spinning top, spun up again by reset
    float fallLimitZ = -1e30f;              // kFallDepth below the terrain's lowest point (m)

private:
    /// The car's automatic drive, only while running.
    void drive(float dt);
    /// The first moving body below fallLimitZ, or null.
    const WorldObject* fallenObject() const;
};
