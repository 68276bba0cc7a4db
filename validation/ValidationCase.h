// ValidationCase: one check of the engine against a closed-form answer. A case names its scene
// file (validation/*.json), works its answer out from that scene's own numbers, and measures
// the one figure it is judged by while the scene runs headless; the table then says what was
// expected, what each solver mode gave and by how much it missed.
#pragma once

#include <functional>
#include <string>
#include <vector>

class SceneApp;
struct SceneDescription;

struct ValidationCase {
    std::string name;        // short and unique: the runner's --case and the test's name
    std::string scene;       // the scene file, from the repository root
    std::string quantity;    // what the figure is, with its unit
    double tolerance = 0.0;  // the largest miss that passes: relative, or in the figure's unit
    bool absolute = false;   // the miss is |figure - answer| (an answer of 0), else relative
    std::string knownFailure;  // why the engine's model misses the textbook here; empty: none
    /// The closed form's answer for the scene read from the file, at step dt (s).
    std::function<double(const SceneDescription& scene, float dt)> answer;
    /// Runs the started application (running, its scene at the start) at step dt and returns
    /// the figure.
    std::function<double(SceneApp& app, float dt)> measure;
};

/// Every case, in the order of the table.
std::vector<ValidationCase> validationCases();

/// What one solver mode gave.
struct ModeResult {
    double figure = 0.0;  // the measured figure
    double miss = 0.0;    // |figure - answer|, over |answer| unless the case is absolute
    bool pass = false;    // finite and within the case's tolerance
};

/// A case run in both solver modes.
struct CaseResult {
    double answer = 0.0;   // the closed form's
    ModeResult modes[2];   // cold, then warm
    std::string error;     // why the scene could not be used; empty when it ran
    bool pass() const { return error.empty() && modes[0].pass && modes[1].pass; }
};

/// Runs the case headless from its scene file's start, once cold and once warm, at the
/// scene's time step (1/60 s when it gives none).
CaseResult runValidationCase(const ValidationCase& c);
