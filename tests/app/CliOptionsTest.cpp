// Every option of arx-demo against its outcome: one table of command lines, each read by the
// parser (the fields it fills, its warning or its one-line refusal) and run through the real
// binary (exit code and the lines a user sees). The table pins what outside scripts rely on, so
// that a change of the parser's insides shows up as a changed row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoProcess.h"
#include "app/CommandLine.h"

namespace {

/// The line after a refusal that says where to look.
const std::string kTryHelp = "Try 'arx-demo --help'.\n";
/// Largest value of the 32-bit seed.
constexpr uint32_t kLargestSeed = 4294967295u;

// One row of the table, checked twice: by the parser in the first test and by the binary in the
// second. A null fields means the line must be refused; otherwise the lambda edits a default
// CommandLine into exactly what the parse must yield. The says text is matched as a substring, so
// a row pins only the part of the message that outside scripts rely on.
struct OptionCase {
    const char* name;               // what the row shows
    std::vector<std::string> args;  // after the program's name
    /// Sets what the parse fills, from a default CommandLine; nullptr: the line is refused.
    void (*fields)(CommandLine&);
    /// Refused: a part of the one-line reason. Accepted: a part of its one warning; "" for none.
    const char* says;
};

using K = ScriptedKey;

// clang-format off
const OptionCase kCases[] = {
    // Accepted, with the fields they fill.
    {"no options: the windowed demo", {}, [](CommandLine&) {}, ""},
    {"headless: 600 frames of 1/60 s", {"--headless"},
     [](CommandLine& c) { c.headless = true; c.fixedDt = true; c.dt = 1.0f / 60.0f; }, ""},
    {"every value at once",
     {"--app", "pile", "--count", "256", "--headless", "--frames", "0", "--dt", "1/120", "--run",
      "--state", "-", "--seed", "4294967295", "--help"},
     [](CommandLine& c) {
         // Order does not matter here: --headless comes before --dt, yet dt ends as 1/120, with
         // dtGiven marking it, so the explicit step overrides the headless 1/60. Frames 0, count
         // 256 and the largest seed are accepted edges, and --help among other options still
         // leaves every other field filled.
         c.app = AppKind::Pile; c.count = 256; c.countGiven = true; c.headless = true; c.frames = 0;
         c.fixedDt = true; c.dtGiven = true; c.dt = 1.0f / 120.0f; c.run = true; c.statePath = "-";
         c.seed = kLargestSeed; c.help = true;
     }, ""},
    {"stress test, screenshot, decimal step, seed 0",
     {"--app", "stress", "--screenshot", "x.png", "--dt", "0.02", "--seed", "0"},
     [](CommandLine& c) {
         // Without --headless, --dt alone turns fixedDt on, and seed 0 is a value in range rather
         // than a missing one.
         c.app = AppKind::Stress; c.screenshot = "x.png"; c.fixedDt = true; c.dtGiven = true; c.dt = 0.02f;
         c.seed = 0;
     }, ""},
    {"screenshot name in capitals", {"--screenshot", "SHOT.PNG"},
     [](CommandLine& c) { c.screenshot = "SHOT.PNG"; }, ""},
    {"step of 0.016", {"--dt", "0.016"},
     [](CommandLine& c) { c.fixedDt = true; c.dtGiven = true; c.dt = 0.016f; }, ""},
    {"step of 1", {"--dt", "1"}, [](CommandLine& c) { c.fixedDt = true; c.dtGiven = true; c.dt = 1.0f; }, ""},
    {"step of 2/90", {"--dt", "2/90"},
     [](CommandLine& c) { c.fixedDt = true; c.dtGiven = true; c.dt = 2.0f / 90.0f; }, ""},
    {"step of 1e-3", {"--dt", "1e-3"},
     [](CommandLine& c) { c.fixedDt = true; c.dtGiven = true; c.dt = 0.001f; }, ""},
    {"warm solver, one pass", {"--solver", "warm", "--passes", "1"},
     [](CommandLine& c) { c.solver = SolverMode::Warm; c.solverGiven = true; c.passes = 1; }, ""},
    {"cold solver spelled out", {"--solver", "cold", "--passes", "10"},
     [](CommandLine& c) { c.solverGiven = true; c.passes = 10; }, ""},
    {"models in the order given", {"--model", "a.3ds", "--app", "viewer", "--model", "/tmp/b c.3ds"},
     [](CommandLine& c) { c.app = AppKind::Viewer; c.models = {"a.3ds", "/tmp/b c.3ds"}; }, ""},
    {"scene in the demo's shell", {"--app", "demo", "--scene", "scenes/pendulum.json"},
     [](CommandLine& c) { c.scene = "scenes/pendulum.json"; }, ""},
    {"one key", {"--keys", "1200:c"}, [](CommandLine& c) { c.keys = {{1200, K::Character, 'c'}}; }, ""},
    {"named keys in any case", {"--keys", "1:space,2:F1,2:esc,3:S"},
     [](CommandLine& c) {
         // Names match in any case (F1, esc) and carry 0 as their character, while a single
         // printable character is kept as typed, so S stays capital. Both keys on pass 2 are kept,
         // in the order given.
         c.keys = {{1, K::Character, ' '}, {2, K::F1, 0}, {2, K::Escape, 0}, {3, K::Character, 'S'}};
     }, ""},
    {"a comma and a colon as keys", {"--keys", "5:,,6::,7:`"},
     [](CommandLine& c) {
         // The character after each colon is taken as the key even when it is a comma or a colon:
         // in 5:,,6::,7:` the second comma separates, and 6:: yields ':'.
         c.keys = {{5, K::Character, ','}, {6, K::Character, ':'}, {7, K::Character, '`'}};
     },
     ""},
    {"keys of every --keys, in the order given", {"--keys", "2:1", "--keys", "1:b"},
     [](CommandLine& c) { c.keys = {{2, K::Character, '1'}, {1, K::Character, 'b'}}; }, ""},
    {"quiet headless trace", {"--headless", "--quiet", "--trace", "run.csv"},
     [](CommandLine& c) {
         c.headless = true; c.fixedDt = true; c.dt = 1.0f / 60.0f; c.quiet = true; c.tracePath = "run.csv";
     }, ""},
    {"the last value wins", {"--frames", "5", "--app", "viewer", "--frames", "6", "--app", "stress"},
     [](CommandLine& c) { c.frames = 6; c.app = AppKind::Stress; }, ""},
    {"flags given twice", {"--run", "--run", "--quiet", "--quiet"},
     [](CommandLine& c) { c.run = true; c.quiet = true; }, ""},
    {"a value that looks like an option", {"--state", "--run"},
     [](CommandLine& c) { c.statePath = "--run"; }, ""},
    // Accepted with a warning: taken, but without effect in this run.
    {"--count without the pile", {"--count", "8"},
     [](CommandLine& c) { c.count = 8; c.countGiven = true; }, "option --count is for --app pile; ignored"},
    {"--keys after the last frame", {"--headless", "--frames", "10", "--keys", "99:c"},
     [](CommandLine& c) {
         // An accepted line can still warn: the key stays in keys, and the warning only reports
         // that pass 99 cannot happen in 10 frames.
         c.headless = true; c.fixedDt = true; c.dt = 1.0f / 60.0f; c.frames = 10;
         c.keys = {{99, K::Character, 'c'}};
     }, "--keys: pass 99 comes after the last of 10 frames"},
    {"--keys after the headless default's last frame", {"--headless", "--keys", "601:c"},
     [](CommandLine& c) {
         // frames keeps its default here, so the 600 in the warning is the length of a default
         // headless run, not a value this row gives.
         c.headless = true; c.fixedDt = true; c.dt = 1.0f / 60.0f; c.keys = {{601, K::Character, 'c'}};
     }, "pass 601 comes after the last of 600 frames"},
    {"--keys on the last frame", {"--headless", "--frames", "10", "--keys", "10:c"},
     [](CommandLine& c) {
         // Pass 10 of 10 frames draws no warning, so the last frame itself is a valid pass.
         c.headless = true; c.fixedDt = true; c.dt = 1.0f / 60.0f; c.frames = 10;
         c.keys = {{10, K::Character, 'c'}};
     }, ""},
    {"--keys of a windowed run without --frames", {"--keys", "99:c"},
     [](CommandLine& c) { c.keys = {{99, K::Character, 'c'}}; }, ""},

    // Refused, with the part of the one line that matters.
    {"unknown option", {"--headless", "--bogus"}, nullptr, "unknown option '--bogus'"},
    {"a word that is no option", {"demo"}, nullptr, "unknown option 'demo'"},
    {"--help does not hide a fault", {"--help", "--bogus"}, nullptr, "unknown option '--bogus'"},
    {"a flag given a value", {"--run=3"}, nullptr, "--run"},
    {"--app without a value", {"--app"}, nullptr, "option --app needs a value"},
    {"unknown application", {"--app", "game"}, nullptr,
     "bad value 'game' for --app (demo, viewer, stress or pile)"},
    {"--count not a multiple of 4", {"--count", "6"}, nullptr,
     "bad value '6' for --count (a multiple of 4 from 4 to 256)"},
    {"--count 0", {"--count", "0"}, nullptr, "bad value '0' for --count"},
    {"--count above 256", {"--count", "260"}, nullptr, "bad value '260' for --count"},
    {"--frames in words", {"--frames", "ten"}, nullptr,
     "bad value 'ten' for --frames (a whole number of frames, 0 or more)"},
    {"--frames negative", {"--frames", "-1"}, nullptr, "bad value '-1' for --frames"},
    {"--frames with a tail", {"--frames", "12x"}, nullptr, "bad value '12x' for --frames"},
    {"--frames empty", {"--frames", ""}, nullptr, "bad value '' for --frames"},
    {"--frames without a value", {"--frames"}, nullptr, "option --frames needs a value"},
    {"--dt zero", {"--dt", "0"}, nullptr,
     "bad value '0' for --dt (positive seconds such as 0.016 or 1/60)"},
    {"--dt negative fraction", {"--dt", "-1/60"}, nullptr, "bad value '-1/60' for --dt"},
    {"--dt over zero", {"--dt", "1/0"}, nullptr, "bad value '1/0' for --dt"},
    {"--dt not a number", {"--dt", "nan"}, nullptr, "bad value 'nan' for --dt"},
    {"--dt beyond a float", {"--dt", "1e40"}, nullptr, "bad value '1e40' for --dt"},
    {"--dt in words", {"--dt", "fast"}, nullptr, "bad value 'fast' for --dt"},
    {"--dt in hexadecimal", {"--dt", "0x10"}, nullptr, "bad value '0x10' for --dt"},
    {"--dt after a space", {"--dt", " 1/60"}, nullptr, "bad value ' 1/60' for --dt"},
    {"--seed negative", {"--seed", "-3"}, nullptr,
     "bad value '-3' for --seed (a whole number from 0 to 4294967295)"},
    {"--seed beyond 32 bits", {"--seed", "4294967296"}, nullptr, "bad value '4294967296' for --seed"},
    {"--state without a value", {"--state"}, nullptr, "option --state needs a value"},
    {"--state empty", {"--state", ""}, nullptr, "bad value '' for --state (a file name or -)"},
    {"--screenshot headless", {"--headless", "--screenshot", "x.png"}, nullptr,
     "option --screenshot needs a window and cannot be used with --headless"},
    {"--screenshot not a .png", {"--screenshot", "shot.jpg"}, nullptr,
     "bad value 'shot.jpg' for --screenshot (a .png file name"},
    {"--screenshot without an extension", {"--screenshot", "shot"}, nullptr,
     "bad value 'shot' for --screenshot"},
    {"--model without a value", {"--app", "viewer", "--model"}, nullptr, "option --model needs a value"},
    {"--model empty", {"--app", "stress", "--model", ""}, nullptr, "option --model needs a value"},
    {"--model in the demo", {"--model", "a.3ds"}, nullptr,
     "option --model needs --app viewer or --app stress"},
    {"--model in the pile", {"--app", "pile", "--model", "a.3ds"}, nullptr,
     "option --model needs --app viewer or --app stress"},
    {"unknown solver", {"--solver", "bogus"}, nullptr, "bad value 'bogus' for --solver (cold or warm)"},
    {"--solver without a value", {"--solver"}, nullptr, "option --solver needs a value"},
    {"--passes 0", {"--passes", "0"}, nullptr,
     "bad value '0' for --passes (a whole number of passes, 1 or more)"},
    {"--passes negative", {"--passes", "-2"}, nullptr, "bad value '-2' for --passes"},
    {"--passes with a tail", {"--passes", "4x"}, nullptr, "bad value '4x' for --passes"},
    {"--keys pass 0", {"--keys", "0:c"}, nullptr, "bad value '0:c' for --keys: pass 0: passes count from 1"},
    {"--keys without a pass", {"--keys", "c"}, nullptr,
     "bad value 'c' for --keys: expected PASS:KEY[,PASS:KEY...]"},
    {"--keys pass in words", {"--keys", "x:c"}, nullptr, "'x' is not a pass number"},
    {"--keys pass negative", {"--keys", "-1:c"}, nullptr, "'-1' is not a pass number"},
    {"--keys ending in a comma", {"--keys", "1:c,"}, nullptr, "expected PASS:KEY"},
    {"--keys with two commas", {"--keys", "1:c,,2:d"}, nullptr, "',2' is not a pass number"},
    {"--keys without a key", {"--keys", "3:"}, nullptr, "a key is missing after ':'"},
    {"--keys unknown name", {"--keys", "3:enter"}, nullptr,
     "unknown key 'enter' (one printable character, space, f1 or esc)"},
    {"--keys control character", {"--keys", "3:\t"}, nullptr, "unknown key"},
    {"--keys empty", {"--keys", ""}, nullptr, "bad value '' for --keys"},
    {"--keys without a value", {"--keys"}, nullptr, "option --keys needs a value"},
    {"--trace empty", {"--trace", ""}, nullptr, "bad value '' for --trace (a file name)"},
    {"--trace without a value", {"--trace"}, nullptr, "option --trace needs a value"},
    {"--scene empty", {"--scene", ""}, nullptr, "bad value '' for --scene (a .json scene file)"},
    {"--scene with another application", {"--app", "pile", "--scene", "scenes/pendulum.json"}, nullptr,
     "option --scene runs in the demo's shell and cannot be used with --app pile"},
};
// clang-format on

bool parse(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    // argv[0] is the program name, so parseCommandLine sees the same shape as main's arguments.
    // The pointers borrow the strings of args, which outlive the call.
    std::vector<const char*> argv = {"arx-demo"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

/// Every field the parse fills, the warnings aside.
void expectSameFields(const CommandLine& got, const CommandLine& want) {
    // Compares the fields one by one, plus the derived appName() and frameLimit(), so a row that
    // sets app or frames also checks what they yield. Warnings are left to the caller, which
    // checks them against says.
    EXPECT_EQ(got.app, want.app);
    EXPECT_STREQ(got.appName(), want.appName());
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.countGiven, want.countGiven);
    EXPECT_EQ(got.headless, want.headless);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.frameLimit(), want.frameLimit());
    EXPECT_EQ(got.fixedDt, want.fixedDt);
    EXPECT_EQ(got.dtGiven, want.dtGiven);
    // FLOAT_EQ allows a few units in the last place, so a step parsed from text such as 2/90 or
    // 0.016 need not be bit-equal to the literal the row computes.
    EXPECT_FLOAT_EQ(got.dt, want.dt);
    EXPECT_EQ(got.run, want.run);
    EXPECT_EQ(got.screenshot, want.screenshot);
    EXPECT_EQ(got.statePath, want.statePath);
    EXPECT_EQ(got.seed, want.seed);
    EXPECT_EQ(got.quiet, want.quiet);
    EXPECT_EQ(got.keys, want.keys);
    EXPECT_EQ(got.tracePath, want.tracePath);
    EXPECT_EQ(got.help, want.help);
    EXPECT_EQ(got.models, want.models);
    EXPECT_EQ(got.solver, want.solver);
    EXPECT_EQ(got.solverGiven, want.solverGiven);
    EXPECT_EQ(got.passes, want.passes);
    EXPECT_EQ(got.scene, want.scene);
}

// Quotes each argument so that empty and space-led values show in a failure trace: the arguments
// --frames and an empty string print as '--frames' ''.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) {
        // The separator test looks at the text built so far, which is non-empty after any first
        // argument, even an empty one, since that still adds two quotes.
        text += (text.empty() ? "" : " ") + ("'" + a + "'");
    }
    return text;
}

}  // namespace

TEST(CliOptions, EachCommandLineIsReadOrRefusedInOneLine) {
    for (const OptionCase& c : kCases) {
        // All rows run inside one test, so each row's name and quoted line tag every failure it
        // causes.
        SCOPED_TRACE(std::string(c.name) + ": " + joined(c.args));
        CommandLine got;
        std::string error;
        const bool accepted = parse(c.args, got, error);
        // ASSERT returns from the whole test, so a row whose acceptance disagrees with the table
        // stops the rows after it; the parser's error is printed to show why.
        ASSERT_EQ(accepted, c.fields != nullptr) << error;
        if (!accepted) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            // A refusal must be a single line with no newline; the binary adds its own prefix and
            // the help hint around it, which the next test checks.
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
            continue;
        }
        CommandLine want;
        // The expected value starts from the same default as got, so a row states only the fields
        // its options change.
        c.fields(want);
        expectSameFields(got, want);
        // An empty says means no warning at all. front() in the message is evaluated only when the
        // expectation fails, which is when warnings is non-empty.
        if (c.says[0] == '\0') {
            EXPECT_TRUE(got.warnings.empty()) << got.warnings.front();
        } else {
            // Each warning row expects exactly one warning; the ASSERT keeps the next line from
            // reading warnings[0] of an empty list, though it also ends the test.
            ASSERT_EQ(got.warnings.size(), 1u);
            EXPECT_NE(got.warnings[0].find(c.says), std::string::npos) << got.warnings[0];
        }
    }
}

// What a user sees: a refusal is the parser's line after the program's name, then where to
// look, and exit 2 with nothing on standard output; an accepted line prints its warnings (here
// run with --help, which stops before anything else).
TEST(CliOptions, TheProgramSaysWhatTheParserSays) {
    for (const OptionCase& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + ": " + joined(c.args));
        CommandLine parsed;
        std::string error;
        std::vector<std::string> args = c.args;
        // Parses in-process first, to learn which outcome the binary must show and which warnings
        // to expect.
        if (parse(args, parsed, error)) {
            // Adding --help makes the binary print usage and exit 0 before running anything, so
            // accepted rows cost no simulation, while their warnings are still written.
            args.push_back("--help");
            DemoRun run = runDemo(args);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // rfind at position 0 checks only that standard output starts with the usage line.
            EXPECT_EQ(run.out.rfind("Usage: arx-demo", 0), 0u) << run.out;
            std::string warnings;
            for (const std::string& w : parsed.warnings) {
                warnings += "arx-demo: " + w + "\n";
            }
            // Standard error must equal the warnings exactly, each prefixed with arx-demo: and
            // ended by a newline, so an empty list means nothing at all on standard error.
            EXPECT_EQ(run.err, warnings);
        } else {
            DemoRun run = runDemo(args);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.out.empty()) << run.out;
            // This is an exact match: the prefix, the parser's own error text unchanged, then the
            // hint line, and nothing else.
            EXPECT_EQ(run.err, "arx-demo: " + error + "\n" + kTryHelp);
        }
    }
}

// --help names every option once, under the heading it belongs to, after the usage line.
TEST(CliOptions, HelpListsEveryOptionUnderItsHeading) {
    // A heading with the options that must appear in its section.
    struct Heading {
        const char* title;
        std::vector<const char*> options;
    };
    const Heading headings[] = {
        {"Applications", {"--app", "--count", "--seed", "--help"}},
        {"Headless runs and outputs",
         {"--headless", "--frames", "--dt", "--run", "--screenshot", "--state", "--trace", "--quiet",
          "--keys"}},
        {"Solver", {"--solver", "--passes"}},
        {"Models and scenes", {"--model", "--scene"}},
    };
    const std::string help = usageText();
    // Help must start with the usage line; rfind at position 0 tests only the start.
    EXPECT_EQ(help.rfind("Usage: arx-demo [OPTIONS]\n", 0), 0u) << help;
    for (const Heading& h : headings) {
        SCOPED_TRACE(h.title);
        // Matching the title between a newline and a colon-newline finds only the heading line,
        // not the same words inside an option's description.
        const size_t start = help.find("\n" + std::string(h.title) + ":\n");
        ASSERT_NE(start, std::string::npos) << help;
        // A section runs to the next blank line. For the last section find gives npos, and substr
        // clamps that length to the end of the text.
        const std::string section = help.substr(start, help.find("\n\n", start + 1) - start);
        for (const char* option : h.options) {
            // The newline, two-space indent and trailing space pin the option at the start of its
            // own line, so one option's name cannot match as the start of a longer one.
            const std::string line = "\n  " + std::string(option) + " ";
            EXPECT_NE(section.find(line), std::string::npos) << option << " in\n" << section;
            // The first and last occurrences coincide only when the line appears once in the whole
            // help, not merely once in this section.
            EXPECT_EQ(help.find(line), help.rfind(line)) << option << " listed once";
        }
    }
}
