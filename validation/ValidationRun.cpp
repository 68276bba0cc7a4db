#include <cmath>
#include <memory>
#include <utility>

#include "ValidationCase.h"
#include "app/SceneApp.h"
#include "app/SceneSwitch.h"
#include "collision/CollisionPools.h"

namespace {

/// Step of a scene that gives none (s): the headless shell's.
constexpr float kDefaultDt = 1.0f / 60.0f;
/// Smallest answer a miss is taken relative to, so that an answer of 0 divides nothing.
constexpr double kSmallestAnswer = 1e-12;

}  // namespace

CaseResult runValidationCase(const ValidationCase& c) {
    CaseResult result;
    const SolverMode modes[2] = {SolverMode::Cold, SolverMode::Warm};
    for (int m = 0; m < 2; ++m) {
        PreparedScene prepared;
        if (!loadSceneFile(c.scene, prepared, result.error)) {
            return result;
        }
        const float step = prepared.description.world.timeStep;
        const float dt = step > 0.0f ? step : kDefaultDt;
        result.answer = c.answer(prepared.description, dt);
        auto pools = std::make_unique<CollisionPools>();
        auto app = std::make_unique<SceneApp>(*pools, true, std::move(prepared));
        app->setSolverMode(modes[m]);
        app->start();
        app->onChar(' ');
        ModeResult& r = result.modes[m];
        r.figure = c.measure(*app, dt);
        r.miss = std::fabs(r.figure - result.answer);
        if (!c.absolute) {
            r.miss /= std::fmax(std::fabs(result.answer), kSmallestAnswer);
        }
        r.pass = std::isfinite(r.figure) && r.miss <= c.tolerance;
    }
    return result;
}
