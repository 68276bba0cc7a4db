// The entry point: parses the options, sets up the console, builds the pools and the
// application, opens the display, runs the frame loop until quit (typing the scripted keys and
// writing the trace on the way), then writes what was asked for (screenshot, state document).
// SIGINT and SIGTERM end the loop like Esc.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/CollisionStressTestApp.h"
#include "app/CommandLine.h"
#include "app/ConvexViewerApp.h"
#include "app/FrameClock.h"
#include "app/FrameLoop.h"
#include "app/OutputFiles.h"
#include "app/PhysicsDemoApp.h"
#include "app/PileApp.h"
#include "app/SceneApp.h"
#include "app/SceneSwitch.h"
#include "app/ShellFrameSteps.h"
#include "app/StateDocument.h"
#include "app/StateTrace.h"
#include "collision/CollisionPools.h"
#include "core/Console.h"
#include "render/Window.h"

namespace {

/// Coarsest clock resolution the frame loop can measure its millisecond steps with (ns).
constexpr long kMaxClockResolutionNs = 1000000;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) {
    stopRequested = 1;
}

void installSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && x[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

/// The timer set-up: a monotonic clock fine enough for millisecond steps.
bool clockReady() {
    timespec resolution = {};
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
        consolePrint(ConsoleLevel::Info, "Error: Unable to get Windows multimedia timer properties.\n");
        return false;
    }
    if (resolution.tv_sec > 0 || resolution.tv_nsec > kMaxClockResolutionNs) {
        consolePrint(ConsoleLevel::Info, "Error: Unable to set Windows multimedia timer period.\n");
        return false;
    }
    return true;
}

std::unique_ptr<ZQSimApp> makeApp(const CommandLine& options, CollisionPools& pools, PreparedScene* scene) {
    if (scene != nullptr) {
        return std::make_unique<SceneApp>(pools, options.headless, std::move(*scene));
    }
    switch (options.app) {
        case AppKind::Viewer:
            return std::make_unique<ConvexViewerApp>(pools, options.headless, options.models);
        case AppKind::Stress:
            return std::make_unique<CollisionStressTestApp>(pools, options.headless, options.seed,
                                                            options.models);
        case AppKind::Pile:
            return std::make_unique<PileApp>(pools, options.headless, options.count);
        case AppKind::Demo:
            break;
    }
    return std::make_unique<PhysicsDemoApp>(pools, options.headless);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine options;
    std::string error;
    if (!parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "arx-demo: %s\nTry 'arx-demo --help'.\n", error.c_str());
        return kExitUsage;
    }
    for (const std::string& warning : options.warnings) {
        std::fprintf(stderr, "arx-demo: %s\n", warning.c_str());
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return kExitOk;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory("assets", ec)) {
        std::fprintf(stderr, "arx-demo: the assets folder is missing: %s (run from the repository root)\n",
                     (std::filesystem::current_path(ec) / "assets").c_str());
        return kExitNoAssets;
    }
    if (!options.headless && !hasDisplay()) {
        std::fprintf(stderr,
                     "arx-demo: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "use --headless to run without a window\n");
        return kExitNoWindow;
    }
    installSignalHandlers();
    // Standard output that carries the state document carries nothing else.
    if (options.statePath == "-") {
        console().stream = stderr;
    }
    if (options.quiet) {
        console().level = ConsoleLevel::Info;
    }
    // A scene file that cannot be used is refused before anything opens.
    PreparedScene scene;
    if (!options.scene.empty() && !loadSceneFile(options.scene, scene, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitUsage;
    }
    // What is written at the end must be writable now: a long run would lose it otherwise.
    const struct {
        const std::string& path;
        const char* what;
    } laterOutputs[] = {{options.statePath, "the state document"}, {options.screenshot, "the screenshot"}};
    for (const auto& output : laterOutputs) {
        if (!output.path.empty() && output.path != "-" && !outputWritable(output.path, error)) {
            std::fprintf(stderr, "arx-demo: cannot write %s to %s: %s\n", output.what, output.path.c_str(),
                         error.c_str());
            return kExitOutputFailed;
        }
    }
    StateTrace trace;
    if (!options.tracePath.empty() && !trace.open(options.tracePath, error)) {
        std::fprintf(stderr, "arx-demo: cannot write the trace to %s: %s\n", options.tracePath.c_str(),
                     error.c_str());
        return kExitOutputFailed;
    }

    // The pools come first and outlive the application.
    RunningApp running;
    running.pools = std::make_unique<CollisionPools>();
    CollisionPools* pools = running.pools.get();
    const bool sceneRun = !options.scene.empty();
    // The scene's time step, unless --dt says otherwise.
    const float sceneStep = sceneRun ? scene.description.world.timeStep : 0.0f;
    running.app = makeApp(options, *pools, sceneRun ? &scene : nullptr);
    std::unique_ptr<ZQSimApp>& app = running.app;
    auto* sceneApp = dynamic_cast<SceneApp*>(app.get());
    applySolver(*app, options, sceneApp != nullptr ? &sceneApp->description() : nullptr);
    app->start();
    if (!app->sceneError.empty()) {
        // A model that cannot be used (--model): said in one line, before any window opens.
        std::fprintf(stderr, "arx-demo: %s\n", app->sceneError.c_str());
        return kExitUsage;
    }
    if (!options.headless && !app->window->hasWindow()) {
        // The renderer has already said why, in one line that suggests --headless.
        return kExitNoWindow;
    }
    if (!clockReady()) {
        return kExitClock;
    }
    // Headless there is no key to start the simulation, so it runs from the first frame.
    if (options.run || options.headless) {
        app->onChar(' ');
    }

    ShellFrameSteps steps(*app, options.keys, trace.isOpen() ? &trace : nullptr);
    if (sceneRun) {
        steps.betweenPasses = [&] {
            std::string switchError;
            if (switchScene(running, options, switchError)) {
                steps.setApp(*running.app);
            } else if (!switchError.empty()) {
                std::fprintf(stderr, "%s\n", switchError.c_str());
            }
        };
    }
    MonotonicClock clock;
    FrameLoopSettings settings;
    settings.frameLimit = options.frameLimit();
    settings.fixedDt = options.fixedDt;
    settings.dt = options.dt;
    if (sceneStep > 0.0f && !options.dtGiven) {
        settings.fixedDt = true;
        settings.dt = sceneStep;
    }
    settings.drawFrames = !options.headless;
    app->physics.resetTimings();
    FrameLoop loop(steps, clock, settings, &stopRequested);
    loop.run();

    int code = kExitOk;
    if (!trace.close(error)) {
        std::fprintf(stderr, "arx-demo: cannot write the trace to %s: %s\n", options.tracePath.c_str(),
                     error.c_str());
        code = kExitOutputFailed;
    }
    // --screenshot is refused with --headless, so a screenshot always has its window.
    if (!options.screenshot.empty() && !app->window->saveScreenshot(options.screenshot.c_str(), error)) {
        std::fprintf(stderr, "arx-demo: cannot write the screenshot to %s: %s\n", options.screenshot.c_str(),
                     error.c_str());
        code = kExitOutputFailed;
    }
    if (!options.statePath.empty()) {
        StateSummary summary = app->stateSummary(options.appName(), loop.framesRun, steps.drawMs);
        errno = 0;
        if (!writeStateDocument(options.statePath, stateDocument(summary))) {
            std::fprintf(stderr, "arx-demo: cannot write the state document to %s: %s\n",
                         options.statePath.c_str(), errno != 0 ? std::strerror(errno) : "write failed");
            code = kExitOutputFailed;
        }
    }
    return code;
}
