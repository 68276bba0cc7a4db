// The scene panel: an ImGui window in the top-left corner, below the counter lines, with the
// scene files to pick from and the shell's run, solver, time and view switches. Every switch
// types the key that does the same (the application's onTypedChar, as the Window would), so
// that a click and a key stroke can never differ; only the pass limit, which no key sets,
// goes through passLimitOption and setSolverMode as --passes does.
//
// It needs an open ImGui frame (ImGuiLayer::beginFrame) and must be drawn before the
// application draws its frame: see ImGuiLayer.h. It stays clear of the counter lines, the
// status line and the figures and graphs on the right; the help panel spans the window's
// width below the counters, so a caller showing help leaves this panel out meanwhile.
#pragma once

#include <string>
#include <vector>

#include "render/OverlayLayout.h"

class ZQSimApp;

/// Title of the panel's window (also its ImGui name).
inline constexpr const char* kScenePanelTitle = "Scene";
/// Left edge of the panel (px): the help and status panels' margin.
inline constexpr float kScenePanelLeft = static_cast<float>(kPanelMargin);
/// Text position of the last counter line (half-pixels): the panel starts below its text.
inline constexpr int kLastCounterLineY = 70;
/// Gap between the last counter line's baseline and the panel's top edge (px).
inline constexpr int kScenePanelCounterGap = 12;
/// Top edge of the panel (px).
inline constexpr float kScenePanelTop =
    static_cast<float>((kLastCounterLineY + kTextBaselineOffset) / 2 + kScenePanelCounterGap);
/// Width of the panel (px): well left of the graphs and the figures in a 1024-pixel window.
inline constexpr float kScenePanelWidth = 300.0f;
/// Gap kept between the panel's bottom edge and the status panel (px).
inline constexpr float kScenePanelStatusGap = 8.0f;
/// Scene files the list shows at once; more scroll.
inline constexpr int kSceneListRows = 6;
/// Range of the pass limit slider (passes per step).
inline constexpr int kPanelMinPasses = 1;
inline constexpr int kPanelMaxPasses = 30;

/// Draws the panel; returns the scene file the user picked in the list this frame (the current
/// one too, when clicked again), or an empty string.
std::string drawScenePanel(ZQSimApp& app, const std::vector<std::string>& sceneFiles,
                           const std::string& current, const std::string& description);

/// The .json files directly in folder, as folder/name paths ("scenes/x.json"), sorted; out is
/// empty when the folder is missing or unreadable.
void listSceneFiles(const std::string& folder, std::vector<std::string>& out);
