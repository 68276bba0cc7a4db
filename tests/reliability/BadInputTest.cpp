// The bad-input matrix of the real program: each damaged asset is tried in a private copy of
// assets/ (the repository's own is never touched), and the launch errors each give their
// documented exit code and one line saying why. A damaged model or texture costs a warning
// that names the file; the run goes on, every body stays finite and the state document is
// written.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "DemoProcess.h"

namespace {

namespace fs = std::filesystem;

/// Frames of each damaged-asset run: half a second, with bodies without a shape falling.
constexpr int kFramesPerRun = 30;
/// Bodies of the demo scene: the terrain and 32 moving bodies.
constexpr size_t kDemoBodies = 33;
/// Side of the replacement PNG images (pixels).
constexpr int kImageSide = 16;
/// Seed of the random-byte model.
constexpr unsigned kRandomSeed = 20240611;
/// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNoWindow = 3;
constexpr int kExitNoAssets = 4;
constexpr int kExitOutputFailed = 5;
/// A frame limit the stopped run never reaches.
constexpr const char* kEndlessFrames = "100000000";

enum class Damage {
    Remove,       // the file is gone
    Truncate,     // only its first half is left
    RandomBytes,  // as many random bytes as it had
    Empty,        // zero bytes
    Text,         // a line of text
    Png16Bit,     // replaced by a valid 16-bit RGB PNG
    PngGrey,      // replaced by a valid 8-bit grey PNG
};

struct DamageCase {
    const char* label;
    const char* file;  // file of assets/ that is damaged
    Damage damage;
    const char* reason;  // text in the warning after the file name ("" any, libpng's own);
                         // null: no warning at all
};

std::vector<char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A valid PNG of a gradient in the given layout of the simplified libpng API.
bool writeImage(const fs::path& path, png_uint_32 format) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = kImageSide;
    image.height = kImageSide;
    image.format = format;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

void damage(const fs::path& file, Damage kind) {
    std::vector<char> bytes = readBytes(file);
    switch (kind) {
        case Damage::Remove:
            fs::remove(file);
            return;
        case Damage::Truncate:
            bytes.resize(bytes.size() / 2);
            break;
        case Damage::RandomBytes: {
            std::mt19937 random(kRandomSeed);
            for (char& b : bytes) {
                b = static_cast<char>(random());
            }
            break;
        }
        case Damage::Empty:
            bytes.clear();
            break;
        case Damage::Text: {
            const std::string text = "this is not an image\n";
            bytes.assign(text.begin(), text.end());
            break;
        }
        case Damage::Png16Bit:
            ASSERT_TRUE(writeImage(file, PNG_FORMAT_LINEAR_RGB));
            return;
        case Damage::PngGrey:
            ASSERT_TRUE(writeImage(file, PNG_FORMAT_GRAY));
            return;
    }
    writeBytes(file, bytes);
}

TEST(BadInput, EachDamagedAssetCostsAWarningAndTheRunGoesOn) {
    const DamageCase cases[] = {
        {"missing model", "sphere.3ds", Damage::Remove, "No such file or directory"},
        {"truncated model", "terrain.3ds", Damage::Truncate, "runs past the end"},
        {"model of random bytes", "box.3ds", Damage::RandomBytes, "not a 3DS model file"},
        {"zero-byte model", "car.3ds", Damage::Empty, "not a 3DS model file"},
        {"truncated texture", "wood.png", Damage::Truncate, ""},
        {"texture that is not a PNG", "checker.png", Damage::Text, "not a PNG image"},
        {"16-bit texture", "wood.png", Damage::Png16Bit, nullptr},
        {"grey texture", "checker.png", Damage::PngGrey, nullptr},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDirectory dir("bad-input");
        ASSERT_FALSE(dir.path().empty());
        fs::copy("assets", dir.path() / "assets", fs::copy_options::recursive);
        damage(dir.path() / "assets" / c.file, c.damage);
        const fs::path state = dir.path() / "state.json";

        DemoRun run = runDemo(
            {"--headless", "--run", "--frames", std::to_string(kFramesPerRun), "--state", state.string()},
            {dir.path(), true, false});
        EXPECT_EQ(run.exitCode, kExitOk) << run.err;
        const std::string named = std::string("assets/") + c.file + ": ";
        if (c.reason == nullptr) {
            EXPECT_EQ(run.err, "") << "the image is decoded without a complaint";
        } else {
            // Every line of standard error is the warning about this file, with its reason.
            const int allLines = linesContaining(run.err, "");
            EXPECT_GE(allLines, 1);
            EXPECT_EQ(linesContaining(run.err, named), allLines) << run.err;
            EXPECT_EQ(linesContaining(run.err, c.reason), allLines) << run.err;
        }
        StateFigures figures = readStateFile(state);
        ASSERT_TRUE(figures.parsed) << "the state document is written";
        EXPECT_EQ(figures.framesRun, kFramesPerRun);
        EXPECT_EQ(figures.bodies.size(), kDemoBodies) << "a body whose model failed stays in the scene";
        for (const BodyState& b : figures.bodies) {
            EXPECT_TRUE(b.finite) << b.name;
        }
    }
}

TEST(BadInput, LaunchErrorsGiveTheirExitCodeAndOneLine) {
    ScratchDirectory empty("no-assets");
    ASSERT_FALSE(empty.path().empty());
    const std::string missingFolder = (empty.path() / "no-such" / "t.csv").string();
    const std::string traceOfRefused = (empty.path() / "refused.csv").string();
    struct LaunchCase {
        const char* label;
        std::vector<std::string> arguments;
        DemoLaunch launch;
        int exitCode;
        const char* says;  // text of the first line of standard error
    };
    const LaunchCase cases[] = {
        {"no assets folder", {"--headless"}, {empty.path(), true, false}, kExitNoAssets, "assets"},
        {"no display", {"--run", "--frames", "1"}, {"", true, false}, kExitNoWindow, "--headless"},
        {"unknown option",
         {"--headless", "--no-such-option"},
         {"", true, false},
         kExitUsage,
         "--no-such-option"},
        {"unknown key", {"--headless", "--keys", "3:enter"}, {"", true, false}, kExitUsage, "--keys"},
        {"trace in a missing folder",
         {"--headless", "--frames", "1", "--trace", missingFolder},
         {"", true, false},
         kExitOutputFailed,
         "no-such/t.csv: No such file"},
        {"trace on a full device",
         {"--headless", "--frames", "1", "--trace", "/dev/full"},
         {"", true, false},
         kExitOutputFailed,
         "/dev/full: No space left"},
        {"state on a full device",
         {"--headless", "--frames", "1", "--quiet", "--state", "/dev/full"},
         {"", true, false},
         kExitOutputFailed,
         "/dev/full: No space left"},
        // Refused before the first frame: the endless run would otherwise run on, and its trace,
        // opened after the check, is never made.
        {"state in a missing folder, endless run",
         {"--headless", "--frames", kEndlessFrames, "--state", missingFolder, "--trace", traceOfRefused},
         {"", true, true},
         kExitOutputFailed,
         "cannot write the state document to"},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.label);
        DemoRun run = runDemo(c.arguments, c.launch);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.substr(0, run.err.find('\n')).find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(traceOfRefused));
}

TEST(BadInput, SigtermDuringARunEndsItNormallyWithTheStateWritten) {
    ScratchDirectory dir("sigterm");
    ASSERT_FALSE(dir.path().empty());
    const fs::path state = dir.path() / "state.json";
    DemoRun run = runDemo({"--headless", "--run", "--frames", kEndlessFrames, "--state", state.string()},
                          {"", true, true});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    StateFigures figures = readStateFile(state);
    ASSERT_TRUE(figures.parsed);
    EXPECT_LT(figures.framesRun, std::stoi(kEndlessFrames));
    EXPECT_EQ(figures.bodies.size(), kDemoBodies);
    for (const BodyState& b : figures.bodies) {
        EXPECT_TRUE(b.finite) << b.name;
    }
}

}  // namespace
