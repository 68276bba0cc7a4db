// The scene panel's widgets and the scene folder's listing.
#include "app/ScenePanel.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <system_error>

#include "app/ZQSimApp.h"
#include "render/Renderer.h"

namespace {

/// Draw modes the renderer cycles through with R: solid, wire, exploded.
constexpr int kViewModeCount = 3;
constexpr const char* kViewModeNames[kViewModeCount] = {"solid", "wire", "exploded"};
/// Room for the time scale's text ("x1/16").
constexpr int kScaleTextSize = 16;

/// What the key ch does: the application gets the character as the Window would hand it over.
void typeKey(ZQSimApp& app, char ch) {
    app.onTypedChar(static_cast<unsigned char>(ch));
}

/// R until the renderer draws in mode (at most once round, should the application take R).
void cycleViewTo(ZQSimApp& app, int mode) {
    for (int i = 0; i < kViewModeCount - 1 && app.renderer->viewMode != mode; ++i) {
        typeKey(app, 'r');
    }
}

/// [ or ] until the time scale has the given halvings (at most the whole range).
void scaleTimeTo(ZQSimApp& app, int halvings) {
    for (int i = 0; i < TimeScale::kMaxHalvings && app.timeScale.halvings < halvings; ++i) {
        typeKey(app, '[');
    }
    for (int i = 0; i < TimeScale::kMaxHalvings && app.timeScale.halvings > halvings; ++i) {
        typeKey(app, ']');
    }
}

/// The next widget as wide as the panel leaves beside its label.
void fitNextItem(const char* label) {
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(label).x -
                            ImGui::GetStyle().ItemInnerSpacing.x);
}

/// A switch shown as a check box: a click types its key.
void keyCheckbox(ZQSimApp& app, const char* label, bool on, char key) {
    if (ImGui::Checkbox(label, &on)) {
        typeKey(app, key);
    }
}

/// The list of scene files, the current one highlighted, and the scene's description.
std::string sceneSection(const std::vector<std::string>& sceneFiles, const std::string& current,
                         const std::string& description) {
    std::string picked;
    if (sceneFiles.empty()) {
        ImGui::TextDisabled("no scene files");
    } else {
        const int rows = std::min(static_cast<int>(sceneFiles.size()), kSceneListRows);
        const ImVec2 size(-FLT_MIN, static_cast<float>(rows) * ImGui::GetTextLineHeightWithSpacing() +
                                        2.0f * ImGui::GetStyle().FramePadding.y);
        if (ImGui::BeginListBox("##scene files", size)) {
            for (const std::string& file : sceneFiles) {
                // Shown by its name; told apart by its path.
                const std::string label = std::filesystem::path(file).filename().string() + "##" + file;
                const bool isCurrent = file == current;
                if (ImGui::Selectable(label.c_str(), isCurrent)) {
                    picked = file;
                }
                if (isCurrent && ImGui::IsWindowAppearing()) {
                    ImGui::SetScrollHereY();
                }
            }
            ImGui::EndListBox();
        }
    }
    if (!description.empty()) {
        ImGui::TextWrapped("%s", description.c_str());
    }
    return picked;
}

/// Cold or warm start (key O) and the pass limit, with the mean passes so far.
void solverSection(ZQSimApp& app) {
    ImGui::BeginDisabled(!app.simulationEnabled);
    const bool warm = app.physics.solver.mode == SolverMode::Warm;
    if (ImGui::RadioButton("cold start", !warm) && warm) {
        typeKey(app, 'o');
    }
    ImGui::SameLine();
    if (ImGui::RadioButton("warm start (O)", warm) && !warm) {
        typeKey(app, 'o');
    }
    int limit = app.physics.solver.maxPasses;
    fitNextItem("pass limit");
    if (ImGui::SliderInt("pass limit", &limit, kPanelMinPasses, kPanelMaxPasses, "%d",
                         ImGuiSliderFlags_AlwaysClamp)) {
        app.passLimitOption = limit;
        app.setSolverMode(app.physics.solver.mode);
    }
    if (app.physics.timedSteps > 0) {
        ImGui::Text("%.1f passes per step on average", static_cast<double>(app.physics.solverPasses) /
                                                           static_cast<double>(app.physics.timedSteps));
    }
    ImGui::EndDisabled();
}

/// Run / pause (Space), single step (S) and the time scale ([ and ]).
void timeSection(ZQSimApp& app) {
    if (ImGui::Button(app.paused ? "run (Space)" : "pause (Space)")) {
        typeKey(app, ' ');
    }
    ImGui::SameLine();
    if (ImGui::Button("step (S)")) {
        typeKey(app, 's');
    }
    ImGui::BeginDisabled(!app.simulationEnabled);
    // Slowest on the left: the slider's value is the number of doublings from 1/16.
    int speed = TimeScale::kMaxHalvings - app.timeScale.halvings;
    char scale[kScaleTextSize] = "x";
    app.timeScale.format(scale + 1, sizeof scale - 1);
    fitNextItem("time scale");
    if (ImGui::SliderInt("time scale", &speed, 0, TimeScale::kMaxHalvings, scale, ImGuiSliderFlags_NoInput)) {
        scaleTimeTo(app, TimeScale::kMaxHalvings - speed);
    }
    ImGui::EndDisabled();
}

/// The draw mode (R), normals (N), live graphs (G), collision (B) and constraint (V) details.
void viewSection(ZQSimApp& app) {
    if (app.renderer != nullptr) {
        for (int mode = 0; mode < kViewModeCount; ++mode) {
            if (mode > 0) {
                ImGui::SameLine();
            }
            if (ImGui::RadioButton(kViewModeNames[mode], app.renderer->viewMode == mode)) {
                cycleViewTo(app, mode);
            }
        }
        keyCheckbox(app, "normals (N)", app.renderer->showNormals, 'n');
    }
    ImGui::BeginDisabled(!app.simulationEnabled);
    keyCheckbox(app, "live graphs (G)", app.showGraphs, 'g');
    ImGui::EndDisabled();
    keyCheckbox(app, "collision details (B)", app.showCollisionDetails, 'b');
    keyCheckbox(app, "constraint details (V)", app.showConstraintDetails, 'v');
}

}  // namespace

std::string drawScenePanel(ZQSimApp& app, const std::vector<std::string>& sceneFiles,
                           const std::string& current, const std::string& description) {
    // Fixed in place and width, as tall as its contents down to the status panel (then it scrolls).
    const float bottom =
        ImGui::GetIO().DisplaySize.y - static_cast<float>(kStatusPanelTopFromBottom) - kScenePanelStatusGap;
    const float maxHeight = std::max(bottom - kScenePanelTop, ImGui::GetFrameHeight());
    ImGui::SetNextWindowPos(ImVec2(kScenePanelLeft, kScenePanelTop), ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(kScenePanelWidth, 0.0f), ImVec2(kScenePanelWidth, maxHeight));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    std::string picked;
    if (ImGui::Begin(kScenePanelTitle, nullptr, flags)) {
        if (ImGui::CollapsingHeader("Scenes", ImGuiTreeNodeFlags_DefaultOpen)) {
            picked = sceneSection(sceneFiles, current, description);
        }
        if (ImGui::CollapsingHeader("Solver", ImGuiTreeNodeFlags_DefaultOpen)) {
            solverSection(app);
        }
        if (ImGui::CollapsingHeader("Time", ImGuiTreeNodeFlags_DefaultOpen)) {
            timeSection(app);
        }
        if (ImGui::CollapsingHeader("Views", ImGuiTreeNodeFlags_DefaultOpen)) {
            viewSection(app);
        }
    }
    ImGui::End();
    return picked;
}

void listSceneFiles(const std::string& folder, std::vector<std::string>& out) {
    namespace fs = std::filesystem;
    out.clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code typeError;
        if (path.extension() == ".json" && it->is_regular_file(typeError)) {
            out.push_back((fs::path(folder) / path.filename()).generic_string());
        }
    }
    std::sort(out.begin(), out.end());
}
