// ConvexViewerApp: shows one model at a time so that its collision shape (wire and exploded
// views, key R) and the shape's debug index (keys q, w, d) can be inspected: the built-in
// sphere, or the models given on the command line, stepped through with n and p. The status
// names the model and its vertex, edge and face counts along the build; a shape that is not
// closed and convex is still shown, with its fault named and its offending edges marked in
// the wire view. It never steps the world.
#pragma once

#include <string>
#include <vector>

#include "app/UserModel.h"
#include "app/ZQSimApp.h"

class ConvexViewerApp : public ZQSimApp {
  public:
    /// The model shown without --model.
    static constexpr const char* kDefaultModel = "assets\\sphere.3ds";
    /// Lines of the help panel (the first is its heading).
    static constexpr int kHelpLineCount = 13;
    static const char* const kHelpLines[kHelpLineCount];
    /// Side from which the camera and the fill light look at a model.
    static constexpr float kViewFrom[3] = {-0.6f, 1.0f, 0.6f};

    /// models: the files to show, in order; none shows kDefaultModel.
    explicit ConvexViewerApp(CollisionPools& pools, bool headless = false,
                             std::vector<std::string> models = {});

    /// No reset in this application.
    void reset() override {}
    void createScene() override;
    void initDisplay() override;
    void draw() override;
    /// n and p step through the models; q, w and d go to the shown model's shape.
    void onChar(int ch) override;
    bool takesCharFirst(int ch) const override { return ch == 'n'; }
    void present() override;
    /// Beyond the whole shown model, however large and however far the eye.
    ClipPlanes clipPlanes() const override;

    /// Shows model i (wrapping) and frames it.
    void show(int i);

    std::vector<std::string> modelPaths;  // files given, or kDefaultModel
    std::vector<UserModel> models;        // one per path, in order
    int shown = 0;                        // index of the model in view
    bool showHelp = false;                // help panel shown
};
