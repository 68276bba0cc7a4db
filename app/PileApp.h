// PileApp: the pile scene that peer engines also run, for watching and for measuring. A flat
// ground of 2048 triangles built in code and N boxes of the demo's box model standing in
// towers of four, under the demo's gravity, solver and collision managers. Where everything
// stands is PileLayout's, which the peer engine's pile reads too.
#pragma once

#include "app/ZQSimApp.h"

class PileApp : public ZQSimApp {
  public:
    /// Mass of the ground (kg).
    static constexpr float kGroundMass = 1000.0f;
    /// Status line while paused / running.
    static constexpr const char* kPausedText = "PAUSED  |  Space: run/pause  |  c: reset";
    static constexpr const char* kRunningText = "RUNNING |  Space: run/pause  |  c: reset";

    /// count boxes: a multiple of kPileTowerHeight.
    PileApp(CollisionPools& pools, bool headless, int count);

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
