// The scene panel without a window: ImGui fed a pointer by hand, every switch clicked on one
// pile application while its key is typed into a twin, the two compared after each; and the
// listing of a scene folder.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "app/PileApp.h"
#include "app/ScenePanel.h"
#include "render/Renderer.h"

namespace {

namespace fs = std::filesystem;

/// Boxes of the pile: one tower.
constexpr int kBoxes = 4;
/// Spacing of the points the pointer tries when looking for a widget (px): below the height
/// and the narrowest width of any widget.
constexpr float kScanStepX = 8.0f;
constexpr float kScanStepY = 4.0f;
/// Frames after which the panel has its size.
constexpr int kLayoutFrames = 3;

const std::vector<std::string> kFiles = {"scenes/a.json", "scenes/b.json", "scenes/c.json"};

/// What the panel's switches and the keys change.
struct Switches {
    bool paused, stepRequested, showGraphs, collisionDetails, constraintDetails;
    int halvings;
    SolverMode mode;
    int maxPasses, viewMode;
    bool normals, rebuildLists;

    explicit Switches(const ZQSimApp& a)
        : paused(a.paused),
          stepRequested(a.stepRequested),
          showGraphs(a.showGraphs),
          collisionDetails(a.showCollisionDetails),
          constraintDetails(a.showConstraintDetails),
          halvings(a.timeScale.halvings),
          mode(a.physics.solver.mode),
          maxPasses(a.physics.solver.maxPasses),
          viewMode(a.renderer->viewMode),
          normals(a.renderer->showNormals),
          rebuildLists(a.renderer->rebuildLists) {}
    bool operator==(const Switches&) const = default;
    std::string text() const {
        std::ostringstream s;
        s << "paused " << paused << " step " << stepRequested << " graphs " << showGraphs << " B "
          << collisionDetails << " V " << constraintDetails << " halvings " << halvings << " warm "
          << (mode == SolverMode::Warm) << " passes " << maxPasses << " view " << viewMode << " normals "
          << normals << " rebuild " << rebuildLists;
        return s.str();
    }
};

class ScenePanelControls : public ::testing::Test {
  protected:
    ScenePanelControls() : clicked(kBoxes), typed(kBoxes) {
        clicked->createDisplay();
        typed->createDisplay();
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1024.0f, 768.0f);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // An auto-sized window takes its size from the frames before.
        for (int i = 0; i < kLayoutFrames; ++i) {
            frame(kAway, false);
        }
    }
    ~ScenePanelControls() override { ImGui::DestroyContext(context); }

    /// One ImGui frame of the panel over the clicked application; what it picked.
    std::string frame(ImVec2 pointer, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        std::string picked = drawScenePanel(*clicked.app, kFiles, kFiles[0], "A tower of boxes.");
        ImGui::EndFrame();
        return picked;
    }

    /// The middle of the widget labelled label: the pointer goes over the whole panel and
    /// collects the points where ImGui finds that widget hovered.
    bool find(const char* label, ImVec2& centre) {
        const ImGuiWindow* panel = ImGui::FindWindowByName(kScenePanelTitle);
        if (panel == nullptr) {
            return false;
        }
        const ImRect box = panel->Rect();
        ImRect hits(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (float y = box.Min.y + 1.0f; y < box.Max.y; y += kScanStepY) {
            for (float x = box.Min.x + 1.0f; x < box.Max.x; x += kScanStepX) {
                frame(ImVec2(x, y), false);
                ImGuiWindow* w = GImGui->HoveredWindow;
                if (w != nullptr && GImGui->HoveredId != 0 &&
                    w->GetIDNoKeepAlive(label) == GImGui->HoveredId) {
                    hits.Add(ImVec2(x, y));
                }
            }
        }
        frame(kAway, false);
        centre = hits.GetCenter();
        return hits.Min.x <= hits.Max.x;
    }

    /// Press and release at p, then the pointer goes away; what the panel picked meanwhile.
    std::string click(ImVec2 p) {
        std::string picked = frame(p, false);
        picked += frame(p, true);
        picked += frame(p, false);
        picked += frame(kAway, false);
        return picked;
    }

    const ImVec2 kAway = ImVec2(900.0f, 700.0f);  // a point well off the panel
    HeadlessApp<PileApp> clicked;                 // gets the panel's clicks
    HeadlessApp<PileApp> typed;                   // gets the keys
    ImGuiContext* context = nullptr;
};

}  // namespace

TEST_F(ScenePanelControls, EverySwitchDoesWhatItsKeyDoes) {
    QuietStdout quiet;  // key O reports the solver's mode
    struct Case {
        const char* label;
        const char* keys;
    };
    // In this order each label is on screen when its turn comes (run becomes pause).
    const Case cases[] = {
        {"run (Space)", " "},
        {"pause (Space)", " "},
        {"step (S)", "s"},
        {"warm start (O)", "o"},
        {"cold start", "o"},
        {"exploded", "rr"},
        {"wire", "rr"},
        {"solid", "rr"},
        {"normals (N)", "n"},
        {"live graphs (G)", "g"},
        {"collision details (B)", "b"},
        {"constraint details (V)", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImVec2 at;
        ASSERT_TRUE(find(c.label, at));
        EXPECT_EQ(click(at), "");
        for (const char* k = c.keys; *k != '\0'; ++k) {
            typed->onTypedChar(static_cast<unsigned char>(*k));
        }
        const Switches fromPanel(*clicked.app);
        const Switches fromKeys(*typed.app);
        EXPECT_TRUE(fromPanel == fromKeys) << "panel: " << fromPanel.text() << "\nkeys:  " << fromKeys.text();
        clicked->renderer->present();  // a frame ends the lists' rebuild
        typed->renderer->present();
    }
}

TEST_F(ScenePanelControls, SlidersSetTheTimeScaleAndThePassLimit) {
    QuietStdout quiet;
    ImVec2 at;
    ASSERT_TRUE(find("time scale", at));
    const ImGuiWindow* panel = ImGui::FindWindowByName(kScenePanelTitle);
    // The slider's left end is the slowest scale, as four times '['.
    click(ImVec2(panel->Rect().Min.x + ImGui::GetStyle().WindowPadding.x + 2.0f, at.y));
    for (int i = 0; i < TimeScale::kMaxHalvings; ++i) {
        typed->onTypedChar('[');
    }
    EXPECT_EQ(clicked->timeScale.halvings, TimeScale::kMaxHalvings);
    EXPECT_TRUE(Switches(*clicked.app) == Switches(*typed.app));

    // A new pass limit holds in both modes, like --passes.
    ASSERT_TRUE(find("pass limit", at));
    click(at);
    const int limit = clicked->passLimitOption;
    EXPECT_GT(limit, kPanelMinPasses);
    EXPECT_LT(limit, kPanelMaxPasses);
    EXPECT_EQ(clicked->physics.solver.maxPasses, limit);
    clicked->onTypedChar('o');
    EXPECT_EQ(clicked->physics.solver.mode, SolverMode::Warm);
    EXPECT_EQ(clicked->physics.solver.maxPasses, limit);
}

TEST_F(ScenePanelControls, AClickInTheListPicksThatFileAndTheDescriptionFollows) {
    ImVec2 at;
    ASSERT_TRUE(find("b.json##scenes/b.json", at));
    EXPECT_EQ(click(at), "scenes/b.json");
    ImVec2 current;
    ASSERT_TRUE(find("a.json##scenes/a.json", current));
    EXPECT_EQ(click(current), "scenes/a.json");
    EXPECT_GT(at.y, current.y);

    // The panel keeps to its place: below the counter lines, left of the graphs, and above the
    // status panel.
    const ImRect box = ImGui::FindWindowByName(kScenePanelTitle)->Rect();
    EXPECT_EQ(box.Min.x, kScenePanelLeft);
    EXPECT_GT(box.Min.y, (kLastCounterLineY + kTextBaselineOffset) / 2.0f);
    EXPECT_EQ(box.GetWidth(), kScenePanelWidth);
    EXPECT_LT(box.Max.y, 768.0f - kStatusPanelTopFromBottom);
}

TEST(SceneFiles, ListingHoldsTheJsonFilesOfTheFolderSorted) {
    const fs::path root = fs::path(::testing::TempDir()) / ("arx-scenes-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "nested.json");
    for (const char* name :
         {"tower.json", "arch.json", "notes.txt", "tower.json.bak", "nested.json/inner.json"}) {
        std::ofstream(root / name) << "{}";
    }
    std::vector<std::string> files = {"left over"};
    listSceneFiles(root.string(), files);
    EXPECT_EQ(files,
              (std::vector<std::string>{(root / "arch.json").string(), (root / "tower.json").string()}));

    fs::remove_all(root);
    listSceneFiles(root.string(), files);
    EXPECT_TRUE(files.empty());
}
