// The viewer and the stress test on model files of the user's (--model), headless: the
// viewer steps through them and its keys reach the model in view, whatever its shape; the
// stress test pairs them; a file that cannot be used stops the scene before any window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/CollisionStressTestApp.h"
#include "app/ConvexViewerApp.h"
#include "app/ShapeView.h"
#include "core/RigidBody.h"
#include "geometry/ModelFiles.h"
#include "geometry/WorldObject.h"
#include "render/Renderer.h"

namespace {

/// A U, 3 x 2 with a 1 x 1 notch in the middle of its top side, 1 thick: two inner corner
/// edges, on the file's lines x = 1 and x = 2 at y = 1.
fixtures::TestMesh uShape() {
    return modelfiles::prism({{{0, 0}}, {{3, 0}}, {{3, 2}}, {{2, 2}}, {{2, 1}}, {{1, 1}}, {{1, 2}}, {{0, 2}}},
                             {{0, 1, 4}, {1, 2, 3}, {1, 3, 4}, {0, 4, 5}, {0, 5, 7}, {5, 6, 7}}, 0, 1);
}

/// The test's model files, written once into a scratch folder.
class ModelFolder {
  public:
    ModelFolder() {
        modelfiles::write(path("cube.3ds"), modelfiles::cube());
        modelfiles::write(path("tetra.3ds"), modelfiles::tetrahedron());
        modelfiles::write(path("l.3ds"), modelfiles::lShape());
        modelfiles::write(path("open.3ds"), modelfiles::openBox());
        modelfiles::write(path("thin.3ds"), modelfiles::cube(0.1f));
        modelfiles::write(path("reversed.3ds"), modelfiles::reversed(modelfiles::cube()));
        modelfiles::write(path("slab.3ds"), modelfiles::box(0.5f, 0.5f, 0.1f));
        modelfiles::write(path("two.3ds"), modelfiles::twoCubes());
        modelfiles::write(path("u.3ds"), uShape());
        modelfiles::writeWithoutMesh(path("nomesh.3ds"));
    }
    std::string path(const std::string& name) const { return dir.file(name); }

  private:
    fixtures::TempDir dir;
};

/// Lines of a shape dump that list vertices.
int dumpedVertices(const std::string& dump) {
    size_t from = dump.find("Vertices:");
    size_t to = dump.find("Edges:");
    if (from == std::string::npos || to == std::string::npos) {
        return -1;
    }
    int n = 0;
    for (size_t at = dump.find("\t#", from); at != std::string::npos && at < to;
         at = dump.find("\t#", at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace

TEST(ModelApps, ViewerStepsThroughTheGivenModelsAndItsKeysReachTheOneInView) {
    ModelFolder files;
    HeadlessApp<ConvexViewerApp> viewer(
        std::vector<std::string>{files.path("cube.3ds"), files.path("l.3ds")});
    ASSERT_TRUE(viewer->sceneError.empty()) << viewer->sceneError;
    ASSERT_EQ(viewer->models.size(), 2u);
    const UserModel& cube = viewer->models[0];
    const UserModel& l = viewer->models[1];
    EXPECT_TRUE(cube.check.closedConvex()) << cube.check.text;
    // The L is shown all the same, with its fault named.
    EXPECT_EQ(l.check.fault, ShapeFault::BendsInwards);
    EXPECT_TRUE(cube.object->visible);
    EXPECT_FALSE(l.object->visible);
    // Each model sits with the centre of its box at the origin, where the camera looks.
    const VECTOR centre = (l.object->model.boxMin + l.object->model.boxMax) * 0.5f;
    EXPECT_TRUE(near(l.object->body->transform.position, centre * -1.0f, 1e-6f));

    struct Step {
        int key;
        int shown;
    };
    const Step steps[] = {{'n', 1}, {'n', 0}, {'p', 1}};
    for (const Step& s : steps) {
        viewer->onChar(s.key);
        EXPECT_EQ(viewer->shown, s.shown);
        EXPECT_EQ(cube.object->visible, s.shown == 0);
        EXPECT_EQ(l.object->visible, s.shown == 1);
    }
    EXPECT_TRUE(viewer->takesCharFirst('n')) << "n is the next model here, not the normals";

    // The debug keys and the dump act on the model in view (the L), not on the last added.
    {
        QuietStdout quiet;
        viewer->onChar('w');
    }
    EXPECT_EQ(l.object->shape.debugIndex, 0);
    EXPECT_EQ(cube.object->shape.debugIndex, -1);
    testing::internal::CaptureStdout();
    viewer->onChar('d');
    EXPECT_EQ(dumpedVertices(testing::internal::GetCapturedStdout()),
              static_cast<int>(l.object->shape.vertices.size()));

    viewer->onChar('H');
    EXPECT_TRUE(viewer->showHelp);
}

// The viewer names each model's own fault, not what the shrink made of it, and a bend at the
// model's own edge: the one named lies on an inner corner line (given as loaded, with the
// file's x and y exchanged).
TEST(ModelApps, TheViewerNamesTheModelsRealFault) {
    ModelFolder files;
    using Line = std::array<float, 2>;  // x and y of a vertical line (m)
    struct VerdictCase {
        const char* file;
        const char* says;
        std::vector<Line> innerCorners;  // lines one of which the named edge lies on; none: no place
    };
    const VerdictCase cases[] = {
        {"reversed.3ds", "wound the wrong way round", {}},
        {"slab.3ds", "0.2 m across, thinner than twice the 0.15 m skin", {}},
        {"two.3ds", "2 separate pieces", {}},
        {"l.3ds", "bends inwards at 1 edge of the model: (", {{1, 1}}},
        {"u.3ds", "bends inwards at 2 edges of the model, first (", {{1, 1}, {1, 2}}},
    };
    std::vector<std::string> paths;
    for (const VerdictCase& c : cases) {
        paths.push_back(files.path(c.file));
    }
    HeadlessApp<ConvexViewerApp> viewer(paths);
    ASSERT_TRUE(viewer->sceneError.empty()) << viewer->sceneError;
    ASSERT_EQ(viewer->models.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const VerdictCase& c = cases[i];
        SCOPED_TRACE(c.file);
        const ShapeCheck& check = viewer->models[i].check;
        EXPECT_FALSE(check.closedConvex());
        const size_t says = check.text.find(c.says);
        ASSERT_NE(says, std::string::npos) << check.text;
        if (c.innerCorners.empty()) {
            continue;
        }
        float a[3];
        float b[3];
        ASSERT_EQ(std::sscanf(check.text.c_str() + says + std::strlen(c.says) - 1, "(%f,%f,%f - %f,%f,%f)",
                              &a[0], &a[1], &a[2], &b[0], &b[1], &b[2]),
                  6)
            << check.text;
        // Both end points on one inner corner line, from the bottom to the top.
        const auto onLine = [&a, &b](const Line& l) {
            constexpr float kPrinted = 0.01f;  // the text's two decimals (m)
            return std::fabs(a[0] - l[0]) < kPrinted && std::fabs(a[1] - l[1]) < kPrinted &&
                   std::fabs(b[0] - l[0]) < kPrinted && std::fabs(b[1] - l[1]) < kPrinted;
        };
        EXPECT_TRUE(std::any_of(c.innerCorners.begin(), c.innerCorners.end(), onLine)) << check.text;
        EXPECT_NEAR(std::fabs(a[2] - b[2]), 1.0f, 0.01f) << check.text;
    }
}

TEST(ModelApps, AModelThatCannotBeUsedStopsTheSceneBeforeTheDisplay) {
    ModelFolder files;
    struct Case {
        const char* file;
        bool viewer;         // the viewer, else the stress test
        const char* reason;  // in the line after the file's path; null: the model is used
    };
    const Case cases[] = {
        {"missing.3ds", true, "No such file"},
        {"nomesh.3ds", true, "no mesh"},
        {"nomesh.3ds", false, "no mesh"},
        {"l.3ds", true, nullptr},
        {"open.3ds", true, nullptr},
        {"thin.3ds", true, nullptr},
        {"l.3ds", false, "bends inwards"},
        {"open.3ds", false, "open"},
        {"thin.3ds", false, "thinner than twice the 0.15 m skin"},
        {"two.3ds", false, "2 separate pieces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.viewer ? " in the viewer" : " in the stress test"));
        const std::string path = files.path(c.file);
        std::unique_ptr<HeadlessApp<ConvexViewerApp>> viewer;
        std::unique_ptr<HeadlessApp<CollisionStressTestApp>> stress;
        ZQSimApp* app = nullptr;
        if (c.viewer) {
            viewer = std::make_unique<HeadlessApp<ConvexViewerApp>>(std::vector<std::string>{path});
            app = viewer->app.get();
        } else {
            stress =
                std::make_unique<HeadlessApp<CollisionStressTestApp>>(1u, std::vector<std::string>{path});
            app = stress->app.get();
        }
        if (c.reason == nullptr) {
            EXPECT_TRUE(app->sceneError.empty()) << app->sceneError;
            continue;
        }
        EXPECT_EQ(app->sceneError.rfind(path + ": ", 0), 0u) << app->sceneError;
        EXPECT_NE(app->sceneError.find(c.reason), std::string::npos) << app->sceneError;
        EXPECT_EQ(app->sceneError.find('\n'), std::string::npos);
        // Headless: no window and no renderer were built for it.
        EXPECT_EQ(app->window, nullptr);
        EXPECT_EQ(app->renderer, nullptr);
    }
}

TEST(ModelApps, StressTestPairsTheGivenModelsAndEverySearchConverges) {
    ModelFolder files;
    struct Case {
        const char* name;
        std::vector<std::string> models;
    };
    const Case cases[] = {
        {"one model with itself", {files.path("tetra.3ds")}},
        {"two models", {files.path("cube.3ds"), files.path("tetra.3ds")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessApp<CollisionStressTestApp> stress(5u, c.models);
        ASSERT_TRUE(stress->sceneError.empty()) << stress->sceneError;
        ASSERT_EQ(stress->objects().size(), 2 * c.models.size());
        float largest = 0.0f;
        for (WorldObject* o : stress->objects()) {
            largest = std::fmax(largest, length(o->model.boxMax));
            largest = std::fmax(largest, length(o->model.boxMin));
        }
        stress->paused = false;  // running, as after Space
        stress.run(1000);
        // A search that does not converge pauses the run; none does on these shapes.
        EXPECT_EQ(stress->unconverged, 0);
        EXPECT_EQ(stress->frame, 1000);
        EXPECT_EQ(stress->searches, 1000);
        ASSERT_NE(stress->objectA, stress->objectB);
        // Far enough apart that no orientation makes them overlap.
        const float gap =
            stress->objectB->body->transform.position.x - stress->objectA->body->transform.position.x;
        EXPECT_GT(gap, 2.0f * largest);
    }
}

// The viewer's clipping planes follow the model and the eye: a model of any size, framed or
// zoomed out, lies between them; a small one keeps the shell's planes.
TEST(ModelApps, ClipPlanesHoldAModelOfAnySizeAtAnyDistance) {
    const ClipPlanes defaults{0.25f, 500.0f};
    struct Case {
        const char* name;
        float eyeDistance;  // from the model's centre (m)
        float radius;       // of the model (m)
    };
    const Case cases[] = {
        {"a 2 m model framed", 6.0f, 1.0f},
        {"a 200 m model framed", 300.0f, 100.0f},
        {"a 200 m model zoomed far out", 2000.0f, 100.0f},
        {"a 20 km model", 30000.0f, 10000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipPlanes p = clipPlanesFor(c.eyeDistance, c.radius, defaults);
        EXPECT_GE(p.farPlane, c.eyeDistance + c.radius);   // the far side of the model
        EXPECT_LE(p.nearPlane, c.eyeDistance - c.radius);  // the near side
        EXPECT_GE(p.nearPlane, defaults.nearPlane);
        EXPECT_GE(p.farPlane, defaults.farPlane);
    }
    const ClipPlanes small = clipPlanesFor(6.0f, 1.0f, defaults);
    EXPECT_EQ(small.nearPlane, defaults.nearPlane);
    EXPECT_EQ(small.farPlane, defaults.farPlane);
}
