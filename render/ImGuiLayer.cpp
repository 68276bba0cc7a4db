// The ImGui context's life on a Window: the two backends (window-system events and GL drawing),
// the look of the panels, the frame and the input the Window asks about.
#include "render/ImGuiLayer.h"

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include <cstdio>

#include "render/Font.h"
#include "render/OverlayLayout.h"
#include "render/Window.h"

namespace {

/// Height of the panels' text (px): smaller than the screen text's 20-pixel cell, so that a
/// panel stays narrow.
constexpr float kPanelFontSize = 15.0f;

ImVec4 colour(const float* rgb, float alpha) {
    return ImVec4(rgb[0], rgb[1], rgb[2], alpha);
}

/// The panels in the colours of the help and status panels, in the screen text's font when it
/// can be read (ImGui's own font otherwise).
void applyLook(ImGuiIO& io) {
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_WindowBg] = colour(kPanelColor, kPanelAlpha);
    style.Colors[ImGuiCol_Text] = colour(kPanelTextColor, 1.0f);
    style.Colors[ImGuiCol_TitleBg] = colour(kPanelColor, kPanelAlpha);
    style.Colors[ImGuiCol_TitleBgActive] = colour(kPanelColor, kPanelAlpha);
    style.Colors[ImGuiCol_TitleBgCollapsed] = colour(kPanelColor, kPanelAlpha);
    if (const char* font = findFontFile()) {
        io.Fonts->AddFontFromFileTTF(font, kPanelFontSize);
    }
}

}  // namespace

ImGuiLayer::ImGuiLayer(Window& window) : window(&window) {
    if (!window.hasWindow()) {
        return;
    }
    if (ImGui::GetCurrentContext() != nullptr) {
        std::fprintf(stderr, "The on-screen panels are off: another ImGui context is in use\n");
        return;
    }
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the panels is written to disk: no layout file in the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    applyLook(io);
    // The backend's callbacks replace the Window's and call them first (it keeps the ones it
    // replaced): the Window still sees every event, and ImGui sees them too.
    ImGui_ImplGlfw_InitForOpenGL(window.handle, true);
    ImGui_ImplOpenGL2_Init();
    window.overlay = this;
}

ImGuiLayer::~ImGuiLayer() {
    if (window != nullptr && window->overlay == this) {
        window->overlay = nullptr;
    }
    shutdown();
}

void ImGuiLayer::windowClosing() {
    shutdown();
}

void ImGuiLayer::shutdown() {
    if (context != nullptr) {
        if (frameOpen) {
            ImGui::EndFrame();
            frameOpen = false;
        }
        // Puts the Window's callbacks back and deletes the font texture: the window and its GL
        // context must still exist.
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext(context);
        context = nullptr;
    }
    window = nullptr;
}

void ImGuiLayer::beginFrame() {
    if (context == nullptr || frameOpen) {
        return;
    }
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    frameOpen = true;
}

void ImGuiLayer::endFrame() {
    if (!frameOpen) {
        return;
    }
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    frameOpen = false;
}

bool ImGuiLayer::wantsMouse() const {
    return context != nullptr && ImGui::GetIO().WantCaptureMouse;
}

bool ImGuiLayer::wantsKeyboard() const {
    return context != nullptr && ImGui::GetIO().WantCaptureKeyboard;
}
