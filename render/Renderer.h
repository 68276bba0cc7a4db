// Renderer: the one object through which the application reaches the screen and the user.
// It owns the window and its OpenGL context (over GLFW), the bitmap font, the camera, the
// lights, the object renderer's drawing state and the registry of materials and textures;
// it turns window events into input fields and character commands, draws text and the
// help and status panels, draws models and the engine's debug drawings (it implements
// DebugDraw), and presents each frame.
//
// Construction touches neither GL nor the window system: a Renderer without a window (before
// createWindow, after a failed one, or in a headless run) keeps its fields and its registry,
// and every drawing call is a no-op.
#pragma once

#include <span>
#include <vector>

#include "core/DebugDraw.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "geometry/Model.h"
#include "geometry/ResourceRegistry.h"
#include "render/Light.h"
#include "render/OverlayLayout.h"

struct GLFWwindow;
class InputHandler;
class WorldObject;

/// Title of the program's window.
inline constexpr const char* kWindowTitle = "ARX Physics Demo";
/// Depth buffer bits asked of the window system (at least).
inline constexpr int kDepthBits = 16;
/// Size of the buffer that drawText formats into (bytes); longer text is truncated.
inline constexpr int kTextBufferSize = 1024;
/// Lights OpenGL guarantees; further entries of `lights` are not applied.
inline constexpr int kMaxLights = 8;

class Renderer final : public DebugDraw {
public:
    /// Fields at their initial values; registers the renderer for window events. No GL, no window.
    explicit Renderer(InputHandler* input);
    /// Closes the window if one is open and leaves the registry.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Window, context and input (Window.cpp).

    /// Opens a centred, double-buffered RGBA window of width x height client pixels with a depth
    /// buffer, makes its GL context current and builds the font. On failure one line on standard
    /// error says what failed and why, nothing stays open, and the result is false.
    bool createWindow(int width, int height, int colorBits, bool fullScreen);
    /// Closes the window and its context (and leaves full-screen mode); drawing becomes a no-op.
    void releaseContext();
    bool hasWindow() const { return window != nullptr; }
    /// Dispatches the pending window events (the message pump of the frame loop).
    void pollEvents();
    /// Finishes GL, swaps the buffers and clears rebuildLists.
    void present();
    /// Writes the front buffer (the frame last presented) as an RGB PNG. False, with one line on
    /// standard error, without a window or when the file cannot be written.
    bool saveScreenshot(const char* path);
    void getMouse(int& x, int& y, int& wheelSum, bool& left, bool& right) const;
    /// The left Alt key's current state (false without a window).
    bool leftAltDown() const;

    // Window events, called by the window system's callbacks (public so that tests can feed them).

    /// A key event (GLFW key code and action): F1 types 'h' on its first press, Home asks the
    /// input handler for the camera's start view on its first press, Esc and the other keys that
    /// type control characters are passed to the character handling.
    void keyEvent(int key, int action);
    /// A typed character. Follows the key event of the same key stroke, whose auto-repeat flag it
    /// inherits.
    void charEvent(unsigned codepoint);
    /// Pointer position in client pixels (origin top-left, y down).
    void cursorEvent(double x, double y);
    void buttonEvent(int button, int action);
    /// Wheel motion in notches, positive away from the user.
    void scrollEvent(double notches);
    /// New client size in pixels.
    void sizeEvent(int newWidth, int newHeight);
    /// The user asked to close the window: quit after this frame; the window stays open.
    void closeEvent();

    // Text and panels (Overlay.cpp).

    /// One printf-style line in the current colour; its baseline lies (y + 35) / 2 pixels below
    /// the top, starting x / 2 pixels from the left.
    void drawText(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    /// The bottom status panel and, when helpLines is given and helpLineCount > 0, the help panel
    /// with the lines numbered in headings drawn as headings.
    void drawOverlay(const char* statusText, const char* const* helpLines, int helpLineCount,
                     std::span<const int> headings = kHelpHeadingLines);
    /// One line on a panel like the status panel's in the top-right corner (the frame figures).
    void drawCornerText(const char* text);

    // Camera (Renderer.cpp).

    /// camera = t; view = its inverse pose.
    void setCamera(const TRANSFORM& t);
    TRANSFORM getCamera() const { return camera; }
    /// Perspective projection with a vertical field of view of fovy degrees.
    void setProjection(float fovy, float zNear, float zFar);
    /// Loads view * t as the model-view matrix.
    void applyTransform(const TRANSFORM& t) override;
    /// The points under client pixel (x, y) on the near and far clipping planes. False without a
    /// window or with a singular view.
    bool pickRay(int x, int y, VECTOR& nearPoint, VECTOR& farPoint);

    // Object rendering (ObjectRenderer.cpp).

    /// Clears the frame, sets the default material, the depth and culling state and the lights.
    void beginFrame();
    void setDefaultMaterial(float r, float g, float b);
    /// Uploads t on first use, binds it and sets the texture state.
    void bindTexture(Texture& t);
    /// The model's meshes at pose t, each from its display list (compiled on first use and on
    /// frames with rebuildLists), with vertex normals when showNormals.
    void drawModel(Model& model, const TRANSFORM& t) override;
    /// Unit arrows along t's local axes: x red, y green, z blue.
    void drawAxes(const TRANSFORM& t);
    /// The selection mark around the object at its drawn pose, over everything drawn so far
    /// (SelectionMark.cpp).
    void drawSelectionMark(const WorldObject& object);
    void plainColorMode() override;
    void setColor(float r, float g, float b) override;
    int drawMode() const override { return viewMode; }

    // Debug primitives (DebugPrimitives.cpp), in the current model-view and colour.

    void drawArrow(const VECTOR& p, const VECTOR& v) override;
    void drawLine(const VECTOR& a, const VECTOR& b) override;
    void drawGradientLine(const VECTOR& a, const VECTOR& ca, const VECTOR& b, const VECTOR& cb) override;
    void drawBox(const VECTOR& min, const VECTOR& max) override;
    void drawPolygon(std::span<const VECTOR> corners) override;
    void drawPlane(const VECTOR& p, const VECTOR& n) override;

    GLFWwindow* glContext = nullptr;      // the rendering context (GLFW gives it the window's handle)
    GLFWwindow* window = nullptr;         // the program's window; null when none is open
    GLFWwindow* deviceContext = nullptr;  // the drawable whose buffers present() swaps (the window)
    bool quitRequested = false;           // set by the close request and by Esc
    InputHandler* input;                  // receives character commands (may be null)
    TRANSFORM camera;                     // the camera's pose in the world
    TRANSFORM view;                       // inverse of camera, kept by setCamera
    int mouseX = 0;                       // pointer position, client pixels, origin top-left, y down;
    int mouseY = 0;                       //   negative or beyond the size while dragging outside
    int wheel = 0;                        // running sum of wheel deltas, 120 per notch, + away from user
    bool leftButton = false;              // button states
    bool rightButton = false;
    bool middleButton = false;            //   (the middle one orbits the camera)
    int leftPresses = 0;                  // left button presses so far, so that a press released
    int leftPressX = 0;                   //   again before the next input pass still counts;
    int leftPressY = 0;                   //   pointer at the last one
    int width = -1;                       // client size in pixels, from createWindow and size events
    int height = -2;
    bool fullScreen = false;              // the window covers the screen in its own video mode
    int pixelFormat = 0;                  // id of the context's frame-buffer configuration, 0 unknown
    int viewMode = 0;                     // the draw mode: 0 solid, 1 wire, 2 exploded; key R cycles it
    Material* currentMaterial = nullptr;  // material last applied
    Texture* currentTexture = nullptr;    // texture last bound
    ResourceRegistry registry;            // materials and textures shared by the model imports
    std::vector<Light> lights;            // light sources, applied by beginFrame
    bool rebuildLists = false;            // recompile display lists this frame; cleared by present
    bool showNormals = false;             // draw vertex normals; key N toggles it

private:
    /// The registered renderers, searched for the one whose window an event belongs to.
    static std::vector<Renderer*>& windowRegistry();
    static Renderer* rendererOf(GLFWwindow* w);
    static void installCallbacks(GLFWwindow* w);

    /// The character commands: Esc quits, N toggles the normals, R cycles the draw mode, a repeated
    /// H does nothing, everything else (and what the application takes first) goes to the
    /// application.
    void character(int ch, bool repeat);
    void applyMaterial(Material* m);
    /// Gives t's pixels to GL unless that was attempted before.
    void uploadTexture(Texture& t);
    /// One line on standard error for a failed window set-up; closes what was opened.
    void windowFailure(const char* text, const char* caption);

    bool lastKeyRepeated = false;  // the last key event was an auto-repeat (its character follows)
    // currentMaterial is in effect. A null currentMaterial alone cannot say so, because faces
    // without a material have a null one too: without this flag such faces would keep whatever
    // state was set before them (a previous mesh's material, the white of the normal arrows).
    bool materialApplied = false;
};
