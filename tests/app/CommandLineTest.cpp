/*
 * Checks parseCommandLine and parseSeconds through a helper that builds an argv: the defaults, the
 * values each option takes, one-line errors that name the offending option or value, warnings for
 * options taken without effect, and the PASS:KEY scripts of --keys.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/CommandLine.h"

namespace {

// Takes the list by value, so the program name can go in front without touching the caller's list;
// it fills argv[0] as in a real run.
bool parse(std::vector<const char*> args, CommandLine& out, std::string& error) {
    args.insert(args.begin(), "arx-demo");
    return parseCommandLine(static_cast<int>(args.size()), args.data(), out, error);
}

}  // namespace

TEST(CommandLine, NoArgumentsIsTheWindowedDemo) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(parse({}, c, error));
    EXPECT_EQ(c.app, AppKind::Demo);
    EXPECT_FALSE(c.headless);
    EXPECT_FALSE(c.fixedDt);
    EXPECT_FALSE(c.run);
    // -1 marks a run with no last frame, yet --frames itself refuses -1.
    EXPECT_EQ(c.frameLimit(), -1);
    EXPECT_EQ(c.seed, 1u);
    EXPECT_EQ(c.count, 128);
    EXPECT_TRUE(c.screenshot.empty());
    EXPECT_TRUE(c.statePath.empty());
}

// Only --headless is given, so the 600-frame limit and the fixed 1/60 s step both follow from it;
// --frames and --dt override them, as the next test shows.
TEST(CommandLine, HeadlessDefaultsToSixHundredFramesOfOneSixtieth) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(parse({"--headless"}, c, error));
    EXPECT_EQ(c.frameLimit(), 600);
    EXPECT_TRUE(c.fixedDt);
    EXPECT_FLOAT_EQ(c.dt, 1.0f / 60.0f);
}

TEST(CommandLine, ValidOptionsAreRead) {
    CommandLine c;
    std::string error;
    // --frames 0 is a valid limit, --dt takes a fraction, --state keeps "-" as given, and --seed
    // takes 4294967295, the largest 32-bit value; one more is refused in the error cases.
    ASSERT_TRUE(parse({"--app", "pile", "--count", "256", "--headless", "--frames", "0", "--dt", "1/120",
                       "--run", "--state", "-", "--seed", "4294967295", "--help"},
                      c, error))
        << error;
    EXPECT_EQ(c.app, AppKind::Pile);
    EXPECT_STREQ(c.appName(), "pile");
    EXPECT_EQ(c.count, 256);
    EXPECT_EQ(c.frameLimit(), 0);
    EXPECT_FLOAT_EQ(c.dt, 1.0f / 120.0f);
    EXPECT_TRUE(c.run);
    EXPECT_EQ(c.statePath, "-");
    EXPECT_EQ(c.seed, 4294967295u);
    EXPECT_TRUE(c.help);

    CommandLine w;
    // --dt without --headless still turns on the fixed step.
    ASSERT_TRUE(parse({"--app", "stress", "--screenshot", "x.png", "--dt", "0.02"}, w, error)) << error;
    EXPECT_EQ(w.app, AppKind::Stress);
    EXPECT_EQ(w.screenshot, "x.png");
    EXPECT_TRUE(w.fixedDt);
    EXPECT_FLOAT_EQ(w.dt, 0.02f);

    // c never named --solver or --passes, so Cold and 0 are the defaults.
    EXPECT_EQ(c.solver, SolverMode::Cold);
    EXPECT_EQ(c.passes, 0) << "each mode's own default";
    CommandLine s;
    ASSERT_TRUE(parse({"--solver", "warm", "--passes", "1"}, s, error)) << error;
    EXPECT_EQ(s.solver, SolverMode::Warm);
    EXPECT_EQ(s.passes, 1);

    CommandLine m;
    // The first --model comes while the app is still the demo, which refuses models, so the app
    // check runs once all options are read; repeats are kept in order, and a path with a space
    // stays whole.
    ASSERT_TRUE(parse({"--model", "a.3ds", "--app", "viewer", "--model", "/tmp/b c.3ds"}, m, error)) << error;
    EXPECT_EQ(m.models, (std::vector<std::string>{"a.3ds", "/tmp/b c.3ds"}));
}

// Malformed words such as game, 12x, fast or bogus are named themselves, and well-formed values
// out of range are named by their option. --count refuses 6, 0 and 260 while 8, 128 and 256 pass;
// --dt refuses zero, negatives, a zero divisor, nan, 1e40, hex and a leading space.
TEST(CommandLine, ErrorsNameTheOffendingOption) {
    struct ErrorCase {
        std::vector<const char*> args;
        const char* mentions;
    };
    const ErrorCase cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"demo"}, "demo"},
        {{"--app"}, "--app"},
        {{"--app", "game"}, "game"},
        {{"--count", "6"}, "--count"},
        {{"--count", "0"}, "--count"},
        {{"--count", "260"}, "--count"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "12x"}, "12x"},
        {{"--frames", ""}, "--frames"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "-1/60"}, "--dt"},
        {{"--dt", "1/0"}, "--dt"},
        {{"--dt", "nan"}, "--dt"},
        {{"--dt", "1e40"}, "--dt"},
        {{"--dt", "fast"}, "fast"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--state"}, "--state"},
        {{"--headless", "--screenshot", "x.png"}, "--screenshot"},
        {{"--app", "viewer", "--model"}, "--model"},
        {{"--app", "stress", "--model", ""}, "--model"},
        {{"--model", "a.3ds"}, "--model"},
        {{"--app", "pile", "--model", "a.3ds"}, "--model"},
        {{"--solver", "bogus"}, "bogus"},
        {{"--solver"}, "--solver"},
        {{"--passes", "0"}, "--passes"},
        {{"--passes", "-2"}, "--passes"},
        {{"--passes", "4x"}, "4x"},
        {{"--dt", "0x10"}, "0x10"},
        {{"--dt", " 1/60"}, "--dt"},
        {{"--screenshot", "shot.jpg"}, "shot.jpg"},
        {{"--screenshot", "shot"}, "--screenshot"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.mentions);
        CommandLine out;
        std::string error;
        EXPECT_FALSE(parse(c.args, out, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

// Options taken but without effect in the run are named, one line each; the run goes on.
TEST(CommandLine, OptionsWithoutEffectAreWarnedOf) {
    struct WarningCase {
        std::vector<const char*> args;
        const char* mentions;  // nullptr: no warning
    };
    // --count warns in the demo but not in the pile, so it acts only there. Pass 99 of a 10-frame
    // run is warned of but pass 10 is not, so the last frame counts. SHOT.PNG passes silently, so
    // the .png check ignores case.
    const WarningCase cases[] = {
        {{"--count", "8"}, "--count"},
        {{"--app", "pile", "--count", "8"}, nullptr},
        {{"--headless", "--frames", "10", "--keys", "99:c"}, "99"},
        {{"--headless", "--frames", "10", "--keys", "10:c"}, nullptr},
        {{"--keys", "99:c"}, nullptr},  // windowed without --frames: the run has no last frame
        {{"--screenshot", "SHOT.PNG"}, nullptr},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.args.back());
        CommandLine out;
        std::string error;
        ASSERT_TRUE(parse(c.args, out, error)) << error;
        if (c.mentions == nullptr) {
            EXPECT_TRUE(out.warnings.empty());
        } else {
            ASSERT_EQ(out.warnings.size(), 1u);
            EXPECT_NE(out.warnings[0].find(c.mentions), std::string::npos) << out.warnings[0];
        }
    }
}

TEST(CommandLine, SecondsAcceptFractionsAndDecimals) {
    struct SecondsCase {
        const char* text;
        float expected;
    };
    const SecondsCase cases[] = {
        {"1/60", 1.0f / 60.0f}, {"0.016", 0.016f}, {"1", 1.0f}, {"2/90", 2.0f / 90.0f}, {"1e-3", 0.001f}};
    for (const SecondsCase& c : cases) {
        SCOPED_TRACE(c.text);
        float s = 0.0f;
        ASSERT_TRUE(parseSeconds(c.text, s));
        EXPECT_FLOAT_EQ(s, c.expected);
    }
}

// After each colon the next character is the key even when it is ',' or ':', so "5:,,6::" yields
// ',' then ':'. Passes start at 1, and repeated --keys append unsorted. A trailing comma leaves a
// malformed item, and a doubled one puts ',2' where a pass belongs.
TEST(CommandLine, KeysTraceAndQuietAreRead) {
    using K = ScriptedKey;
    struct KeysCase {
        std::vector<const char*> args;
        std::vector<ScriptedKey> keys;  // expected when error is null
        const char* error;              // text the one-line error names; null when valid
    };
    const KeysCase cases[] = {
        {{"--keys", "1200:c"}, {{1200, K::Character, 'c'}}, nullptr},
        {{"--keys", "1:space,2:F1,2:esc,3:S"},
         {{1, K::Character, ' '}, {2, K::F1, 0}, {2, K::Escape, 0}, {3, K::Character, 'S'}},
         nullptr},
        {{"--keys", "5:,,6::,7:`"},
         {{5, K::Character, ','}, {6, K::Character, ':'}, {7, K::Character, '`'}},
         nullptr},
        {{"--keys", "2:1", "--keys", "1:b"}, {{2, K::Character, '1'}, {1, K::Character, 'b'}}, nullptr},
        {{"--keys", "0:c"}, {}, "pass 0"},
        {{"--keys", "c"}, {}, "PASS:KEY"},
        {{"--keys", "x:c"}, {}, "'x' is not a pass"},
        {{"--keys", "-1:c"}, {}, "'-1' is not a pass"},
        {{"--keys", "1:c,"}, {}, "PASS:KEY"},
        {{"--keys", "1:c,,2:d"}, {}, "',2' is not a pass"},
        {{"--keys", "3:"}, {}, "key is missing"},
        {{"--keys", "3:enter"}, {}, "unknown key 'enter'"},
        {{"--keys", "3:\t"}, {}, "unknown key"},
        {{"--keys", ""}, {}, "--keys"},
        {{"--keys"}, {}, "--keys"},
        {{"--trace", ""}, {}, "--trace"},
        {{"--trace"}, {}, "--trace"},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        CommandLine out;
        std::string error;
        const bool ok = parse(c.args, out, error);
        if (c.error == nullptr) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(out.keys, c.keys);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.args[0]), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }

    // Without --keys the script stays empty.
    CommandLine c;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--quiet", "--trace", "run.csv"}, c, error)) << error;
    EXPECT_TRUE(c.quiet);
    EXPECT_EQ(c.tracePath, "run.csv");
    EXPECT_TRUE(c.keys.empty());
}
