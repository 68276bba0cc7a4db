// SceneSwitch: a scene file made into a running application, and a running scene replaced by
// the one it asked for (F5, a dropped file, a pick in the scene panel) in the same window. The
// new scene is read and built before anything of the running one changes, so a file that
// cannot be used is reported and the running scene goes on.
#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/ScenePreparation.h"
#include "collision/CollisionPools.h"

class ZQSimApp;

/// An application and the pools it runs on, which must outlive it.
struct RunningApp {
    std::unique_ptr<CollisionPools> pools;
    std::unique_ptr<ZQSimApp> app;
};

/// The scene file at path read, checked and built into out; false with its one line in error.
bool loadSceneFile(const std::string& path, PreparedScene& out, std::string& error);

/// The solver's mode and pass limit: the command line's where it gives them, else the scene
/// file's (scene may be null), else the mode's defaults.
void applySolver(ZQSimApp& app, const CommandLine& options, const SceneDescription* scene);

/// Replaces the running scene application by one of the scene it asked for (requestedScene),
/// which takes over the window, the run state and the display switches; a reload of the same
/// file keeps the camera and the solver's settings too. True when it switched; false when
/// nothing was asked, or with error set when the file cannot be used.
bool switchScene(RunningApp& running, const CommandLine& options, std::string& error);
