// The ImGui layer on a real window (the suite runs under Xvfb; without a display the tests are
// skipped): the scene panel drawn over the frame and nowhere else, and the real pointer over it
// kept from the shell, which still gets the pointer everywhere else and its keys everywhere.
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QuietStdout.h"
#include "app/PileApp.h"
#include "app/ScenePanel.h"
#include "collision/CollisionPools.h"
#include "render/ImGuiLayer.h"
#include "render/Renderer.h"
#include "render/Window.h"

namespace {

/// Boxes of the pile: one tower.
constexpr int kBoxes = 4;
/// Passes that let ImGui size the panel and the window system deliver the input device's events.
constexpr int kSettlePasses = 20;
/// Pause after each of those passes (us).
constexpr useconds_t kPassMicroseconds = 10000;

const std::vector<std::string> kFiles = {"scenes/a.json", "scenes/b.json"};

bool xdotool(const std::string& args) {
    return std::system(("xdotool " + args).c_str()) == 0;
}

class ScenePanelGl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") == nullptr) {
            return;
        }
        QuietStdout quiet;
        pools = std::make_unique<CollisionPools>();
        app = std::make_unique<PileApp>(*pools, false, kBoxes);
        app->start();
        if (app->window->hasWindow()) {
            layer = std::make_unique<ImGuiLayer>(*app->window);
        }
    }
    static void TearDownTestSuite() {
        layer.reset();
        app.reset();
        pools.reset();
    }
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        ASSERT_TRUE(layer != nullptr && layer->active());
    }

    /// One pass of the frame loop with the panel (as ImGuiLayer.h orders it), up to the swap.
    static void pass(bool withPanel) {
        app->window->pollEvents();
        if (withPanel) {
            layer->beginFrame();
            drawScenePanel(*app, kFiles, kFiles[0], "A tower of boxes.");
        }
        app->update(1.0f / 60.0f);
        app->draw();
        if (withPanel) {
            layer->endFrame();
        }
    }
    /// Passes with the panel, each one shown, while the window system delivers what happened.
    static void settle() {
        for (int i = 0; i < kSettlePasses; ++i) {
            pass(true);
            app->renderer->present();
            usleep(kPassMicroseconds);
        }
    }
    /// The frame drawn so far, bottom row first.
    static std::vector<unsigned char> readBack() {
        const int w = app->window->width;
        const int h = app->window->height;
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static std::unique_ptr<CollisionPools> pools;
    static std::unique_ptr<PileApp> app;
    static std::unique_ptr<ImGuiLayer> layer;
};

std::unique_ptr<CollisionPools> ScenePanelGl::pools;
std::unique_ptr<PileApp> ScenePanelGl::app;
std::unique_ptr<ImGuiLayer> ScenePanelGl::layer;

}  // namespace

TEST_F(ScenePanelGl, PanelIsDrawnOverTheFrameInsideItsOwnRectangleOnly) {
    settle();
    pass(true);
    const std::vector<unsigned char> withPanel = readBack();
    app->renderer->present();
    pass(false);
    const std::vector<unsigned char> without = readBack();
    app->renderer->present();

    const ImRect box = ImGui::FindWindowByName(kScenePanelTitle)->Rect();
    const int w = app->window->width;
    const int h = app->window->height;
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(h - 1 - y) * w + x) * 3;  // GL rows run up
            const bool differs = withPanel[i] != without[i] || withPanel[i + 1] != without[i + 1] ||
                                 withPanel[i + 2] != without[i + 2];
            const bool inBox =
                box.Contains(ImVec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
            (inBox ? inside : outside) += differs;
        }
    }
    EXPECT_GT(inside, static_cast<int>(box.GetArea() / 2.0f));
    EXPECT_EQ(outside, 0);
}

TEST_F(ScenePanelGl, RealPointerOverThePanelIsKeptFromTheShellAndReachesItElsewhere) {
    if (std::system("command -v xdotool >/dev/null") != 0) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    Window& window = *app->window;
    int wx = 0;
    int wy = 0;
    glfwGetWindowPos(window.handle, &wx, &wy);
    auto moveTo = [&](int x, int y) {
        return xdotool("mousemove " + std::to_string(wx + x) + " " + std::to_string(wy + y));
    };

    // On the panel's title bar: a click and a wheel notch are ImGui's alone.
    settle();
    ASSERT_TRUE(moveTo(static_cast<int>(kScenePanelLeft + kScenePanelWidth / 2.0f),
                       static_cast<int>(kScenePanelTop) + 4));
    settle();
    EXPECT_TRUE(layer->wantsMouse());
    const int presses = window.leftPresses;
    const int wheel = window.wheel;
    ASSERT_TRUE(xdotool("click 1 click 4 mousedown 2"));
    settle();
    EXPECT_EQ(window.leftPresses, presses);
    EXPECT_EQ(window.wheel, wheel);
    EXPECT_FALSE(window.middleButton);
    ASSERT_TRUE(xdotool("mouseup 2"));
    settle();

    // Over the scene: the same reach the shell, and so do keys typed there.
    ASSERT_TRUE(moveTo(600, 400));
    settle();
    EXPECT_FALSE(layer->wantsMouse());
    EXPECT_EQ(window.mouseX, 600);
    EXPECT_EQ(window.mouseY, 400);
    ASSERT_TRUE(xdotool("click 1 click 4"));
    settle();
    EXPECT_EQ(window.leftPresses, presses + 1);
    EXPECT_EQ(window.wheel, wheel + 120);
    const bool normals = app->renderer->showNormals;
    ASSERT_TRUE(xdotool("key n"));
    settle();
    EXPECT_NE(app->renderer->showNormals, normals);
}
