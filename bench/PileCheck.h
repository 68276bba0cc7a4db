// The check that our pile application and the peer engine's pile run the same scene: the
// same box centres, masses and inner box, the same ground triangles and the same gravity.
#pragma once

#include <string>

class PileApp;

/// Empty when the started application's pile equals the shared layout; otherwise one line
/// naming the first difference.
std::string pileSceneDifference(const PileApp& app);
