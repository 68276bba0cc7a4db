// The options are defined once, on a CLI11 application: the same definitions read the command
// line and write --help. Each option's reader takes every occurrence in the order given and
// refuses a bad value with the one line the user sees; the rules between options (an option
// that needs another application, or a window) are checked after the whole line is read.
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "app/PileLayout.h"

namespace {

/// Largest whole number of frames, passes or a key's pass (a 32-bit int).
constexpr long long kLargestCount = 0x7fffffff;
/// Largest seed (32 bits).
constexpr long long kLargestSeed = 0xffffffffLL;
/// First and last printable character of the ASCII range.
constexpr char kFirstPrintable = ' ';
constexpr char kLastPrintable = '~';
/// Width of the option column of --help (characters).
constexpr std::size_t kHelpColumn = 34;

/// Headings of --help; options show under them in the order they are defined.
const char* const kApplications = "Applications";
const char* const kHeadlessRuns = "Headless runs and outputs";
const char* const kSolver = "Solver";
const char* const kModelsAndScenes = "Models and scenes";

/// A value the command line refuses: the one line to print, without the program's name.
/// Thrown by an option's reader, it ends the parse.
struct Refusal {
    std::string reason;
};

Refusal badValue(const std::string& option, const std::string& value, const std::string& takes) {
    return Refusal{"bad value '" + value + "' for " + option + " (" + takes + ")"};
}

/// A name the command line takes for a value of T.
template <typename T>
struct Named {
    const char* name;
    T value;
};

const Named<AppKind> kAppNames[] = {{"demo", AppKind::Demo},
                                    {"viewer", AppKind::Viewer},
                                    {"stress", AppKind::Stress},
                                    {"pile", AppKind::Pile}};
const Named<SolverMode> kSolverNames[] = {{"cold", SolverMode::Cold}, {"warm", SolverMode::Warm}};

template <typename T, std::size_t N>
bool readNamed(const Named<T> (&names)[N], const std::string& text, T& value) {
    for (const Named<T>& n : names) {
        if (text == n.name) {
            value = n.value;
            return true;
        }
    }
    return false;
}

// Numbers are read here rather than by CLI11, whose conversion also takes hexadecimal and
// octal ("0x10", "010"): the command line takes decimal only.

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

/// Names of the keys that are not one printable character.
const Named<ScriptedKey> kKeyNames[] = {
    {"space", {1, ScriptedKey::Character, ' '}},
    {"f1", {1, ScriptedKey::F1, 0}},
    {"esc", {1, ScriptedKey::Escape, 0}},
};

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
    ScriptedKey named;
    if (readNamed(kKeyNames, lower, named)) {
        key.kind = named.kind;
        key.ch = named.ch;
        return true;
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
        if (!parseInt(text.substr(at, colon - at), 0, kLargestCount, pass)) {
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

/// The name ends in ".png" in any case: the screenshot is written as PNG, whatever the name says.
bool isPngName(const std::string& name) {
    const std::string png = ".png";
    if (name.size() < png.size()) {
        return false;
    }
    return std::equal(png.begin(), png.end(), name.end() - static_cast<std::ptrdiff_t>(png.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

/// Reads one occurrence of an option's value into the command line, or throws a Refusal.
using Reader = std::function<void(const std::string&)>;

/// An option that takes a value; every occurrence is read, in the order given, so that the
/// last value wins and repeatable options collect theirs.
void addValue(CLI::App& app, const char* group, const char* name, const char* typeName, const char* help,
              Reader read) {
    app.add_option(name)
        ->description(help)
        ->type_name(typeName)
        ->group(group)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->each(std::move(read));
}

/// An option without a value. "--run=true" is the same flag as CLI11 spells it; any other
/// value is refused rather than read as a boolean.
void addFlag(CLI::App& app, const char* group, const char* name, bool& flag, const char* help) {
    app.add_flag(name)->description(help)->group(group)->each([name, &flag](const std::string& v) {
        if (v != "true") {
            throw Refusal{std::string("option ") + name + " takes no value"};
        }
        flag = true;
    });
}

/// A value that is any text but the empty one.
Reader nonEmpty(const char* option, const char* takes, std::string& into) {
    return [option, takes, &into](const std::string& v) {
        if (v.empty()) {
            throw badValue(option, v, takes);
        }
        into = v;
    };
}

/// A whole number in [lo, hi].
template <typename T>
Reader wholeNumber(const char* option, long long lo, long long hi, const char* takes, T& into) {
    return [=, &into](const std::string& v) {
        long long n = 0;
        if (!parseInt(v, lo, hi, n)) {
            throw badValue(option, v, takes);
        }
        into = static_cast<T>(n);
    };
}

/// The layout of --help: the usage line, what the program does, then each heading with its
/// options, one blank line apart.
class HelpLayout : public CLI::Formatter {
  public:
    std::string make_description(const CLI::App*) const override { return {}; }
    std::string make_usage(const CLI::App* app, std::string name) const override {
        return CLI::Formatter::make_usage(app, std::move(name)) + app->get_description() + "\n\n";
    }
    std::string make_group(std::string heading, bool positional,
                           std::vector<const CLI::Option*> options) const override {
        std::string text = heading + ":\n";
        for (const CLI::Option* option : options) {
            text += make_option(option, positional);
        }
        return text;
    }
};

/// Defines every option on app, each reading its value into out.
void defineOptions(CLI::App& app, CommandLine& out) {
    app.name("arx-demo");
    app.description("Runs the physics demo in a window; options only add to it.");
    app.footer(
        "Exit codes: 0 quit, 1 clock failure, 2 usage error, 3 no window (try --headless),\n"
        "4 assets/ missing, 5 screenshot, state document or trace not written.");
    auto formatter = std::make_shared<HelpLayout>();
    formatter->column_width(kHelpColumn);
    app.formatter(formatter);
    // --help is an option like the others: it sets a field and never hides a fault of the line.
    app.set_help_flag();
    // Unknown words are collected, so that the first of them is named before any bad value.
    app.allow_extras();

    addValue(app, kApplications, "--app", "demo|viewer|stress|pile", "application to run (default demo)",
             [&out](const std::string& v) {
                 if (!readNamed(kAppNames, v, out.app)) {
                     throw badValue("--app", v, "demo, viewer, stress or pile");
                 }
             });
    addValue(
        app, kApplications, "--count", "N", "boxes of --app pile (multiple of 4, at most 256; default 128)",
        [&out](const std::string& v) {
            long long n = 0;
            if (!parseInt(v, kPileTowerHeight, CommandLine::kMaxPileCount, n) || n % kPileTowerHeight != 0) {
                throw badValue("--count", v, "a multiple of 4 from 4 to 256");
            }
            out.count = static_cast<int>(n);
            out.countGiven = true;
        });
    addValue(app, kApplications, "--seed", "N", "seed of the stress test's random pairs (default 1)",
             wholeNumber("--seed", 0, kLargestSeed, "a whole number from 0 to 4294967295", out.seed));
    addFlag(app, kApplications, "--help", out.help, "this text");

    addFlag(app, kHeadlessRuns, "--headless", out.headless,
            "no window and no GL; runs from the first frame, each frame\nadvancing by the --dt step");
    addValue(app, kHeadlessRuns, "--frames", "N", "quit after N frames (headless default 600)",
             wholeNumber("--frames", 0, kLargestCount, "a whole number of frames, 0 or more", out.frames));
    addValue(
        app, kHeadlessRuns, "--dt", "S",
        "fixed frame time in seconds, e.g. 0.016 or 1/60\n(headless default 1/60), clamped to [0.001, 1/45]",
        [&out](const std::string& v) {
            if (!parseSeconds(v, out.dt)) {
                throw badValue("--dt", v, "positive seconds such as 0.016 or 1/60");
            }
            out.fixedDt = true;
            out.dtGiven = true;
        });
    addFlag(app, kHeadlessRuns, "--run", out.run, "start running instead of paused");
    addValue(app, kHeadlessRuns, "--screenshot", "F.png",
             "after the last frame save the window as an RGB PNG\n(windowed only)",
             [&out](const std::string& v) {
                 if (!isPngName(v)) {
                     throw badValue("--screenshot", v, "a .png file name: the screenshot is written as PNG");
                 }
                 out.screenshot = v;
             });
    addValue(app, kHeadlessRuns, "--state", "F.json",
             "at exit write the state document (- for standard output,\n"
             "which then carries it alone: console lines go to\n"
             "standard error)",
             nonEmpty("--state", "a file name or -", out.statePath));
    addValue(app, kHeadlessRuns, "--trace", "F.csv",
             "after every pass write one CSV row per body with its\ncommitted state",
             nonEmpty("--trace", "a file name", out.tracePath));
    addFlag(app, kHeadlessRuns, "--quiet", out.quiet,
            "no shape-build console lines (clean-up lines, shape\ndumps); warnings and errors still print");
    addValue(app, kHeadlessRuns, "--keys", "LIST",
             "type keys before the update of given passes:\n"
             "PASS:KEY[,PASS:KEY...], PASS counted from 1, KEY one\n"
             "printable character or space, f1, esc",
             [&out](const std::string& v) {
                 std::string reason;
                 if (!parseKeys(v, out.keys, reason)) {
                     throw Refusal{"bad value '" + v + "' for --keys: " + reason};
                 }
             });

    addValue(app, kSolver, "--solver", "cold|warm",
             "the solver's start: cold (default) from zero impulses\n"
             "every step, warm from each contact's and friction's\n"
             "impulse of the last step",
             [&out](const std::string& v) {
                 if (!readNamed(kSolverNames, v, out.solver)) {
                     throw badValue("--solver", v, "cold or warm");
                 }
                 out.solverGiven = true;
             });
    addValue(app, kSolver, "--passes", "N", "the solver's pass limit, 1 or more (default 10 cold, 4 warm)",
             wholeNumber("--passes", 1, kLargestCount, "a whole number of passes, 1 or more", out.passes));

    addValue(app, kModelsAndScenes, "--model", "F.3ds",
             "viewer: show this model instead of the sphere; stress\n"
             "test: pair the given models (repeatable; an unusable\n"
             "file exits 2)",
             [&out](const std::string& v) {
                 if (v.empty()) {
                     throw Refusal{"option --model needs a value (a .3ds file)"};
                 }
                 out.models.push_back(v);
             });
    addValue(app, kModelsAndScenes, "--scene", "F.json",
             "run the scene file (docs/scenes.md) in the demo's shell;\n"
             "a file that cannot be used gives one line\n"
             "FILE:LINE:COLUMN: what is wrong, exit 2",
             nonEmpty("--scene", "a .json scene file", out.scene));
}

/// The rules between options, once every option is read; then the defaults that depend on
/// others and the warnings of options without effect in this run.
bool checkTogether(CommandLine& out, std::string& error) {
    if (!out.models.empty() && out.app != AppKind::Viewer && out.app != AppKind::Stress) {
        error = "option --model needs --app viewer or --app stress";
        return false;
    }
    if (!out.scene.empty() && out.app != AppKind::Demo) {
        error = "option --scene runs in the demo's shell and cannot be used with --app " +
                std::string(out.appName());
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
    for (const Named<AppKind>& n : kAppNames) {
        if (n.value == app) {
            return n.name;
        }
    }
    return kAppNames[0].name;
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    CLI::App app;
    defineOptions(app, out);
    error.clear();
    try {
        app.parse(argc, argv);
    } catch (const Refusal& refusal) {
        error = refusal.reason;
    } catch (const CLI::ArgumentMismatch&) {
        // An option's value is taken whatever it looks like, so one goes missing only at the
        // end of the line: the last word is the option.
        const std::string last = argv[argc - 1];
        error = "option " + last.substr(0, last.find('=')) + " needs a value";
    } catch (const CLI::ParseError& e) {
        error = e.what();
        std::replace(error.begin(), error.end(), '\n', ' ');
    }
    if (!app.remaining().empty()) {
        error = "unknown option '" + app.remaining().front() + "'";
    }
    if (!error.empty()) {
        return false;
    }
    return checkTogether(out, error);
}

const char* usageText() {
    static const std::string text = [] {
        CommandLine unused;
        CLI::App app;
        defineOptions(app, unused);
        return app.help();
    }();
    return text.c_str();
}
