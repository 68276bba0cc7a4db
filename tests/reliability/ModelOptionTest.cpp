// The real program on the user's model files (--model): a file that cannot be used ends the
// run with exit code 2 and one line naming it; a shape that is not closed and convex is shown
// by the viewer with one warning, and refused by the stress test; the stress test runs its
// pairs of given models with every search converging or reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DemoProcess.h"
#include "geometry/ModelFiles.h"

namespace {

/// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
/// Frames of the stress test's run over two given models.
constexpr int kStressFrames = 1000;

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(ModelOption, UnusableFilesAndShapesGiveOneLineEach) {
    ScratchDirectory dir("models");
    const std::string cube = (dir.path() / "cube.3ds").string();
    const std::string l = (dir.path() / "l.3ds").string();
    const std::string noMesh = (dir.path() / "nomesh.3ds").string();
    const std::string text = (dir.path() / "notes.3ds").string();
    ASSERT_TRUE(modelfiles::write(cube, modelfiles::cube()));
    ASSERT_TRUE(modelfiles::write(l, modelfiles::lShape()));
    ASSERT_TRUE(modelfiles::writeWithoutMesh(noMesh));
    fixtures::writeBytes(text, {'h', 'e', 'l', 'l', 'o', '\n'});

    struct Case {
        const char* app;
        std::string model;
        int exitCode;
        const char* reason;  // in the one line on standard error
    };
    const Case cases[] = {
        {"viewer", (dir.path() / "none.3ds").string(), kExitUsage, "No such file or directory"},
        {"viewer", dir.path().string(), kExitUsage, "Is a directory"},
        {"stress", text, kExitUsage, "not a 3DS model file"},
        {"viewer", noMesh, kExitUsage, "no mesh"},
        {"stress", l, kExitUsage, "not a closed convex shape"},
        {"viewer", l, kExitOk, "bends inwards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " " + c.model);
        DemoRun run =
            runDemo({"--app", c.app, "--headless", "--frames", "2", "--model", cube, "--model", c.model});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.model + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

TEST(ModelOption, ViewerPrintsTheCountsOfEachStage) {
    ScratchDirectory dir("models");
    const std::string sphere = (dir.path() / "sphere.3ds").string();
    ASSERT_TRUE(modelfiles::write(sphere, modelfiles::sphere200()));
    DemoRun run = runDemo({"--app", "viewer", "--headless", "--frames", "1", "--model", sphere});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_EQ(
        linesContaining(run.out + run.err, sphere + ": welded 102 v 300 e 200 f, cleaned 102 v 210 e 110 f, "
                                                    "shrunk 102 v 210 e 110 f: closed convex"),
        1);
}

TEST(ModelOption, StressTestOnTwoModelsConvergesOrReportsEverySearch) {
    ScratchDirectory dir("models");
    const std::string sphere = (dir.path() / "sphere.3ds").string();
    const std::string tetra = (dir.path() / "tetra.3ds").string();
    const std::string state = (dir.path() / "state.json").string();
    ASSERT_TRUE(modelfiles::write(sphere, modelfiles::sphere200()));
    ASSERT_TRUE(modelfiles::write(tetra, modelfiles::tetrahedron()));
    DemoRun run =
        runDemo({"--app", "stress", "--headless", "--run", "--frames", std::to_string(kStressFrames),
                 "--model", sphere, "--model", tetra, "--state", state});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err;
    StateFigures figures = readStateFile(state);
    ASSERT_TRUE(figures.parsed);
    EXPECT_EQ(figures.framesRun, kStressFrames);
    // The run stops on the first search that does not converge, after saying so; on these
    // two convex shapes none should.
    const int reported = linesContaining(run.out + run.err, "did not converge");
    EXPECT_EQ(reported, 0) << run.out.substr(0, 2000);
    EXPECT_EQ(figures.frame, reported == 0 ? kStressFrames : figures.frame);
    EXPECT_EQ(figures.bodies.size(), 4u);
    for (const BodyState& b : figures.bodies) {
        EXPECT_TRUE(b.finite) << b.name;
    }
}
