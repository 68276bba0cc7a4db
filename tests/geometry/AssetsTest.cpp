// The committed assets: the generator recreates them byte for byte, every moving model
// becomes a valid closed convex shape after clean-up and shrink, and every model fits the
// places the demo scene gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ConvexCheck.h"
#include "ImportFixtures.h"
#include "TestUtil.h"
#include "core/Settings.h"
#include "geometry/Model.h"
#include "geometry/ModelLoader.h"
#include "geometry/Polyhedron.h"
#include "geometry/ResourceRegistry.h"

using namespace fixtures;

namespace {

/// The matrix that exchanges x and y, as the scenes load their models.
constexpr float kExchangeXY[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
/// Most edges the convex tester caches at one vertex and on one face.
constexpr std::size_t kMaxVertexEdges = 16;
constexpr std::size_t kMaxFaceEdges = 64;
/// Slack of the size checks (m).
constexpr float kSizeTolerance = 1e-4f;
/// Least distance from the origin to every face plane of a shrunk moving shape (m).
constexpr float kOriginClearance = 0.05f;

std::set<std::string> filesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".3ds" || ext == ".png") {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

bool load(Model& model, const std::string& name, ResourceRegistry& registry) {
    std::copy(std::begin(kExchangeXY), std::end(kExchangeXY), model.loadMatrix);
    return loadModel(model, "assets\\" + name, registry);
}

std::vector<const Mesh*> meshesOf(const Model& model) {
    std::vector<const Mesh*> meshes;
    for (const auto& m : model.meshes) {
        meshes.push_back(m.get());
    }
    return meshes;
}

/// The shape a moving body gets: clean-up, convex faces, shrink (its dump is not shown).
void buildMoving(Polyhedron& shape, const Model& model) {
    testing::internal::CaptureStdout();
    shape.buildFromMeshes(meshesOf(model), true);
    testing::internal::GetCapturedStdout();
}

struct MovingAsset {
    const char* file;
    VECTOR boxMin;  // world size after the exchange
    VECTOR boxMax;
};

const MovingAsset kMovingAssets[] = {
    {"box.3ds", {-1, -1, -1}, {1, 1, 1}},
    {"domino.3ds", {-0.75f, -0.75f, -0.25f}, {0.75f, 0.75f, 0.25f}},
    {"segment.3ds", {-0.4f, -0.4f, -1.5f}, {0.4f, 0.4f, 1.5f}},
    {"wheel.3ds", {-0.7f, -0.3f, -0.7f}, {0.7f, 0.3f, 0.7f}},
    {"car.3ds", {-2.3f, -0.6f, -0.45f}, {2.3f, 0.6f, 1.6f}},
    {"sphere.3ds", {-1, -1, -1}, {1, 1, 1}},
    {"wedge.3ds", {-0.8f, -1, -0.3f}, {0.8f, 1, 0.5f}},
    {"plank.3ds", {-4.5f, -1, -0.5f}, {4.5f, 1, 0.5f}},
    {"cone3.3ds", {-0.8f, -0.8f, -0.4f}, {0.8f, 0.8f, 1.2f}},
    {"cylinder.3ds", {-0.7f, -0.7f, -0.9f}, {0.7f, 0.7f, 0.9f}},
    {"top.3ds", {-1, -1, -1}, {1, 1, 0.6f}},
    {"test1.3ds", {-1.2f, -1.0392305f, -1.1f}, {1.2f, 1.0392305f, 0.7f}},
};

/// Height of the terrain mesh at (x, y), or NaN outside it.
float heightAt(const Mesh& terrain, float x, float y) {
    for (const MeshTriangle& t : terrain.triangles) {
        const VECTOR& a = terrain.points[static_cast<std::size_t>(t.a)];
        const VECTOR& b = terrain.points[static_cast<std::size_t>(t.b)];
        const VECTOR& c = terrain.points[static_cast<std::size_t>(t.c)];
        float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        float wb = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
        float wc = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
        float wa = 1.0f - wb - wc;
        constexpr float kEdgeSlack = -1e-5f;
        if (wa >= kEdgeSlack && wb >= kEdgeSlack && wc >= kEdgeSlack) {
            return wa * a.z + wb * b.z + wc * c.z;
        }
    }
    return std::nanf("");
}

}  // namespace

TEST(Assets, TheGeneratorRecreatesTheCommittedFiles) {
    TempDir dir;
    std::string command = std::string(ARX_MAKE_ASSETS) + " '" + dir.path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::set<std::string> made = filesIn(dir.path);
    EXPECT_EQ(made, filesIn("assets"));
    for (const std::string& name : made) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> fresh = readBytes(dir.file(name));
        EXPECT_FALSE(fresh.empty());
        EXPECT_TRUE(fresh == readBytes("assets/" + name));
    }
}

TEST(Assets, EveryMovingModelBecomesAClosedConvexShapeOfItsSceneSize) {
    ResourceRegistry registry;
    Polyhedron wheelShape;
    Polyhedron carShape;
    for (const MovingAsset& a : kMovingAssets) {
        SCOPED_TRACE(a.file);
        Model model;
        ASSERT_TRUE(load(model, a.file, registry));
        EXPECT_TRUE(near(model.boxMin, a.boxMin, kSizeTolerance));
        EXPECT_TRUE(near(model.boxMax, a.boxMax, kSizeTolerance));

        Polyhedron shape;
        buildMoving(shape, model);
        EXPECT_TRUE(isClosedConvex(shape));
        for (const PolyVertex& v : shape.vertices) {
            EXPECT_LE(v.edgeRefs.size(), kMaxVertexEdges);
        }
        for (const PolyFace& f : shape.faces) {
            EXPECT_LE(f.edgeIndices.size(), kMaxFaceEdges);
            // The origin, about which the body turns, lies strictly inside the shrunk shape.
            const VECTOR& q = shape
                                  .vertices[static_cast<std::size_t>(
                                      shape.edges[static_cast<std::size_t>(f.edgeIndices[0])].from)]
                                  .position;
            EXPECT_GT(dot(f.normal, q), kOriginClearance);
        }
        if (std::string(a.file) == "wheel.3ds") {
            wheelShape = shape;
        }
        if (std::string(a.file) == "car.3ds") {
            carShape = shape;
        }
    }
    // The wheels sit 1.1 off the car's centre in y: the inner shapes must stay more than two
    // skins (0.3) apart, which a gap between their y extents guarantees.
    float carHalfWidth = 0.0f;
    for (const PolyVertex& v : carShape.vertices) {
        carHalfWidth = std::max(carHalfWidth, std::fabs(v.position.y));
    }
    float wheelHalfWidth = 0.0f;
    for (const PolyVertex& v : wheelShape.vertices) {
        wheelHalfWidth = std::max(wheelHalfWidth, std::fabs(v.position.y));
    }
    EXPECT_GT(1.1f - wheelHalfWidth - carHalfWidth, 2.0f * kCollisionSkin);
}

TEST(Assets, TheTerrainLiesUnderEverySpawnPointWithTheFlatPlacesTheSceneNeeds) {
    ResourceRegistry registry;
    Model terrain;
    ASSERT_TRUE(load(terrain, "terrain.3ds", registry));
    ASSERT_EQ(terrain.meshes.size(), 1u);
    const Mesh& ground = *terrain.meshes[0];
    EXPECT_GE(ground.triangles.size(), 2000u);
    EXPECT_LE(ground.triangles.size(), 10000u);
    ASSERT_NE(ground.triangles[0].material, nullptr);
    ASSERT_NE(ground.triangles[0].material->texture, nullptr);
    EXPECT_EQ(ground.texCoords.size(), ground.points.size());

    // No degenerate triangle, and each faces up once exchanged (the face-normal rule).
    for (const MeshTriangle& t : ground.triangles) {
        const VECTOR& a = ground.points[static_cast<std::size_t>(t.a)];
        const VECTOR& b = ground.points[static_cast<std::size_t>(t.b)];
        const VECTOR& c = ground.points[static_cast<std::size_t>(t.c)];
        EXPECT_GT(lengthSq(a - b), kWeldDistanceSq);
        EXPECT_GT(lengthSq(b - c), kWeldDistanceSq);
        EXPECT_GT(lengthSq(c - a), kWeldDistanceSq);
        VECTOR n = cross(b - c, a - c);
        ASSERT_GT(n.z, 0.1f);
    }

    // Flat ground at z = 0 along the car's lane and under the box stack.
    for (float x = -23.0f; x <= 0.0f; x += 0.5f) {
        for (float y = 13.0f; y <= 17.0f; y += 0.5f) {
            ASSERT_EQ(heightAt(ground, x, y), 0.0f) << x << ", " << y;
        }
    }
    // A ravine under the rope bridge.
    for (float y = 5.75f; y <= 20.75f; y += 0.25f) {
        for (float x = 6.0f; x <= 8.0f; x += 0.5f) {
            EXPECT_LT(heightAt(ground, x, y), -3.0f) << x << ", " << y;
        }
    }

    // Every body of the demo scene starts with its footprint over the terrain and its lowest
    // point at or above the ground (the wedge rests on it).
    struct Spawn {
        const char* file;
        VECTOR position;
    };
    std::vector<Spawn> spawns = {
        {"wheel.3ds", {-18.6f, 16.1f, 2.8f}},
        {"wheel.3ds", {-18.6f, 13.9f, 2.8f}},
        {"wheel.3ds", {-21.4f, 16.1f, 2.8f}},
        {"wheel.3ds", {-21.4f, 13.9f, 2.8f}},
        {"car.3ds", {-20, 15, 3}},
        {"sphere.3ds", {7, -6, 5}},
        {"wedge.3ds", {15, 4.2f, 0}},
        {"plank.3ds", {15, 4.2f, 1}},
        {"cone3.3ds", {11.5f, 4.2f, 2.5f}},
        {"cone3.3ds", {18.5f, 4.2f, 10}},
        {"cylinder.3ds", {-15, 15, 13}},
        {"sphere.3ds", {15, -6, 5}},
        {"top.3ds", {0, 7, 2}},
    };
    for (float z = 1; z < 8; z += 2) {
        spawns.push_back({"box.3ds", {-2, 15, z}});
    }
    for (int i = 0; i < 7; ++i) {
        spawns.push_back(
            {"domino.3ds", {7, static_cast<float>(6.5 + static_cast<double>(2.25f * i)), -0.5f}});
    }
    for (int i = 0; i < 8; ++i) {
        spawns.push_back({"segment.3ds", {-6, -3, 8 + 3.5f * i}});
    }
    for (const Spawn& s : spawns) {
        SCOPED_TRACE(std::string(s.file) + " at " + std::to_string(s.position.x) + ", " +
                     std::to_string(s.position.y));
        Model model;
        ASSERT_TRUE(load(model, s.file, registry));
        VECTOR lo = s.position + model.boxMin;
        VECTOR hi = s.position + model.boxMax;
        for (float x : {lo.x, 0.5f * (lo.x + hi.x), hi.x}) {
            for (float y : {lo.y, 0.5f * (lo.y + hi.y), hi.y}) {
                float h = heightAt(ground, x, y);
                ASSERT_FALSE(std::isnan(h)) << x << ", " << y;
                EXPECT_LE(h, lo.z + kSizeTolerance) << x << ", " << y;
            }
        }
    }
    // The wedge stands on the seesaw's flat ground.
    EXPECT_NEAR(heightAt(ground, 15, 4.2f), -0.3f, kSizeTolerance);
}
