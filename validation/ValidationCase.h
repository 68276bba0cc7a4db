// ValidationCase: one check of the engine against closed-form answers. A case names its scene
// file (validation/*.json), runs it once per solver mode and measures one or more figures while
// it runs; each figure's answer is worked out from that scene's own numbers. The table then
// gives a row per figure: what was expected, what each solver mode gave, what the peer engine
// gave, and by how much ours missed.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CaseRun;
struct SceneDescription;

/// One figure of a case and the answer it is judged by.
struct CaseFigure {
    std::string name;          // the table's row, unique over every case
    std::string quantity;      // what the figure is, with its unit
    double tolerance = 0.0;    // the largest miss that passes: relative, or in the figure's unit
    bool absolute = false;     // the miss is |figure - answer| (an answer of 0), else relative
    std::string knownFailure;  // why the engine's model misses the textbook here; empty: none
    /// The closed form's answer for the scene read from the file, at step dt (s).
    std::function<double(const SceneDescription& scene, float dt)> answer;
};

struct ValidationCase {
    std::string name;                 // short and unique: the runner's --case and the test's name
    std::string scene;                // the scene file, from the repository root
    std::vector<CaseFigure> figures;  // the rows of the table, in order
    /// Runs the scene from its start (started, unpaused) at step dt and returns one value per
    /// figure, in the figures' order.
    std::function<std::vector<double>(CaseRun& run, float dt)> measure;
};

/// Every case, in the order of the table.
std::vector<ValidationCase> validationCases();

/// What one solver mode gave for one figure.
struct ModeResult {
    double figure = 0.0;  // the measured figure
    double miss = 0.0;    // |figure - answer|, over |answer| unless the figure is absolute
    bool pass = false;    // finite and within the figure's tolerance
};

/// One figure in both solver modes, and the peer engine's where it ran.
struct FigureResult {
    double answer = 0.0;  // the closed form's
    ModeResult modes[2];  // cold, then warm
    double bullet = 0.0;  // the peer engine's figure (bulletRan)
    bool pass() const { return modes[0].pass && modes[1].pass; }
};

/// A case run in both solver modes, and optionally in the peer engine.
struct CaseResult {
    std::vector<FigureResult> figures;  // in the case's order (empty when it could not run)
    std::string error;                  // why the scene could not be used; empty when it ran
    bool bulletRan = false;             // the peer engine ran the scene: FigureResult::bullet
    std::string bulletNote;             // why it did not, or what it could not copy exactly
};

/// Runs the case headless from its scene file's start, once cold and once warm, at the
/// scene's time step (1/60 s when it gives none); withBullet runs it in the peer engine too
/// (when it was built with it).
CaseResult runValidationCase(const ValidationCase& c, bool withBullet = false);
