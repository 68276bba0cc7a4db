// PileApp: the pile scene that peer engines also run, for watching and for measuring. A flat
// ground of 2048 triangles built in code and N boxes of the demo's box model standing in
// towers of four, under the demo's gravity, solver and collision managers.
#pragma once

#include "app/ZQSimApp.h"

class PileApp : public ZQSimApp {
public:
    /// Gravity of the pile (m/s^2, along -z).
    static constexpr float kGravity = 20.0f;
    /// Mass of the ground (kg).
    static constexpr float kGroundMass = 1000.0f;
    /// Half the ground's side (m); the ground spans [-kGroundHalf, kGroundHalf] in x and y.
    static constexpr float kGroundHalf = 32.0f;
    /// Ground grid cells per side (cells of 2 x 2 m).
    static constexpr int kGroundCells = 32;
    /// Mass of a box (kg).
    static constexpr float kBoxMass = 1.0f;
    /// Boxes per tower.
    static constexpr int kTowerHeight = 4;
    /// Towers per row.
    static constexpr int kTowersPerRow = 8;
    /// Distance between tower centres along x and y (m).
    static constexpr float kTowerSpacing = 2.5f;
    /// Height of the lowest box's centre (m).
    static constexpr float kFirstLevelZ = 1.1f;
    /// Distance between the centres of stacked boxes (m).
    static constexpr float kLevelSpacing = 2.1f;
    /// Status line while paused / running.
    static constexpr const char* kPausedText = "PAUSED  |  Space: run/pause  |  c: reset";
    static constexpr const char* kRunningText = "RUNNING |  Space: run/pause  |  c: reset";

    /// count boxes: a multiple of kTowerHeight.
    PileApp(CollisionPools& pools, bool headless, int count);

    /// Centre of box i of a pile of count boxes.
    static VECTOR boxCentre(int i, int count);

    void onChar(int ch) override;
    void reset() override;
    void initDisplay() override;
    void createScene() override;
    void present() override;

    int count;  // boxes

private:
    /// The ground: a flat triangle mesh with its top at z = 0, normals up.
    void addGround();
};
