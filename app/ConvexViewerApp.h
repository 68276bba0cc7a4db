// ConvexViewerApp: shows one model so that its collision shape (wire and exploded views, key
// R) and the shape's debug index (keys q, w, d) can be inspected. It never steps the world.
#pragma once

#include "app/ZQSimApp.h"

class ConvexViewerApp : public ZQSimApp {
public:
    explicit ConvexViewerApp(CollisionPools& pools, bool headless = false) : ZQSimApp(pools, headless) {}

    /// No reset in this application.
    void reset() override {}
    void createScene() override;
};
