// The real arx-demo binary: exit codes, the state document on standard output, signals, and
// one windowed run under the X server of the test environment.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoProcess.h"

namespace {

/// The value of "key": in a state document (up to the next ',' or '}').
std::string field(const std::string& doc, const std::string& key) {
    size_t at = doc.find("\"" + key + "\":");
    if (at == std::string::npos) {
        return {};
    }
    at += key.size() + 3;
    return doc.substr(at, doc.find_first_of(",}", at) - at);
}

/// The RGB pixels of a PNG, rows from the top; false when it is not an 8-bit RGB PNG.
bool readRgbPng(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgb) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    bool rgbFile = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgbFile;
}

}  // namespace

// The command line's own refusals and --help are rows of CliOptionsTest; this is the one usage
// fault found after the parse.
TEST(Cli, MissingAssetsExitsFour) {
    std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("arx-cli-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    DemoRun noAssets = runDemo({"--headless"}, {empty.string(), false, false});
    std::filesystem::remove_all(empty);
    EXPECT_EQ(noAssets.exitCode, 4);
    EXPECT_EQ(std::count(noAssets.err.begin(), noAssets.err.end(), '\n'), 1) << noAssets.err;
    EXPECT_NE(noAssets.err.find("assets"), std::string::npos);
}

// A scene file runs with every option; one that cannot be used costs one line naming the
// file, the place and the fault, and exit 2 before anything runs.
TEST(Cli, SceneFileRunsOrIsRefusedInOneLine) {
    const std::vector<std::string> args = {"--headless", "--quiet", "--scene", "scenes/pendulum.json",
                                           "--frames",   "60",      "--state", "-"};
    DemoRun run = runDemo(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(isJsonText(run.out));
    EXPECT_EQ(field(run.out, "scene"), "\"scenes/pendulum.json\"");
    EXPECT_EQ(field(run.out, "frame"), "60");
    EXPECT_NE(run.out.find("\"name\":\"sphere\",\"label\":\"bob 1\""), std::string::npos) << run.out;
    EXPECT_EQ(field(runDemo(args).out, "hash"), field(run.out, "hash"));

    ScratchDirectory dir("arx-scene");
    const std::filesystem::path bad = dir.path() / "bad.json";
    std::FILE* f = std::fopen(bad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("{\"bodies\": [\n  {\"name\": \"a\", \"shape\": {\"type\": \"box\"}, \"mass\": -1}]}\n", f);
    std::fclose(f);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string firstWords;
    };
    const Case cases[] = {
        {"a bad value", {"--scene", bad.string()}, bad.string() + ":2:"},
        {"no such file",
         {"--scene", (dir.path() / "none.json").string()},
         (dir.path() / "none.json").string() + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> a = {"--headless"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        DemoRun refused = runDemo(a);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.out.empty());
        EXPECT_EQ(refused.err.rfind(c.firstWords, 0), 0u) << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    }
}

TEST(Cli, NoDisplayWithoutHeadlessExitsThree) {
    DemoRun noDisplay = runDemo({"--frames", "1"}, {"", true, false});
    EXPECT_EQ(noDisplay.exitCode, 3);
    EXPECT_EQ(std::count(noDisplay.err.begin(), noDisplay.err.end(), '\n'), 1) << noDisplay.err;
    EXPECT_NE(noDisplay.err.find("--headless"), std::string::npos);
}

TEST(Cli, StateOnStandardOutputIsTheDocumentAlone) {
    // Headless runs from the first frame: --run changes nothing there.
    DemoRun first = runDemo({"--headless", "--frames", "30", "--state", "-"});
    DemoRun second = runDemo({"--headless", "--run", "--frames", "30", "--state", "-"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Standard output parses as JSON as a whole; the build's console lines went to standard error.
    EXPECT_TRUE(isJsonText(first.out)) << first.out.substr(0, 200);
    EXPECT_EQ(first.out.find("{\"app\":\"demo\""), 0u);
    EXPECT_GT(linesContaining(first.err, "Combined face"), 0);
    EXPECT_EQ(field(first.out, "frame"), "30");
    EXPECT_EQ(field(first.out, "framesRun"), "30");
    EXPECT_EQ(field(first.out, "paused"), "false");
    std::string hash = field(first.out, "hash");
    EXPECT_EQ(hash.size(), 18u);  // 16 hex digits in quotes
    EXPECT_EQ(hash, field(second.out, "hash"));
}

TEST(Cli, QuietLeavesOutTheShapeBuildLines) {
    DemoRun plain = runDemo({"--headless", "--frames", "1"});
    DemoRun quiet = runDemo({"--headless", "--frames", "1", "--quiet"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    // Some 31,000 lines of clean-up reports and shape dumps, against none.
    const int plainLines = linesContaining(plain.out + plain.err, "");
    const int quietLines = linesContaining(quiet.out + quiet.err, "");
    EXPECT_GT(plainLines, 10000);
    EXPECT_LE(quietLines, 5) << quiet.out << quiet.err;
    EXPECT_EQ(field(runDemo({"--headless", "--frames", "30", "--quiet", "--state", "-"}).out, "hash"),
              field(runDemo({"--headless", "--frames", "30", "--state", "-"}).out, "hash"))
        << "the console does not change the simulation";
}

TEST(Cli, ScriptedKeysActLikeTypedOnes) {
    const char* display = std::getenv("DISPLAY");
    const bool windowed = display != nullptr && display[0] != '\0';
    struct KeyCase {
        const char* keys;
        bool window;        // run in a window (skipped without a display)
        const char* frame;  // the state document's figures at exit
        const char* framesRun;
        const char* paused;
        const char* says;  // a console line the keys cause; empty for none
    };
    const KeyCase cases[] = {
        {"3:esc", false, "2", "2", "false", ""},  // quits before the update of its pass
        {"5:esc", true, "4", "4", "false", ""},
        {"3:space", false, "2", "10", "true", ""},  // pauses: the frame counter stops
        {"3:space,5:SPACE", false, "8", "10", "false", ""},
        {"8:c", false, "3", "10", "false", ""},           // reset: the frame counter starts again
        {"2:w,2:w,4:q", false, "10", "10", "false", ""},  // shape debug keys: nothing selected, nothing
        {"4:1", false, "10", "10", "false", "Octree: showing depth 1, child path 1:"},
        {"4:f1,4:1,4:`,4:B,4:V", false, "10", "10", "false", ""},  // help, octree and displays: no harm
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        if (c.window && !windowed) {
            continue;
        }
        std::vector<std::string> args = {"--frames", "10", "--quiet", "--keys", c.keys, "--state", "-"};
        args.insert(args.begin(), c.window ? "--run" : "--headless");
        DemoRun run = runDemo(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(field(run.out, "frame"), c.frame);
        EXPECT_EQ(field(run.out, "framesRun"), c.framesRun);
        EXPECT_EQ(field(run.out, "paused"), c.paused);
        if (c.says[0] != '\0') {
            EXPECT_EQ(linesContaining(run.err, c.says), 1) << run.err;
        }
    }
}

// The solver's options and key O reach the world and the state document; spelled out, the
// defaults change nothing.
TEST(Cli, SolverModeAndPassLimitFromOptionsOrKeyO) {
    struct SolverCase {
        const char* name;
        std::vector<std::string> args;
        const char* solver;  // the state document's "solver" (quoted)
        double mostPasses;   // the largest mean passes the limit allows
        int run;             // cases of the same run give the same hash, others another
    };
    const SolverCase cases[] = {
        {"default", {}, "\"cold\"", 10.0, 0},
        {"cold spelled out", {"--solver", "cold", "--passes", "10"}, "\"cold\"", 10.0, 0},
        {"key O twice", {"--keys", "1:o,1:O"}, "\"cold\"", 10.0, 0},
        {"warm", {"--solver", "warm"}, "\"warm\"", 4.0, 1},
        {"key O before the first update", {"--keys", "1:o"}, "\"warm\"", 4.0, 1},
        {"warm, two passes", {"--solver", "warm", "--passes", "2"}, "\"warm\"", 2.0, 2},
    };
    std::vector<std::string> hashes;
    for (const SolverCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--app",   "pile",     "--count", "16",      "--headless",
                                         "--quiet", "--frames", "90",      "--state", "-"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        DemoRun run = runDemo(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(field(run.out, "solver"), c.solver);
        const double passes = std::atof(field(run.out, "passes").c_str());
        EXPECT_GE(passes, 1.0);
        EXPECT_LE(passes, c.mostPasses);
        hashes.push_back(field(run.out, "hash"));
        for (size_t i = 0; i + 1 < hashes.size(); ++i) {
            EXPECT_EQ(hashes[i] == hashes.back(), cases[i].run == c.run) << cases[i].name;
        }
    }
}

TEST(Cli, SlowMotionScalesTheFixedStepBeforeItsLowerBound) {
    // A run slowed by keys ends in the same state, bit for bit, as a run whose step is the
    // scaled one from the start: the keys of pass 1 act before its update.
    struct SlowCase {
        std::vector<std::string> slowed;
        std::vector<std::string> plain;
    };
    const SlowCase cases[] = {
        {{"--dt", "1/60", "--keys", "1:["}, {"--dt", "1/120"}},
        // Five halvings stop at 1/16; one doubling then gives 1/8.
        {{"--dt", "1/60", "--keys", "1:[,1:[,1:[,1:[,1:[,1:]"}, {"--dt", "1/480"}},
        // The upper bound comes before the scale, the lower one after it.
        {{"--dt", "0.05", "--keys", "1:["}, {"--dt", "1/90"}},
        {{"--dt", "0.01", "--keys", "1:[,1:[,1:[,1:["}, {"--dt", "0.001"}},
        // Never faster than 1; the graphs only look.
        {{"--keys", "1:],1:G"}, {}},
        {{"--app", "pile", "--count", "16", "--keys", "1:[,1:g"},
         {"--app", "pile", "--count", "16", "--dt", "1/120"}},
    };
    for (const SlowCase& c : cases) {
        std::vector<std::string> slowed = {"--headless", "--quiet", "--frames", "40", "--state", "-"};
        std::vector<std::string> plain = slowed;
        slowed.insert(slowed.end(), c.slowed.begin(), c.slowed.end());
        plain.insert(plain.end(), c.plain.begin(), c.plain.end());
        SCOPED_TRACE(c.slowed.back());
        DemoRun a = runDemo(slowed);
        DemoRun b = runDemo(plain);
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        EXPECT_EQ(field(a.out, "hash"), field(b.out, "hash"));
    }
}

TEST(Cli, SigtermEndsTheRunLikeEsc) {
    std::string state =
        (std::filesystem::temp_directory_path() / ("arx-sig-" + std::to_string(getpid()) + ".json")).string();
    DemoRun run = runDemo({"--headless", "--run", "--frames", "1000000", "--state", state}, {"", true, true});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::FILE* f = std::fopen(state.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string doc;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        doc.append(buf, n);
    }
    std::fclose(f);
    std::remove(state.c_str());
    EXPECT_LT(std::stoi(field(doc, "framesRun")), 1000000);
}

TEST(Cli, BadAssetFilesCostOneWarningEach) {
    struct BadAsset {
        const char* file;  // file of assets/ that is broken
        bool remove;       // removed, else overwritten with text
    };
    const BadAsset cases[] = {{"cylinder.3ds", true}, {"wood.png", false}};
    for (const BadAsset& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("arx-bad-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::copy("assets", dir / "assets", std::filesystem::copy_options::recursive);
        std::filesystem::path broken = dir / "assets" / c.file;
        if (c.remove) {
            std::filesystem::remove(broken);
        } else {
            std::FILE* f = std::fopen(broken.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("not an image\n", f);
            std::fclose(f);
        }
        DemoRun run =
            runDemo({"--headless", "--quiet", "--frames", "10", "--state", "-"}, {dir.string(), true, false});
        std::filesystem::remove_all(dir);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("\"framesRun\":10"), std::string::npos);
    }
}

TEST(Cli, WindowedRunSavesAScreenshot) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        GTEST_SKIP() << "no X display (the test script runs these tests under Xvfb)";
    }
    std::string shot =
        (std::filesystem::temp_directory_path() / ("arx-shot-" + std::to_string(getpid()) + ".png")).string();
    DemoRun run = runDemo({"--run", "--frames", "120", "--screenshot", shot});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    bool ok = readRgbPng(shot, width, height, rgb);
    std::remove(shot.c_str());
    ASSERT_TRUE(ok) << "an 8-bit RGB PNG";
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    auto pixel = [&](int x, int y) {
        return &rgb[(static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 3];
    };
    // Sky: the clear colour (0.7, 0.7, 1.0) near the top right corner, below the figures panel and
    // above the terrain's bank.
    const unsigned char* sky = pixel(1000, 60);
    EXPECT_NEAR(sky[0], 178, 3);
    EXPECT_NEAR(sky[1], 178, 3);
    EXPECT_NEAR(sky[2], 255, 3);
    // Status panel: dark blue-grey behind the status text, right of the text.
    const unsigned char* panel = pixel(850, 768 - 27);
    EXPECT_LT(panel[0], 40);
    EXPECT_LT(panel[1], 40);
    EXPECT_LT(panel[2], 50);
    // Terrain: a good part of the lower half is green.
    int green = 0;
    for (int y = 384; y < 700; y += 4) {
        for (int x = 0; x < 1024; x += 4) {
            const unsigned char* p = pixel(x, y);
            green += (p[1] > p[0] + 10 && p[1] > p[2] + 10) ? 1 : 0;
        }
    }
    EXPECT_GT(green, (316 / 4) * (1024 / 4) / 4);
}

TEST(Cli, ViewerAndStressTestOpenWithTheirShapesInView) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        GTEST_SKIP() << "no X display (the test script runs these tests under Xvfb)";
    }
    struct Case {
        const char* app;
        // Regions of the first frame that must not be all sky: the viewer's model sits in the
        // middle, the stress test's pair left and right of it.
        std::vector<std::array<int, 4>> regions;  // x0, y0, x1, y1
    };
    const Case cases[] = {
        {"viewer", {{462, 334, 562, 434}}},
        {"stress", {{100, 250, 412, 550}, {612, 250, 924, 550}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app);
        std::string shot = (std::filesystem::temp_directory_path() /
                            ("arx-first-" + std::to_string(getpid()) + "-" + c.app + ".png"))
                               .string();
        DemoRun run = runDemo({"--app", c.app, "--frames", "1", "--screenshot", shot});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb;
        bool ok = readRgbPng(shot, width, height, rgb);
        std::remove(shot.c_str());
        ASSERT_TRUE(ok);
        ASSERT_EQ(width, 1024);
        for (const auto& r : c.regions) {
            int shape = 0;
            int total = 0;
            for (int y = r[1]; y < r[3]; y += 2) {
                for (int x = r[0]; x < r[2]; x += 2) {
                    const size_t at = static_cast<size_t>(y) * 1024 + static_cast<size_t>(x);
                    const unsigned char* p = &rgb[at * 3];
                    // Sky: the clear colour (0.7, 0.7, 1.0).
                    bool sky =
                        std::abs(p[0] - 178) <= 3 && std::abs(p[1] - 178) <= 3 && std::abs(p[2] - 255) <= 3;
                    shape += sky ? 0 : 1;
                    ++total;
                }
            }
            EXPECT_GT(shape, total / 50) << "region " << r[0] << "," << r[1] << " is nearly all sky";
        }
        // The status line is there from the first frame: the panel right of its text is dark.
        const unsigned char* panel = &rgb[(static_cast<size_t>(768 - 27) * 1024 + 880) * 3];
        EXPECT_LT(panel[2], 50);
    }
}
