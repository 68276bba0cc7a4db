// Model import: materials shared by name, textures shared by path, the load transform, and
// the refusal of missing or damaged files with one line on standard error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ImportFixtures.h"
#include "TestUtil.h"
#include "geometry/Model.h"
#include "geometry/ModelLoader.h"
#include "geometry/ResourceRegistry.h"

using namespace fixtures;

namespace {

/// The matrix that exchanges x and y, as the scenes load their models.
constexpr float kExchangeXY[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// A 2 x 2 RGB image.
PngFixture smallRgb() {
    // Twelve bytes at three per pixel make the 2 x 2 image; the tests only rely on it decoding to
    // a width of 2.
    PngFixture fixture;
    fixture.rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    return fixture;
}

// Counts newline characters, so a message without a trailing newline counts as zero lines and an
// empty capture gives 0; the tests use it to require exactly one warning line, or none.
int lineCount(const std::string& text) {
    int n = 0;
    for (char c : text) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

// Captures standard error around the three-argument loadModel so that its warnings neither reach
// the test output nor go unchecked. The capture is ended by GetCapturedStderr on every path that
// returns, and the caller's string is overwritten on each call.
bool loadQuietly(Model& model, const std::string& path, ResourceRegistry& registry, std::string& errors) {
    testing::internal::CaptureStderr();
    bool ok = loadModel(model, path, registry);
    errors = testing::internal::GetCapturedStderr();
    return ok;
}

}  // namespace

// Materials are keyed by their full name and textures by their path. Only a texture that decodes
// is registered.
TEST(ResourceRegistry, KeepsTheFirstMaterialOfANameAndRegistersOnlyDecodedTextures) {
    TempDir dir;
    ResourceRegistry registry;
    auto first = std::make_unique<Material>();
    first->name = "a.3ds_Wood";
    Material* kept = registry.registerMaterial(std::move(first));
    auto second = std::make_unique<Material>();
    second->name = "a.3ds_Wood";
    // A second material with a name already present gets back the pointer of the first, and the
    // registry still holds one entry.
    EXPECT_EQ(registry.registerMaterial(std::move(second)), kept);
    EXPECT_EQ(registry.materials.size(), 1u);
    EXPECT_EQ(registry.findMaterial("a.3ds_Wood"), kept);
    // Lookup needs the whole name: a prefix of a registered name finds nothing.
    EXPECT_EQ(registry.findMaterial("a.3ds_Woo"), nullptr);

    ASSERT_TRUE(writePng(dir.file("ok.png"), smallRgb()));
    auto good = std::make_unique<Texture>();
    good->path = dir.file("ok.png");
    // loadTexture decodes the file before registering it, so the width of 2 shows the image was
    // actually read.
    Texture* t = registry.loadTexture(std::move(good));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(registry.findTexture(dir.file("ok.png")), t);

    auto bad = std::make_unique<Texture>();
    bad->path = dir.file("missing.png");
    // The failing decode writes a warning; it is captured only to keep it out of the output and is
    // not checked here.
    testing::internal::CaptureStderr();
    EXPECT_EQ(registry.loadTexture(std::move(bad)), nullptr);
    testing::internal::GetCapturedStderr();
    // The missing file added nothing, so the count still reflects only ok.png.
    EXPECT_EQ(registry.textures.size(), 1u);
}

// Each material is registered as the model's file name, an underscore and its own name, so
// "Default" in a.3ds and b.3ds become a.3ds_Default and b.3ds_Default.
TEST(ModelImport, TwoFilesWithTheSameMaterialNameGetDistinctMaterials) {
    TempDir dir;
    TestMaterial red{"Default", "", {1, 0, 0}};
    TestMaterial green{"Default", "", {0, 1, 0}};
    ASSERT_TRUE(writeModel(dir.file("a.3ds"), {red}, {triangleMesh("Default")}));
    ASSERT_TRUE(writeModel(dir.file("b.3ds"), {green}, {triangleMesh("Default")}));

    ResourceRegistry registry;
    Model a;
    Model b;
    ASSERT_TRUE(loadModel(a, scenePath(dir.path, "a.3ds"), registry));
    ASSERT_TRUE(loadModel(b, scenePath(dir.path, "b.3ds"), registry));
    ASSERT_EQ(registry.materials.size(), 2u);
    Material* ma = registry.findMaterial("a.3ds_Default");
    Material* mb = registry.findMaterial("b.3ds_Default");
    ASSERT_NE(ma, nullptr);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(ma->diffuse[0], 1.0f);
    EXPECT_EQ(mb->diffuse[1], 1.0f);
    // The fourth diffuse component reads 1 even though the test material gives only three colour
    // values.
    EXPECT_EQ(ma->diffuse[3], 1.0f);
    EXPECT_EQ(a.meshes[0]->triangles[0].material, ma);
    EXPECT_EQ(b.meshes[0]->triangles[0].material, mb);
}

TEST(ModelImport, LoadingAFileTwiceSharesItsMaterialsAndDecodesItsTextureOnce) {
    TempDir dir;
    ASSERT_TRUE(writePng(dir.file("tex.png"), smallRgb()));
    ASSERT_TRUE(writeModel(dir.file("m.3ds"), {{"Wood", "tex.png"}}, {triangleMesh("Wood")}));

    ResourceRegistry registry;
    Model first;
    ASSERT_TRUE(loadModel(first, scenePath(dir.path, "m.3ds"), registry));
    // The texture is found by path the second time, so the file is not read again.
    std::filesystem::remove(dir.path / "tex.png");
    Model second;
    std::string errors;
    // Any attempt to read the removed texture would leave a warning in errors, which must stay
    // empty.
    ASSERT_TRUE(loadQuietly(second, scenePath(dir.path, "m.3ds"), registry, errors));
    EXPECT_EQ(errors, "");
    EXPECT_EQ(registry.materials.size(), 1u);
    EXPECT_EQ(registry.textures.size(), 1u);
    Material* wood = first.meshes[0]->triangles[0].material;
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(second.meshes[0]->triangles[0].material, wood);
    EXPECT_EQ(wood->texture, registry.textures[0].get());
    // The stored texture path is built the same way as the model's path, from the model's
    // directory and the bare name in the file.
    EXPECT_EQ(wood->texture->path, scenePath(dir.path, "tex.png"));
}

TEST(ModelImport, APathWithoutBackslashLooksTexturesUpByTheirBareNames) {
    TempDir dir;
    ASSERT_TRUE(writePng(dir.file("tex.png"), smallRgb()));
    ASSERT_TRUE(writeModel(dir.file("bare.3ds"), {{"Wood", "tex.png"}}, {triangleMesh("Wood")}));
    // Changes the working directory to the temporary one so that the bare model and texture names
    // resolve there.
    WorkingDirectory inside(dir.path);
    ResourceRegistry registry;
    Model model;
    ASSERT_TRUE(loadModel(model, "bare.3ds", registry));
    Material* wood = registry.findMaterial("bare.3ds_Wood");
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(wood->texture, nullptr);
    // With no backslash in the model path there is no directory to prefix, so the texture keeps
    // its bare name.
    EXPECT_EQ(wood->texture->path, "tex.png");
}

TEST(ModelImport, TheLoadMatrixExchangesXAndYAfterTheMeshMatrix) {
    TempDir dir;
    TestMesh moved = triangleMesh("");
    moved.translation = {10, 20, 30};
    ASSERT_TRUE(writeModel(dir.file("m.3ds"), {}, {triangleMesh(""), moved}));
    // The wall triangle runs (0,0,0), (1,0,0), (0,0,1); its normal (b - a) x (c - a) is (1,0,0) x
    // (0,0,1) = (0,-1,0).
    ASSERT_TRUE(writeModel(dir.file("wall.3ds"), {},
                           {{"wall", {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 1}}}, {}, {{0, 1, 2, ""}}}}));

    ResourceRegistry registry;
    Model plain;
    ASSERT_TRUE(loadModel(plain, scenePath(dir.path, "m.3ds"), registry));
    // Without a load matrix the points come through as written; the first point of the triangle
    // mesh is (1, 2, 3).
    EXPECT_TRUE(near(plain.meshes[0]->points[0], VECTOR(1, 2, 3)));
    EXPECT_TRUE(near(plain.meshes[0]->normals[0], VECTOR(0, 0, 1)));

    Model exchanged;
    // The load matrix must be set before loading, since it is applied while the meshes are
    // imported.
    std::copy(std::begin(kExchangeXY), std::end(kExchangeXY), exchanged.loadMatrix);
    ASSERT_TRUE(loadModel(exchanged, scenePath(dir.path, "m.3ds"), registry));
    ASSERT_EQ(exchanged.meshes.size(), 2u);
    const Mesh& still = *exchanged.meshes[0];
    const Mesh& shifted = *exchanged.meshes[1];
    EXPECT_TRUE(near(still.points[0], VECTOR(2, 1, 3)));
    // The mesh translation comes first: (1,2,3) + (10,20,30) = (11,22,33), which the exchange
    // turns into (22,11,33).
    EXPECT_TRUE(near(shifted.points[0], VECTOR(22, 11, 33)));
    EXPECT_TRUE(near(still.boxMin, VECTOR(2, 1, 3)));
    EXPECT_TRUE(near(still.boxMax, VECTOR(6, 4, 3)));
    EXPECT_TRUE(near(exchanged.boxMin, VECTOR(2, 1, 3)));
    // The model box spans both meshes: its minimum comes from the unmoved mesh and its maximum,
    // (26,14,33), from the translated one.
    EXPECT_TRUE(near(exchanged.boxMax, VECTOR(26, 14, 33)));
    ASSERT_EQ(still.triangles.size(), 1u);
    // A face with an empty material name is given no material.
    EXPECT_EQ(still.triangles[0].material, nullptr);

    // A triangle facing -y in the file faces -x once exchanged; normals stay unit length.
    Model wall;
    std::copy(std::begin(kExchangeXY), std::end(kExchangeXY), wall.loadMatrix);
    ASSERT_TRUE(loadModel(wall, scenePath(dir.path, "wall.3ds"), registry));
    ASSERT_EQ(wall.meshes[0]->normals.size(), 3u);
    for (const VECTOR& n : wall.meshes[0]->normals) {
        EXPECT_TRUE(near(n, VECTOR(-1, 0, 0)));
    }
}

TEST(ModelImport, TextureCoordinatesAreKeptOnlyWhenEveryPointHasOne) {
    TempDir dir;
    TestMesh full = triangleMesh("");
    full.name = "a";
    full.texels = {{{0.25f, 0.5f}}, {{1, 0}}, {{0, 1}}};
    TestMesh none = triangleMesh("");
    none.name = "b";
    TestMesh shorter = triangleMesh("");
    shorter.name = "c";
    // One texture coordinate for three points is not enough, so this mesh keeps none at all.
    shorter.texels = {{{0, 0}}};
    ASSERT_TRUE(writeModel(dir.file("t.3ds"), {}, {full, none, shorter}));
    ResourceRegistry registry;
    Model model;
    ASSERT_TRUE(loadModel(model, scenePath(dir.path, "t.3ds"), registry));
    ASSERT_EQ(model.meshes.size(), 3u);
    ASSERT_EQ(model.meshes[0]->texCoords.size(), 3u);
    EXPECT_EQ(model.meshes[0]->texCoords[0].u, 0.25f);
    EXPECT_EQ(model.meshes[0]->texCoords[0].v, 0.5f);
    EXPECT_TRUE(model.meshes[1]->texCoords.empty());
    EXPECT_TRUE(model.meshes[2]->texCoords.empty());
}

TEST(ModelImport, AMissingTextureLeavesTheMaterialPlainWithOneLine) {
    TempDir dir;
    ASSERT_TRUE(writeModel(dir.file("m.3ds"), {{"Wood", "gone.png"}}, {triangleMesh("Wood")}));
    ResourceRegistry registry;
    Model model;
    std::string errors;
    // A missing texture does not make the load fail; it only produces the warning.
    ASSERT_TRUE(loadQuietly(model, scenePath(dir.path, "m.3ds"), registry, errors));
    EXPECT_EQ(lineCount(errors), 1);
    EXPECT_NE(errors.find("gone.png"), std::string::npos);
    ASSERT_NE(registry.findMaterial("m.3ds_Wood"), nullptr);
    EXPECT_EQ(registry.findMaterial("m.3ds_Wood")->texture, nullptr);
    EXPECT_TRUE(registry.textures.empty());

    // A second model naming the same texture neither decodes nor warns again.
    ASSERT_TRUE(writeModel(dir.file("n.3ds"), {{"Oak", "gone.png"}}, {triangleMesh("Oak")}));
    Model other;
    ASSERT_TRUE(loadQuietly(other, scenePath(dir.path, "n.3ds"), registry, errors));
    // On failure the captured text is printed, showing which warning appeared.
    EXPECT_EQ(lineCount(errors), 0) << errors;
    EXPECT_EQ(registry.findMaterial("n.3ds_Oak")->texture, nullptr);
}

TEST(ModelImport, WhatIsCheckedIsWhatIsParsed) {
    // The bytes given are validated and parsed; the file at the path, which here holds
    // something else, is never read again.
    TempDir dir;
    const std::string path = dir.file("model.3ds");
    ASSERT_TRUE(writeModel(path, {}, {triangleMesh("")}));
    const std::vector<std::uint8_t> good = readBytes(path);
    ResourceRegistry registry;

    // After the good bytes are read, the file on disk is replaced by seven bytes that are not a
    // model.
    writeBytes(path, {'n', 'o', 't', ' ', '3', 'd', 's'});
    Model model;
    std::string reason;
    // The bytes passed in are what gets parsed; the reason is streamed only if the load fails.
    ASSERT_TRUE(loadModelBytes(model, good, path, registry, reason)) << reason;
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0]->triangles.size(), 1u);

    // The good file is restored, so only the truncated bytes can cause the refusal below.
    writeBytes(path, good);
    std::vector<std::uint8_t> damaged = good;
    damaged.resize(good.size() / 2);
    Model refused;
    EXPECT_FALSE(loadModelBytes(refused, damaged, path, registry, reason));
    // rfind with position 0 tests for a prefix: the reason must begin with the path followed by ":
    // ".
    EXPECT_EQ(reason.rfind(path + ": ", 0), 0u) << reason;
    // A refused load leaves the model without meshes.
    EXPECT_TRUE(refused.meshes.empty());
}
