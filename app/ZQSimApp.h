// ZQSimApp: the shell every demo is built on. It owns the world (bodies, constraints, gravity
// and the two collision managers, held by its PhysicsWorld), the models' materials and
// textures, the Window and the Renderer, the objects and the run state, and turns the user's
// keys and mouse into commands: run, pause, single step, reset, select, focus, orbit, zoom, push,
// grab and drag, the debug displays and, in the applications that step the world, the live graphs and slow
// motion. A demo derives from it, builds its scene in createScene and may override the
// per-frame operations.
//
// Headless runs build neither window nor renderer and make no GL call at all: the engine gets
// a null DebugDraw, the update skips the projection, the frame start and the input, and the
// frame loop never asks for draw or present.
//
// The world step never draws: what the collision managers would draw while they work (the
// octree, the details of the selected objects' pairs) is drawn in the draw phase from the state
// the step left, so that the step's figure is the step's time alone and the drawing's time is
// the drawing's.
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/SceneArena.h"
#include "app/ShapeView.h"
#include "app/StateDocument.h"
#include "app/TimeScale.h"
#include "collision/PhysicsWorld.h"
#include "constraints/GrabConstraint.h"
#include "core/Vector.h"
#include "geometry/ResourceRegistry.h"
#include "render/FrameStats.h"
#include "render/GraphPanel.h"
#include "render/OverlayLayout.h"

class CollisionPools;
class Constraint;
class DebugDraw;
class Renderer;
class RigidBody;
class Window;
class WorldObject;

class ZQSimApp : public Application {
  public:
    /// Vertical field of view of the projection (degrees).
    static constexpr float kFieldOfView = 45.0f;
    /// Near clipping distance (m).
    static constexpr float kNearPlane = 0.25f;
    /// Far clipping distance (m).
    static constexpr float kFarPlane = 500.0f;
    /// A press and release closer than this on both axes is a click, not a drag (px).
    static constexpr int kClickSlop = 5;
    /// Room for a status line with the time scale (bytes).
    static constexpr int kStatusLineSize = 128;
    /// Size of the window asked for (px).
    static constexpr int kWindowWidth = 1024;
    static constexpr int kWindowHeight = 768;
    /// Colour depth asked for (bits).
    static constexpr int kColorBits = 32;
    /// The load transform of every scene's models: exchanges x and y (the same read by rows
    /// or by columns).
    static constexpr float kExchangeXY[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    /// A grab's force cap along each axis, in weights of the grabbed body: F = k m |g| (1).
    /// Three lifts a body at up to 2 g and carries up to twice its own weight resting on it;
    /// a heavier load holds it down, and the pull never flings anything.
    static constexpr float kGrabWeights = 3.0f;

    /// The pools must outlive the application. A headless application never opens a window.
    explicit ZQSimApp(CollisionPools& pools, bool headless = false);
    ~ZQSimApp() override;
    ZQSimApp(const ZQSimApp&) = delete;
    ZQSimApp& operator=(const ZQSimApp&) = delete;

    /// Creates the Window and the Renderer (not headless, unless adopted), builds the scene, then
    /// opens the display (not after a sceneError).
    void start();
    /// Takes the open window and its renderer from another application, which keeps none: a
    /// new scene in the same window. Before start.
    void adoptDisplay(ZQSimApp& from);
    /// The Window, not yet open, and the Renderer that draws into it. start calls it unless
    /// headless; tests call it to drive a headless application's input and camera.
    void createDisplay();
    /// initDisplay (nothing without a renderer), then the view that Home goes back to.
    void openDisplay();

    // Application.
    void update(float dt) override;
    void draw() override;
    void onChar(int ch) override;
    bool wantsQuit() override;

    // InputHandler.
    /// N and R switch the renderer's normals and draw mode (unless the application takes the
    /// character first); every other character is onChar's.
    void onTypedChar(int ch) override;
    /// Home: back to the start view, the eye and the focus that openDisplay recorded.
    void onHomeKey() override;
    void onQuitRequest() override;

    // The shell's own operations.
    virtual void reset();
    virtual void initDisplay();
    virtual void createScene() = 0;
    /// Loads the model at path (backslash separators; null keeps the object's name) into
    /// object, builds its shape (cleaned and convex when dynamic), registers it as a moving
    /// object or as the static one, and gives it a body.
    void addModel(WorldObject* object, const char* path, bool dynamic);
    void handleInput();
    virtual void present();

    /// Grab: pulls the world point worldPoint of body towards a target that starts there, with
    /// the GrabConstraint's soft spring capped at kGrabWeights of the body's weight. A grab in
    /// progress ends first. False, with nothing grabbed, for a missing or fixed body, in an
    /// application that does not step its world, or when the world's constraint array is full.
    bool grabAt(RigidBody* body, const VECTOR& worldPoint);
    /// Moves the target of the grab in progress (nothing without one).
    void dragTo(const VECTOR& target);
    /// Ends the grab in progress: its constraint leaves the world at once (nothing without one).
    void release();
    /// The body being pulled, or null.
    RigidBody* grabbedBody() const { return grabbed; }
    const GrabConstraint& grabConstraint() const { return grab; }

    /// A new object of this application, kept for the rest of the run; null when the scene
    /// storage is full.
    WorldObject* newObject();
    /// Drawing target of the engine: the Renderer, or null when headless.
    DebugDraw* debugDraw() const;
    /// The collision managers' drawing of the last step into target: each manager's own (the
    /// octree while keys 1-8 show it) and, while showCollisionDetails, that of every pair with
    /// a selected object. Nothing in an application that does not step its world.
    void drawCollisionDebug(DebugDraw& target);
    const std::vector<WorldObject*>& objects() const { return physics.objects; }
    WorldObject* staticObject() const { return physics.staticObject; }
    World& world() { return physics.world; }
    /// The counters, bodies and phase timings for the state document of a run of framesRun
    /// passes that spent drawMs drawing.
    StateSummary stateSummary(const char* appName, int framesRun, double drawMs) const;
    /// The scene file the application runs, as given; empty for the built-in scenes.
    virtual std::string sceneName() const { return std::string(); }
    /// The solver's mode from the next step on, with passLimitOption's pass limit, or the mode's
    /// own default when that is 0.
    void setSolverMode(SolverMode mode);
    /// The status text, followed by the time scale when it is not 1 ("  |  time x1/4") and by
    /// the solver's mode when it is warm ("  |  warm start"): text itself or out.
    const char* statusLine(const char* text, char (&out)[kStatusLineSize]) const;

    bool paused = true;                  // the simulation does not commit steps
    bool stepRequested = false;          // run exactly one step of 1/60 s, then pause
    bool showCollisionDetails = false;   // key B: details of pairs with a selected object
    bool showConstraintDetails = false;  // key V: constraints of a selected object draw details
    bool simulationEnabled = false;      // the update steps the world
    bool showGraphs = false;             // key G: the live graphs of the world step
    TimeScale timeScale;                 // keys [ and ]: slow motion of the frame loop's steps
    int passLimitOption = 0;             // --passes, kept through key O's mode changes; 0: none
    bool quitRequested = false;          // Esc or the window's close request
    int lastMouseX = 0;                  // the Window's pointer at the previous input pass (px)
    int lastMouseY = 0;
    int lastWheel = 0;            // wheel sum at the previous input pass
    bool lastLeftButton = false;  // button states at the previous input pass
    bool lastRightButton = false;
    int lastLeftPresses = 0;  // the Window's count of left presses at the previous pass
    int pressX = 0;           // pointer when the left button went down (px)
    int pressY = 0;
    bool reAimCamera = true;   // re-aim the camera at focusPoint at the next input pass
    bool grabGesture = false;  // the left button went down with Ctrl: no click select
    VECTOR grabPlanePoint;     // the drag plane: through the grab point,
    VECTOR grabPlaneNormal;    //   facing the camera when the grab began
    // Load transform of every model, column-major 4 x 4 (identity until a scene sets it).
    float importMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ResourceRegistry registry;           // materials and textures shared by the model imports
    std::unique_ptr<Window> window;      // created by start unless headless
    std::unique_ptr<Renderer> renderer;  //   and the drawing into it (destroyed first)
    WorldObject* selection = nullptr;    // the selected object
    VECTOR viewDirection;                // unit direction from the eye to focusPoint
    VECTOR focusPoint;                   // the point the camera orbits and looks at
    VECTOR homeEye;                      // the eye and the focus when the display opened,
    VECTOR homeFocus;                    //   restored by the Home key
    PhysicsWorld physics;                // bodies, constraints, gravity, managers, objects, terrain
    int frame = 0;  // updates that committed the world (single steps too) since the last reset
    double simulatedSeconds = 0.0;  // time committed by the world since the last reset (s)
    FrameStats frameStats;          // frame rate and step time for the figures on screen
    GraphPanel graphs;              // the committed steps' figures, recorded while showGraphs
    bool headless;                  // no window and no GL calls
    std::string sceneError;         // set by createScene when the scene cannot be built (one
                                    //   line naming the file and why): no window opens

  protected:
    /// Room for the line of figures (bytes).
    static constexpr int kFiguresLineSize = 96;
    /// The frame rate, the world step's time per frame and the simulated time in the top-right
    /// corner (averaged as FrameStats says), for a demo's present.
    void drawFigures();
    /// The live graphs on the right while showGraphs, for a demo's present.
    void drawGraphs();
    /// How many times their size the selection's detail directions (B, V) are drawn: a unit
    /// direction spans kMarkShareOfView of the view's height at the selection's distance, never
    /// less than its own length.
    float markScale() const;
    /// A world demo's present: the counters at the top left, the status line (and the help
    /// panel, when helpLines is given), the graphs and the figures; then the frame is shown.
    void presentWorld(const char* statusText, const char* const* helpLines = nullptr, int helpLineCount = 0,
                      std::span<const int> helpHeadings = kHelpHeadingLines);
    /// The projection's clipping planes for this frame: kNearPlane and kFarPlane unless an
    /// application shows things of its own size.
    virtual ClipPlanes clipPlanes() const { return {kNearPlane, kFarPlane}; }
    /// Panels of an application's own, drawn over everything just before the frame is shown.
    virtual void drawPanels() {}
    /// Registers a built object as a moving object or as the static one and gives it a body
    /// (the last two steps of addModel, for objects built in code).
    void registerObject(WorldObject* object, bool dynamic);
    /// A new scene constraint of kind T, kept for the rest of the run.
    template <typename T>
    T* newConstraint() {
        auto c = std::make_shared<T>();
        sceneConstraints.push_back(c);
        return c.get();
    }

  private:
    using Clock = std::chrono::steady_clock;

    /// The last committed step as the graphs plot it: its figures and the world it left.
    StepSample stepSample() const;
    /// The mouse's grab: the body under client pixel (x, y), moving or the terrain, is grabbed
    /// at the point under the pointer, and the drag plane is set.
    void grabUnderPointer(int x, int y);
    /// The mouse's drag: the target goes where the pointer's segment meets the drag plane.
    void dragPointer(int x, int y);

    Clock::time_point lastUpdateStart;    // start of the previous update; none before the first
    SceneArena<WorldObject> objectStore;  // every object of the scene, in creation order
    SceneArena<RigidBody> bodyStore;      // every body, in creation order
    std::vector<std::shared_ptr<Constraint>> sceneConstraints;  // the scene's own constraints
    GrabConstraint grab;           // the user's hand, in the world while a grab lasts
    RigidBody* grabbed = nullptr;  // the body grab pulls; null when none
};
