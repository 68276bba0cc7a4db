#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "app/PileLayout.h"

namespace {

/// A whole decimal integer in [lo, hi], nothing else in the text.
bool parseInt(const std::string& text, long long lo, long long hi, long long& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    value = v;
    return true;
}

/// A finite decimal number, nothing else in the text (no hexadecimal, which strtod would take).
bool parseDecimal(const std::string& text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.+-eE") != std::string::npos) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

bool parseApp(const std::string& text, AppKind& app) {
    struct Name {
        const char* name;
        AppKind kind;
    };
    static const Name names[] = {{"demo", AppKind::Demo},
                                 {"viewer", AppKind::Viewer},
                                 {"stress", AppKind::Stress},
                                 {"pile", AppKind::Pile}};
    for (const Name& n : names) {
        if (text == n.name) {
            app = n.kind;
            return true;
        }
    }
    return false;
}

bool parseSolver(const std::string& text, SolverMode& mode) {
    if (text == "cold") {
        mode = SolverMode::Cold;
        return true;
    }
    if (text == "warm") {
        mode = SolverMode::Warm;
        return true;
    }
    return false;
}

/// Names of the keys that are not one printable character.
struct KeyName {
    const char* name;
    ScriptedKey::Kind kind;
    char ch;
};
constexpr KeyName kKeyNames[] = {
    {"space", ScriptedKey::Character, ' '},
    {"f1", ScriptedKey::F1, 0},
    {"esc", ScriptedKey::Escape, 0},
};
/// First and last printable character of the ASCII range.
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';

/// One key: a single printable character, or a name of kKeyNames in any case.
bool parseKey(const std::string& text, ScriptedKey& key, std::string& reason) {
    if (text.size() == 1 && text[0] >= kFirstPrintable && text[0] <= kLastPrintable) {
        key.kind = ScriptedKey::Character;
        key.ch = text[0];
        return true;
    }
    std::string lower;
    for (char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const KeyName& n : kKeyNames) {
        if (lower == n.name) {
            key.kind = n.kind;
            key.ch = n.ch;
            return true;
        }
    }
    reason = text.empty() ? "a key is missing after ':'"
                          : "unknown key '" + text + "' (one printable character, space, f1 or esc)";
    return false;
}

/// PASS:KEY[,PASS:KEY...]. A key is one character or a name, so a ',' or ':' right after the
/// ':' is the key itself ("5:," types a comma).
bool parseKeys(const std::string& text, std::vector<ScriptedKey>& keys, std::string& reason) {
    size_t at = 0;
    while (true) {
        size_t colon = text.find(':', at);
        if (colon == std::string::npos) {
            reason = "expected PASS:KEY[,PASS:KEY...]";
            return false;
        }
        ScriptedKey key;
        long long pass = 0;
        if (!parseInt(text.substr(at, colon - at), 0, 0x7fffffff, pass)) {
            reason =
                "'" + text.substr(at, colon - at) + "' is not a pass number; expected PASS:KEY[,PASS:KEY...]";
            return false;
        }
        if (pass == 0) {
            reason = "pass 0: passes count from 1";
            return false;
        }
        key.pass = static_cast<int>(pass);
        size_t keyStart = colon + 1;
        size_t end = keyStart + 1 < text.size() ? text.find(',', keyStart + 1) : std::string::npos;
        if (end == std::string::npos) {
            end = text.size();
        }
        if (!parseKey(text.substr(keyStart, end - keyStart), key, reason)) {
            return false;
        }
        keys.push_back(key);
        if (end == text.size()) {
            return true;
        }
        at = end + 1;
    }
}

}  // namespace

bool parseSeconds(const std::string& text, float& seconds) {
    double value = 0.0;
    std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        if (!parseDecimal(text, value)) {
            return false;
        }
    } else {
        double num = 0.0;
        double den = 0.0;
        if (!parseDecimal(text.substr(0, slash), num) || !parseDecimal(text.substr(slash + 1), den) ||
            den == 0.0) {
            return false;
        }
        value = num / den;
    }
    if (!(value > 0.0) || !std::isfinite(static_cast<float>(value))) {
        return false;
    }
    seconds = static_cast<float>(value);
    return seconds > 0.0f;
}

int CommandLine::frameLimit() const {
    if (frames >= 0) {
        return frames;
    }
    return headless ? kDefaultHeadlessFrames : -1;
}

const char* CommandLine::appName() const {
    switch (app) {
        case AppKind::Viewer:
            return "viewer";
        case AppKind::Stress:
            return "stress";
        case AppKind::Pile:
            return "pile";
        case AppKind::Demo:
            break;
    }
    return "demo";
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        bool takesValue = option == "--app" || option == "--count" || option == "--frames" ||
                          option == "--dt" || option == "--screenshot" || option == "--state" ||
                          option == "--seed" || option == "--keys" || option == "--trace" ||
                          option == "--solver" || option == "--passes" || option == "--scene";
        if (option == "--headless") {
            out.headless = true;
            continue;
        }
        if (option == "--run") {
            out.run = true;
            continue;
        }
        if (option == "--quiet") {
            out.quiet = true;
            continue;
        }
        if (option == "--help") {
            out.help = true;
            continue;
        }
        if (option == "--model") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                error = "option --model needs a value (a .3ds file)";
                return false;
            }
            out.models.emplace_back(argv[++i]);
            continue;
        }
        if (!takesValue) {
            error = "unknown option '" + option + "'";
            return false;
        }
        if (i + 1 >= argc) {
            error = "option " + option + " needs a value";
            return false;
        }
        std::string value = argv[++i];
        std::string bad = "bad value '" + value + "' for " + option;
        long long n = 0;
        if (option == "--app") {
            if (!parseApp(value, out.app)) {
                error = bad + " (demo, viewer, stress or pile)";
                return false;
            }
        } else if (option == "--count") {
            if (!parseInt(value, kPileTowerHeight, CommandLine::kMaxPileCount, n) ||
                n % kPileTowerHeight != 0) {
                error = bad + " (a multiple of 4 from 4 to 256)";
                return false;
            }
            out.count = static_cast<int>(n);
            out.countGiven = true;
        } else if (option == "--frames") {
            if (!parseInt(value, 0, 0x7fffffff, n)) {
                error = bad + " (a whole number of frames, 0 or more)";
                return false;
            }
            out.frames = static_cast<int>(n);
        } else if (option == "--dt") {
            if (!parseSeconds(value, out.dt)) {
                error = bad + " (positive seconds such as 0.016 or 1/60)";
                return false;
            }
            out.fixedDt = true;
            out.dtGiven = true;
        } else if (option == "--screenshot") {
            // The screenshot is written as PNG, whatever the name says.
            const std::string png = ".png";
            std::string tail = value.size() >= png.size() ? value.substr(value.size() - png.size()) : "";
            std::transform(tail.begin(), tail.end(), tail.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (tail != png) {
                error = bad + " (a .png file name: the screenshot is written as PNG)";
                return false;
            }
            out.screenshot = value;
        } else if (option == "--state") {
            if (value.empty()) {
                error = bad + " (a file name or -)";
                return false;
            }
            out.statePath = value;
        } else if (option == "--keys") {
            std::string reason;
            if (!parseKeys(value, out.keys, reason)) {
                error = bad + ": " + reason;
                return false;
            }
        } else if (option == "--trace") {
            if (value.empty()) {
                error = bad + " (a file name)";
                return false;
            }
            out.tracePath = value;
        } else if (option == "--solver") {
            if (!parseSolver(value, out.solver)) {
                error = bad + " (cold or warm)";
                return false;
            }
            out.solverGiven = true;
        } else if (option == "--scene") {
            if (value.empty()) {
                error = bad + " (a .json scene file)";
                return false;
            }
            out.scene = value;
        } else if (option == "--passes") {
            if (!parseInt(value, 1, 0x7fffffff, n)) {
                error = bad + " (a whole number of passes, 1 or more)";
                return false;
            }
            out.passes = static_cast<int>(n);
        } else {
            if (!parseInt(value, 0, 0xffffffffLL, n)) {
                error = bad + " (a whole number from 0 to 4294967295)";
                return false;
            }
            out.seed = static_cast<uint32_t>(n);
        }
    }
    if (!out.models.empty() && out.app != AppKind::Viewer && out.app != AppKind::Stress) {
        error = "option --model needs --app viewer or --app stress";
        return false;
    }
    if (!out.scene.empty() && out.app != AppKind::Demo) {
        error = "option --scene runs in the demo's shell and cannot be used with --app " + std::string(out.appName());
        return false;
    }
    if (out.headless && !out.screenshot.empty()) {
        error = "option --screenshot needs a window and cannot be used with --headless";
        return false;
    }
    if (out.headless && !out.fixedDt) {
        out.fixedDt = true;
        out.dt = CommandLine::kDefaultHeadlessDt;
    }
    if (out.countGiven && out.app != AppKind::Pile) {
        out.warnings.push_back("option --count is for --app pile; ignored");
    }
    const int limit = out.frameLimit();
    for (const ScriptedKey& key : out.keys) {
        if (limit >= 0 && key.pass > limit) {
            out.warnings.push_back("--keys: pass " + std::to_string(key.pass) + " comes after the last of " +
                                   std::to_string(limit) + " frames and is never typed");
        }
    }
    return true;
}

const char* usageText() {
    return "Usage: arx-demo [OPTIONS]\n"
           "Runs the physics demo in a window; options only add to it.\n"
           "  --app demo|viewer|stress|pile  application to run (default demo)\n"
           "  --count N           boxes of --app pile (multiple of 4, at most 256; default 128)\n"
           "  --headless          no window and no GL; runs from the first frame, each frame\n"
           "                      advancing by the --dt step\n"
           "  --frames N          quit after N frames (headless default 600)\n"
           "  --dt S              fixed frame time in seconds, e.g. 0.016 or 1/60 (headless default 1/60),\n"
           "                      clamped to [0.001, 1/45]\n"
           "  --run               start running instead of paused\n"
           "  --screenshot F.png  after the last frame save the window as an RGB PNG (windowed only)\n"
           "  --state F.json      at exit write the state document (- for standard output, which then\n"
           "                      carries it alone: console lines go to standard error)\n"
           "  --seed N            seed of the stress test's random pairs (default 1)\n"
           "  --quiet             no shape-build console lines (clean-up lines, shape dumps);\n"
           "                      warnings and errors still print\n"
           "  --keys LIST         type keys before the update of given passes: PASS:KEY[,PASS:KEY...],\n"
           "                      PASS counted from 1, KEY one printable character or space, f1, esc\n"
           "  --trace F.csv       after every pass write one CSV row per body with its committed state\n"
           "  --solver cold|warm  the solver's start: cold (default) from zero impulses every step,\n"
           "                      warm from each contact's and friction's impulse of the last step\n"
           "  --passes N          the solver's pass limit, 1 or more (default 10 cold, 4 warm)\n"
           "  --model F.3ds       viewer: show this model instead of the sphere; stress test: pair the\n"
           "                      given models (repeatable; an unusable file exits 2)\n"
           "  --scene F.json      run the scene file (docs/scenes.md) in the demo's shell; a file that\n"
           "                      cannot be used gives one line FILE:LINE:COLUMN: what is wrong, exit 2\n"
           "  --help              this text\n"
           "Exit codes: 0 quit, 1 clock failure, 2 usage error, 3 no window (try --headless),\n"
           "4 assets/ missing, 5 screenshot, state document or trace not written.\n";
}
