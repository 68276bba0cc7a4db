// The options of arx-demo. With no arguments the program opens its window and runs the
// physics demo exactly as it always has; every option only adds to that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Solver.h"

/// Process exit codes.
enum ExitCode : int {
    kExitOk = 0,            // normal quit: Esc, window close, --frames reached, SIGINT, SIGTERM
    kExitClock = 1,         // the millisecond clock cannot be set up
    kExitUsage = 2,         // unknown option or bad value
    kExitNoWindow = 3,      // no display or no GL context
    kExitNoAssets = 4,      // assets/ missing from the working directory
    kExitOutputFailed = 5,  // the screenshot, the state document or the trace could not be written
};

/// Which application the entry point creates.
enum class AppKind { Demo, Viewer, Stress, Pile };

/// A key of --keys: typed just before the update of one pass of the frame loop, through the
/// same window events as the key pressed in the window.
struct ScriptedKey {
    enum Kind { Character, F1, Escape };
    int pass = 1;  // 1-based pass of the frame loop, as framesRun counts them
    Kind kind = Character;
    char ch = 0;  // the character typed (Character only; ' ' for space)

    bool operator==(const ScriptedKey&) const = default;
};

struct CommandLine {
    /// Boxes of the pile scene when --count is not given.
    static constexpr int kDefaultPileCount = 128;
    /// Largest pile (boxes).
    static constexpr int kMaxPileCount = 256;
    /// Frames of a headless run when --frames is not given.
    static constexpr int kDefaultHeadlessFrames = 600;
    /// Fixed step of a headless run when --dt is not given (s).
    static constexpr float kDefaultHeadlessDt = 1.0f / 60.0f;

    AppKind app = AppKind::Demo;           // --app
    int count = kDefaultPileCount;         // --count, boxes of the pile
    bool headless = false;                 // --headless
    int frames = -1;                       // --frames; -1: until quit (headless: the default)
    bool fixedDt = false;                  // --dt given (or headless): no clock
    float dt = 0.0f;                       // --dt (s), before the frame loop's clamp
    bool run = false;                      // --run
    std::string screenshot;                // --screenshot; empty for none
    std::string statePath;                 // --state; "-" standard output, empty for none
    uint32_t seed = 1;                     // --seed
    bool quiet = false;                    // --quiet: no shape-build console lines
    std::vector<ScriptedKey> keys;         // --keys (every occurrence), in the order given
    std::string tracePath;                 // --trace; empty for none
    bool help = false;                     // --help
    std::vector<std::string> models;       // --model, in the order given (repeatable)
    SolverMode solver = SolverMode::Cold;  // --solver
    bool solverGiven = false;              // --solver given: it overrides a scene file's
    bool dtGiven = false;                  // --dt given: it overrides a scene file's time step
    std::string scene;                     // --scene; empty for the built-in applications
    int passes = 0;                        // --passes; 0: the mode's own default (defaultPassLimit)
    bool countGiven = false;               // --count given
    /// Options that are taken but do nothing in this run, one line each (without the program's
    /// name): a --count without the pile, a --keys pass after the last frame.
    std::vector<std::string> warnings;

    /// The frame limit in effect: --frames, else the headless default, else none (-1).
    int frameLimit() const;
    /// The name of the application as the state document gives it.
    const char* appName() const;
};

/// Parses argv[1..argc-1] into out. On an unknown option or a bad value returns false with
/// one line (no newline) naming it in error; out is then partly filled.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

/// Parses a positive finite number of seconds: a decimal ("0.016") or a fraction ("1/60").
bool parseSeconds(const std::string& text, float& seconds);

/// The usage text, several lines ending in a newline.
const char* usageText();
