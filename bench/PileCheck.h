// The check that our pile application runs the scene the peer engine's pile assumes. Both
// are built from one layout (app/PileLayout.h); what the layout alone does not settle is
// checked here: every box placed at its centre with the layout's mass, the inner box our
// shrink leaves equal to the hull the peer engine is given, the ground's collision shape
// keeping every triangle, and the gravity.
#pragma once

#include <string>

class PileApp;

/// Empty when the started application's pile is the layout's scene; otherwise one line
/// naming the first difference.
std::string pileSceneDifference(const PileApp& app);
