/*
 * Runs one case in the cold and then the warm solver mode, each on a freshly loaded scene. For
 * each figure it records the closed-form answer and, per mode, the measured value, the miss and
 * the verdict, then can repeat the measure in the peer engine. A load, body or count failure in
 * our engine clears the figures and sets error. A failure in the peer engine only sets bulletNote
 * and leaves our results in place.
 */
#include <cmath>
#include <memory>
#include <utility>

#include "BulletRun.h"
#include "SceneRun.h"
#include "ValidationCase.h"
#include "app/SceneSwitch.h"

namespace {

/// Step of a scene that gives none (s): the headless shell's.
constexpr float kDefaultDt = 1.0f / 60.0f;
/// Smallest answer a miss is taken relative to, so that an answer of 0 divides nothing.
constexpr double kSmallestAnswer = 1e-12;

// A zero or negative timeStep falls back to 1/60 s.
float stepOf(const SceneDescription& scene) {
    const float step = scene.world.timeStep;
    return step > 0.0f ? step : kDefaultDt;
}

/// The case's figures, or an empty list with error set when the measure gave another count.
std::vector<double> measured(const ValidationCase& c, CaseRun& run, float dt, std::string& error) {
    std::vector<double> values = c.measure(run, dt);
    // Guards values[f] below, which indexes by the case's figure count.
    if (values.size() != c.figures.size()) {
        error = c.name + ": the measure gave " + std::to_string(values.size()) + " figures for " +
                std::to_string(c.figures.size()) + " rows";
        values.clear();
    }
    return values;
}

}  // namespace

CaseResult runValidationCase(const ValidationCase& c, bool withBullet) {
    CaseResult result;
    // Sized once, so the warm pass fills modes[1] of the same entries the cold pass filled.
    result.figures.resize(c.figures.size());
    const SolverMode modes[2] = {SolverMode::Cold, SolverMode::Warm};
    for (int m = 0; m < 2; ++m) {
        // Reloaded on each pass, because SceneRun takes the prepared scene over by move.
        PreparedScene prepared;
        if (!loadSceneFile(c.scene, prepared, result.error)) {
            result.figures.clear();
            return result;
        }
        const float dt = stepOf(prepared.description);
        for (size_t f = 0; f < c.figures.size(); ++f) {
            result.figures[f].answer = c.figures[f].answer(prepared.description, dt);
        }
        SceneRun run(std::move(prepared), modes[m]);
        if (!run.hasEveryBody()) {
            result.error = c.scene + ": not every body fits the world";
            result.figures.clear();
            return result;
        }
        const std::vector<double> values = measured(c, run, dt, result.error);
        if (values.empty()) {
            result.figures.clear();
            return result;
        }
        for (size_t f = 0; f < c.figures.size(); ++f) {
            const CaseFigure& figure = c.figures[f];
            FigureResult& out = result.figures[f];
            ModeResult& r = out.modes[m];
            r.figure = values[f];
            r.miss = std::fabs(r.figure - out.answer);
            // Relative example: answer 9.81, figure 9.80 gives 0.01 / 9.81 ≈ 1.0e-3. Absolute
            // example: answer -1, figure -0.9 gives 0.1.
            if (!figure.absolute) {
                r.miss /= std::fmax(std::fabs(out.answer), kSmallestAnswer);
            }
            r.pass = std::isfinite(r.figure) && r.miss <= figure.tolerance;
        }
    }
    if (!withBullet) {
        return result;
    }
    // The peer engine runs only once, with no solver mode; its value is for comparison only.
    PreparedScene prepared;
    if (!loadSceneFile(c.scene, prepared, result.bulletNote)) {
        return result;
    }
    const float dt = stepOf(prepared.description);
    std::unique_ptr<CaseRun> bullet = makeBulletRun(prepared, result.bulletNote);
    if (bullet == nullptr) {
        return result;
    }
    std::string error;
    // A local error string is used so that result.error stays empty and our engine's verdict
    // stands; the message goes to bulletNote instead.
    const std::vector<double> values = measured(c, *bullet, dt, error);
    if (values.empty()) {
        result.bulletNote = error;
        return result;
    }
    result.bulletRan = true;
    for (size_t f = 0; f < c.figures.size(); ++f) {
        result.figures[f].bullet = values[f];
    }
    return result;
}
