// ImGuiLayer: a Dear ImGui context on one open Window, for on-screen panels drawn over the
// frame. The GLFW backend's event callbacks go in ahead of the Window's and pass every event on
// to them; the Window in turn asks the layer (its WindowOverlay) whether ImGui wants the
// pointer or the keyboard before handing an event to the application, so that a click on a
// panel neither selects nor orbits and typing into a field types no command.
//
// One pass of the frame loop with a layer:
//   pollEvents                    the events, filtered with what ImGui wanted last frame
//   beginFrame, the panels        their widgets act at once, like keys typed before the update
//   update, draw                  the application's own, unchanged
//   endFrame                      the panels drawn over the frame
//   the buffer swap
// The panels come before draw because their switches (draw mode, normals) ask the renderer to
// rebuild its lists for the next frame it draws, and the swap ends that request.
//
// Only one layer exists at a time (the GLFW backend keeps one context). A headless run makes
// none; the layer never needs one.
#pragma once

#include "render/WindowOverlay.h"

struct ImGuiContext;
class Window;

class ImGuiLayer final : public WindowOverlay {
  public:
    /// The context and both backends for window, whose GL context must be current. Without an
    /// open window, or while another layer exists (said in one line on standard error), the
    /// layer stays inactive: its frames do nothing and it wants no input.
    explicit ImGuiLayer(Window& window);
    /// Puts the Window's own callbacks back and frees the context (nothing once the window closed).
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    bool active() const { return context != nullptr; }
    /// Starts the ImGui frame: the widgets built until endFrame belong to it. Nothing while a
    /// frame is open or the layer is inactive.
    void beginFrame();
    /// Draws the frame's widgets over whatever has been drawn, before the buffer swap. Nothing
    /// without an open frame.
    void endFrame();

    // WindowOverlay.
    /// ImGui wants the pointer (io.WantCaptureMouse): it is over a panel, or a press that began
    /// on one is still held.
    bool wantsMouse() const override;
    /// ImGui wants the keyboard (io.WantCaptureKeyboard): a field is being typed into or a
    /// widget is held.
    bool wantsKeyboard() const override;
    void windowClosing() override;

  private:
    void shutdown();

    Window* window;                   // the window drawn into; null once it closed
    ImGuiContext* context = nullptr;  // null while inactive
    bool frameOpen = false;           // between beginFrame and endFrame
};
