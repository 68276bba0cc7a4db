/*
 * Loads a scene file the user asked for and swaps the running application for a new SceneApp built
 * on its own fresh collision pools. switchScene acts only when the current application is a
 * SceneApp with a non-empty requestedScene. The file is read and prepared before anything running
 * is touched, so a bad file leaves the old application running and only fills error. applySolver
 * makes the command line's solver and pass limit win over the scene's.
 */
#include "app/SceneSwitch.h"

#include <utility>

#include "app/SceneApp.h"
#include "app/SceneFile.h"
#include "core/Console.h"

bool loadSceneFile(const std::string& path, PreparedScene& out, std::string& error) {
    SceneDescription description;
    // The && means prepareScene runs only on a description that was read; error holds the reason
    // from whichever step failed.
    return readSceneFile(path, description, error) && prepareScene(description, out, error);
}

void applySolver(ZQSimApp& app, const CommandLine& options, const SceneDescription* scene) {
    const bool fromScene = scene != nullptr && scene->world.solverGiven && !options.solverGiven;
    // A positive --passes wins; otherwise the scene's own value is used. For example,
    // options.passes 0 and a scene with 12 gives 12. With no scene, options.passes is taken as it
    // is.
    app.passLimitOption = options.passes > 0 || scene == nullptr ? options.passes : scene->world.passes;
    app.setSolverMode(fromScene ? scene->world.solver : options.solver);
}

bool switchScene(RunningApp& running, const CommandLine& options, std::string& error) {
    auto* current = dynamic_cast<SceneApp*>(running.app.get());
    if (current == nullptr || current->requestedScene.empty()) {
        return false;
    }
    // The request is emptied before loading, so a file that fails to load is not tried again on
    // the next call; clear() puts the moved-from string in a known empty state.
    const std::string path = std::move(current->requestedScene);
    current->requestedScene.clear();
    PreparedScene prepared;
    if (!loadSceneFile(path, prepared, error)) {
        return false;
    }
    // Opening the scene that is already shown counts as a reload; takeOver gets this flag along
    // with the old application.
    const bool reload = path == current->sceneName();
    consolePrint(ConsoleLevel::Info, "%s %s\n", reload ? "Reloaded" : "Opened", path.c_str());
    auto pools = std::make_unique<CollisionPools>();
    // The new application is built on the new pools, so those pools must live as long as it does.
    auto next = std::make_unique<SceneApp>(*pools, options.headless, std::move(prepared));
    applySolver(*next, options, &next->description());
    next->takeOver(*current, reload);
    next->start();
    // The old application goes before the pools it ran on.
    running.app = std::move(next);
    running.pools = std::move(pools);
    return true;
}
