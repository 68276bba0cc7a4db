// Renderer: the drawing of the program's frames into a Window. It keeps the camera, the
// lights and the object renderer's drawing state; it draws text and the help and status panels,
// models and the engine's debug drawings (it implements DebugDraw), and presents each frame.
// The window, its context and the input are the Window's; the materials and textures the models
// refer to are the application's, in its ResourceRegistry.
//
// Construction touches no GL: while its window is not open every drawing call is a no-op.
#pragma once

#include <span>
#include <vector>

#include "core/DebugDraw.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "geometry/Model.h"
#include "render/Light.h"
#include "render/OverlayLayout.h"
#include "render/Window.h"

class WorldObject;
struct ArrowStrokes;

/// Size of the buffer that drawText formats into (bytes); longer text is truncated.
inline constexpr int kTextBufferSize = 1024;
/// Lights OpenGL guarantees; further entries of `lights` are not applied.
inline constexpr int kMaxLights = 8;

class Renderer final : public DebugDraw {
  public:
    /// Draws into window, which must outlive the renderer. No GL.
    explicit Renderer(Window& window) : window(window) {}
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool hasWindow() const { return window.hasWindow(); }
    /// Swaps the window's buffers and clears rebuildLists.
    void present();
    /// Key N: vertex normals on or off (the display lists are rebuilt).
    void toggleNormals();
    /// Key R: the next draw mode, solid, wire, exploded and round again (the lists are rebuilt).
    void nextViewMode();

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
    /// A rectangle in client pixels (origin top-left, y down, as the panels) filled with colour
    /// rgb at opacity alpha, over everything drawn so far.
    void fillPanelRect(const PixelRect& rect, const float* rgb, float alpha);
    /// Line segments in client pixels, ends[0] to ends[1], ends[2] to ends[3] and so on, in colour
    /// rgb over everything drawn so far; an odd last end is left out.
    void drawPanelLines(std::span<const PanelPoint> ends, const float* rgb);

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
    /// An arrow along d, markScale times as long (its head likewise).
    void drawDirection(const VECTOR& p, const VECTOR& d) override;
    /// The size of the directions drawn from here on, relative to their own (1: as given).
    void setMarkScale(float scale) { markScale = scale; }
    void drawLine(const VECTOR& a, const VECTOR& b) override;
    void drawGradientLine(const VECTOR& a, const VECTOR& ca, const VECTOR& b, const VECTOR& cb) override;
    void drawBox(const VECTOR& min, const VECTOR& max) override;
    void drawPolygon(std::span<const VECTOR> corners) override;
    void drawPlane(const VECTOR& p, const VECTOR& n) override;

    Window& window;  // the window drawn into
    /// The three strokes of an arrow, as lines (nothing without a window).
    void drawStrokes(const ArrowStrokes& a);
    float markScale = 1.0f;               // drawDirection's size factor; setMarkScale
    TRANSFORM camera;                     // the camera's pose in the world
    TRANSFORM view;                       // inverse of camera, kept by setCamera
    int viewMode = 0;                     // the draw mode: 0 solid, 1 wire, 2 exploded; key R cycles it
    Material* currentMaterial = nullptr;  // material last applied
    Texture* currentTexture = nullptr;    // texture last bound
    std::vector<Light> lights;            // light sources, applied by beginFrame
    bool rebuildLists = false;            // recompile display lists this frame; cleared by present
    bool showNormals = false;             // draw vertex normals; key N toggles it
    bool rightHanded = false;             // show the world unmirrored (see modelViewMatrix)

  private:
    void applyMaterial(Material* m);
    /// Gives t's pixels to GL unless that was attempted before.
    void uploadTexture(Texture& t);
    // currentMaterial is in effect. A null currentMaterial alone cannot say so, because faces
    // without a material have a null one too: without this flag such faces would keep whatever
    // state was set before them (a previous mesh's material, the white of the normal arrows).
    bool materialApplied = false;
};
