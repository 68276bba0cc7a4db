// SceneApp: a scene of the user's own, read from a scene file, in the demo's shell. It is the
// demo with another scene: the same keys, selection, grab, push, graphs, slow motion, solver
// modes, help and fall-off reset, with the bodies, materials and joints of the file instead of
// the car and its company. Reset returns every body to the file's start.
//
// F5 asks for the file again from disk, a .json dropped onto the window and a pick in the
// scene panel ask for another one: the application only records the request
// (requestedScene), and the entry point builds the new scene between two passes of the frame
// loop and hands it the window, so that a file that cannot be used leaves the running scene
// as it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/PhysicsDemoApp.h"
#include "app/ScenePreparation.h"

class ImGuiLayer;

class SceneApp : public PhysicsDemoApp {
  public:
    /// The folder of the scene list in the panel.
    static constexpr const char* kSceneFolder = "scenes";

    SceneApp(CollisionPools& pools, bool headless, PreparedScene scene);
    ~SceneApp() override;

    void createScene() override;
    /// The file's constant forces and torques, then the demo's update.
    void update(float dt) override;
    void reset() override;
    void initDisplay() override;
    /// The scene panel's widgets first (see ImGuiLayer.h), then the scene.
    void draw() override;
    void onReloadKey() override;
    void onFileDrop(const std::string& path) override;
    std::string sceneName() const override { return scene.description.file; }

    /// Takes over from the running scene's application: its window, renderer and panel, its
    /// run state, and with keepCamera its camera and focus (a reload of the same file).
    /// Before start.
    void takeOver(SceneApp& from, bool keepCamera);

    const SceneDescription& description() const { return scene.description; }

    std::string requestedScene;  // a scene file asked for by F5, a drop or the panel; empty none

  protected:
    /// The scene panel over the finished frame.
    void drawPanels() override;

  private:
    /// The scene's joints as the engine's constraints between the bodies made, added to the world.
    void addJoints();

    PreparedScene scene;                  // bodies, shapes and joints, built; models moved out by createScene
    std::unique_ptr<ImGuiLayer> gui;      // the scene panel's layer (windowed only)
    std::vector<std::string> sceneFiles;  // the panel's list, read when the display opens
    bool keepCamera = false;              // takeOver kept the camera: initDisplay leaves it
    std::vector<RigidBody*> sceneBodies;  // the body made for each of the file's bodies (null: none)
};
