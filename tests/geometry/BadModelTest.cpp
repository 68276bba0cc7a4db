// Damaged .3ds files: each is refused with one line on standard error that names the file,
// the model is left as it was, and nothing crashes or hangs (lib3ds 1.3 would on several of
// these, so the chunk tree is checked before lib3ds sees the file).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ImportFixtures.h"
#include "geometry/Model.h"
#include "geometry/ModelLoader.h"
#include "geometry/ResourceRegistry.h"
#include "geometry/ThreeDsValidator.h"

using namespace fixtures;

namespace {

// Writes a point-array chunk whose stated `count` can exceed the `stored` points that follow, so
// the chunk holds fewer bytes than its count promises. The coordinates come from the index, e.g. i
// = 8 gives (1, 1, 2), and x and y together differ for every index, so no two points coincide.
void points(ChunkWriter& w, int count, int stored) {
    std::size_t c = w.open(LIB3DS_POINT_ARRAY);
    w.u16(static_cast<std::uint16_t>(count));
    for (int i = 0; i < stored; ++i) {
        w.f32(static_cast<float>(i % 7));
        w.f32(static_cast<float>(i / 7));
        w.f32(static_cast<float>(i % 3));
    }
    w.close(c);
}

/// A face array; `groupIndices` go into one material group when not empty.
void faces(ChunkWriter& w, const std::vector<std::array<int, 3>>& list,
           const std::vector<int>& groupIndices) {
    // The face count is 16 bits. Each face is three point indices followed by a fourth 16-bit
    // word, written as 0.
    std::size_t c = w.open(LIB3DS_FACE_ARRAY);
    w.u16(static_cast<std::uint16_t>(list.size()));
    for (const auto& f : list) {
        for (int p : f) {
            w.u16(static_cast<std::uint16_t>(p));
        }
        w.u16(0);
    }
    // The group nests inside the face array and lists face indices under the name "Paint". With
    // one face, an index such as 5 is past the face list.
    if (!groupIndices.empty()) {
        std::size_t g = w.open(LIB3DS_MSH_MAT_GROUP);
        w.str("Paint");
        w.u16(static_cast<std::uint16_t>(groupIndices.size()));
        for (int i : groupIndices) {
            w.u16(static_cast<std::uint16_t>(i));
        }
        w.close(g);
    }
    w.close(c);
}

/// A whole file: version, then model data holding `data` (chunks after the version), then
/// `after` (chunks after the model data, such as key frames).
std::vector<std::uint8_t> file(const std::function<void(ChunkWriter&)>& data,
                               const std::function<void(ChunkWriter&)>& after = {}) {
    // Each close takes the value its open returned, and closes run innermost first. So the version
    // chunk ends before the model data opens, and the top chunk closes last, after `after` has
    // written.
    ChunkWriter w;
    std::size_t top = w.open(LIB3DS_M3DMAGIC);
    std::size_t version = w.open(LIB3DS_M3D_VERSION);
    w.u32(3);
    w.close(version);
    std::size_t mdata = w.open(LIB3DS_MDATA);
    data(w);
    w.close(mdata);
    // An empty std::function tests false, so the default `after` writes nothing after the model
    // data.
    if (after) {
        after(w);
    }
    w.close(top);
    return w.bytes;
}

/// A file with one named mesh whose sub-chunks `body` writes.
std::vector<std::uint8_t> meshFile(const std::function<void(ChunkWriter&)>& body) {
    // `file` calls this lambda before it returns, so capturing `body` by reference still refers to
    // the caller's argument.
    return file([&](ChunkWriter& w) {
        std::size_t object = w.open(LIB3DS_NAMED_OBJECT);
        w.str("m");
        std::size_t mesh = w.open(LIB3DS_N_TRI_OBJECT);
        body(w);
        w.close(mesh);
        w.close(object);
    });
}

// The well-formed base: three points, one face and a material group listing face 0. The bad cases
// change one thing from this, and the validator must accept it.
std::vector<std::uint8_t> goodTriangle() {
    return meshFile([](ChunkWriter& w) {
        points(w, 3, 3);
        faces(w, {{0, 1, 2}}, {0});
    });
}

// One refused input: a label for the trace, its bytes, and text that must appear in the single
// error line.
struct BadFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;  // part of the line printed
};

// Each case breaks one rule. Reasons are matched as substrings, so each needs only a distinctive
// part of the message.
std::vector<BadFile> badFiles() {
    std::vector<BadFile> cases;
    // The empty file and the plain text both fail before any chunk is read, with the same reason.
    cases.push_back({"zero bytes", {}, "not a 3DS model file"});
    cases.push_back({"text instead of a model",
                     {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'},
                     "not a 3DS model file"});
    // Face index 5 is listed, but the face list holds only face 0.
    cases.push_back({"material group names a face past the face list", meshFile([](ChunkWriter& w) {
                         points(w, 3, 3);
                         faces(w, {{0, 1, 2}}, {0, 5});
                     }),
                     "face index past the face list"});
    // Point index 7 is named with only three points stored.
    cases.push_back({"face names a point past the point list", meshFile([](ChunkWriter& w) {
                         points(w, 3, 3);
                         faces(w, {{0, 1, 7}}, {});
                     }),
                     "past its point list"});
    // No point array is written at all, so every point index is past an empty list.
    cases.push_back({"faces without points", meshFile([](ChunkWriter& w) {
                         faces(w, {{0, 1, 2}}, {});
                     }),
                     "past its point list"});
    // A hand-written header whose length is 0, less than the header's own bytes. It sits between
    // points and faces, so the walk meets it in the middle of the mesh.
    cases.push_back({"sub-chunk of length 0", meshFile([](ChunkWriter& w) {
                         points(w, 3, 3);
                         w.u16(LIB3DS_MESH_MATRIX);
                         w.u32(0);
                         faces(w, {{0, 1, 2}}, {});
                     }),
                     "shorter than its header"});
    // The count matches the bytes exactly; only the y of the third point is NaN.
    cases.push_back({"point that is not a number", meshFile([](ChunkWriter& w) {
                         std::size_t c = w.open(LIB3DS_POINT_ARRAY);
                         w.u16(3);
                         for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, NAN, 0.0f}) {
                             w.f32(v);
                         }
                         w.close(c);
                         faces(w, {{0, 1, 2}}, {});
                     }),
                     "coordinates are not finite"});
    // 1000 points are promised but only 3 are stored, while the chunk's length still fits the
    // file. So only the count check can catch it.
    cases.push_back({"point count larger than the file holds", meshFile([](ChunkWriter& w) {
                         points(w, 1000, 3);
                         faces(w, {{0, 1, 2}}, {});
                     }),
                     "fewer bytes than its counts"});
    // 129 faces share point 0, one more than 128. kFan + 2 = 131 points let the last face, {0,
    // 129, 130}, stay in range.
    cases.push_back({"more than 128 faces at one point", meshFile([](ChunkWriter& w) {
                         constexpr int kFan = 129;
                         points(w, kFan + 2, kFan + 2);
                         std::vector<std::array<int, 3>> fan;
                         for (int i = 1; i <= kFan; ++i) {
                             fan.push_back({0, i, i + 1});
                         }
                         faces(w, fan, {});
                     }),
                     "more than 128"});
    std::vector<std::uint8_t> overlong = goodTriangle();
    overlong[2] = static_cast<std::uint8_t>(overlong[2] + 1);  // the top chunk claims one byte more
    cases.push_back({"chunk longer than the file", overlong, "runs past the end of its file"});
    // The header claims 4000 bytes, but its enclosing mesh chunk closes right after it, so the
    // claim overruns the parent.
    cases.push_back({"sub-chunk longer than its parent", meshFile([](ChunkWriter& w) {
                         points(w, 3, 3);
                         w.u16(LIB3DS_MESH_MATRIX);
                         w.u32(4000);
                     }),
                     "runs past the end of its parent"});
    // The name byte is pushed raw instead of through str, so no terminator follows before the
    // object chunk ends.
    cases.push_back({"mesh name without terminator", file([](ChunkWriter& w) {
                         std::size_t object = w.open(LIB3DS_NAMED_OBJECT);
                         w.bytes.push_back('m');
                         w.close(object);
                     }),
                     "not terminated"});
    // A 70-character material name, longer than the validator takes.
    cases.push_back({"material name too long", file([](ChunkWriter& w) {
                         std::size_t mat = w.open(LIB3DS_MAT_ENTRY);
                         std::size_t name = w.open(LIB3DS_MAT_NAME);
                         w.str(std::string(70, 'x'));
                         w.close(name);
                         w.close(mat);
                     }),
                     "too long"});
    // After the float come four colour chunks, one beyond what the validator takes.
    cases.push_back({"background gradient with four colours", file([](ChunkWriter& w) {
                         std::size_t g = w.open(LIB3DS_V_GRADIENT);
                         w.f32(0.5f);
                         for (int i = 0; i < 4; ++i) {
                             std::size_t c = w.open(LIB3DS_COLOR_F);
                             w.f32(1);
                             w.f32(1);
                             w.f32(1);
                             w.close(c);
                         }
                         w.close(g);
                     }),
                     "one colour too many"});
    // The model data is empty; the damage is in the key-frame section written after it.
    cases.push_back({"key-frame node that is its own parent",
                     file([](ChunkWriter&) {},
                          [](ChunkWriter& w) {
                              std::size_t kf = w.open(LIB3DS_KFDATA);
                              std::size_t node = w.open(LIB3DS_OBJECT_NODE_TAG);
                              // The node id is 1, and the header's last word, its parent, is also
                              // 1. So the node names itself instead of an earlier node.
                              std::size_t id = w.open(LIB3DS_NODE_ID);
                              w.u16(1);
                              w.close(id);
                              std::size_t hdr = w.open(LIB3DS_NODE_HDR);
                              w.str("n");
                              w.u16(0);
                              w.u16(0);
                              w.u16(1);
                              w.close(hdr);
                              w.close(node);
                              w.close(kf);
                          }),
                     "not an earlier key-frame node"});
    cases.push_back({"track with more keys than it holds",
                     file([](ChunkWriter&) {},
                          [](ChunkWriter& w) {
                              std::size_t kf = w.open(LIB3DS_KFDATA);
                              std::size_t node = w.open(LIB3DS_OBJECT_NODE_TAG);
                              std::size_t track = w.open(LIB3DS_POS_TRACK_TAG);
                              w.u16(0);
                              w.u32(0);
                              w.u32(0);
                              // The last word is the key count: a hundred million keys, in a track
                              // chunk that stores none. The fields before it are written as 0.
                              w.u32(100000000);
                              w.close(track);
                              w.close(node);
                              w.close(kf);
                          }),
                     "fewer bytes than its counts"});
    return cases;
}

}  // namespace

// For every case: the load fails, and the model holds no meshes and the expected untouched box.
// Standard error gets exactly one line, which starts with the path and ": " and contains the
// reason. The registry is shared across all cases and must end with no materials, so refused loads
// leave none behind.
TEST(BadModel, EachDamagedFileIsRefusedWithOneLineNamingIt) {
    TempDir dir;
    ResourceRegistry registry;
    for (const BadFile& c : badFiles()) {
        SCOPED_TRACE(c.name);
        // The same path is rewritten for each case, so the expected line prefix is the same
        // throughout.
        writeBytes(dir.file("bad.3ds"), c.bytes);
        Model model;
        testing::internal::CaptureStderr();
        bool loaded = loadModel(model, scenePath(dir.path, "bad.3ds"), registry);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(model.meshes.empty());
        EXPECT_EQ(model.boxMin.x, 999999.9f);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        // rfind starting at 0 can only match at position 0, so this checks that the output begins
        // with the path and ": ".
        EXPECT_EQ(errors.rfind(dir.file("bad.3ds") + ": ", 0), 0u) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    }
    EXPECT_TRUE(registry.materials.empty());
}

// The line is the path, ": " and the system's text for the error, both for a missing file and for
// a directory.
TEST(BadModel, AMissingFileIsRefusedWithItsReason) {
    TempDir dir;
    ResourceRegistry registry;
    Model model;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadModel(model, scenePath(dir.path, "none.3ds"), registry));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), dir.file("none.3ds") + ": No such file or directory\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadModel(model, dir.path.string(), registry));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), dir.path.string() + ": Is a directory\n");
}

// The hand-built base loads with one mesh of one triangle. So the refusals above come from the
// damage, not from the writer.
TEST(BadModel, TheCraftedGoodFileLoads) {
    TempDir dir;
    writeBytes(dir.file("good.3ds"), goodTriangle());
    ResourceRegistry registry;
    Model model;
    ASSERT_TRUE(loadModel(model, scenePath(dir.path, "good.3ds"), registry));
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0]->triangles.size(), 1u);
}

// Every proper prefix of a valid file, from 0 bytes up to one byte short, must be refused. The
// total count of newlines must equal the number of refusals.
TEST(BadModel, EveryTruncationIsRefused) {
    TempDir dir;
    ASSERT_TRUE(writeModel(dir.file("full.3ds"), {{"Wood", "wood.png"}},
                           {{"m",
                             {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}},
                             {{{0, 0}}, {{1, 0}}, {{0, 1}}},
                             {{0, 1, 2, "Wood"}}}}));
    std::vector<std::uint8_t> full = readBytes(dir.file("full.3ds"));
    ResourceRegistry registry;
    int refused = 0;
    testing::internal::CaptureStderr();
    for (std::size_t size = 0; size < full.size(); ++size) {
        // The size is cast to ptrdiff_t for the iterator arithmetic.
        writeBytes(dir.file("cut.3ds"), {full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)});
        Model model;
        refused += loadModel(model, scenePath(dir.path, "cut.3ds"), registry) ? 0 : 1;
    }
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, static_cast<int>(full.size()));
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), refused);
}

// Random bytes, and random damage to a good file: every outcome is allowed except a crash,
// a hang or an access out of bounds (the sanitizer build checks the last).
TEST(BadModel, RandomAndDamagedFilesNeverCrash) {
    TempDir dir;
    ASSERT_TRUE(writeModel(dir.file("full.3ds"), {{"Wood", "wood.png"}},
                           {{"m",
                             {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}},
                             {{{0, 0}}, {{1, 0}}, {{0, 1}}},
                             {{0, 1, 2, "Wood"}}}}));
    const std::vector<std::uint8_t> full = readBytes(dir.file("full.3ds"));
    // The fixed seed makes every run try the same 1500 files.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    ResourceRegistry registry;
    constexpr int kTrials = 1500;
    testing::internal::CaptureStderr();
    for (int trial = 0; trial < kTrials; ++trial) {
        std::vector<std::uint8_t> bytes;
        // One trial in three is noise under a valid top header; the other two change 1 to 4 random
        // bytes of the good file.
        if (trial % 3 == 0) {
            // Random content behind a valid top header, so that the walk goes deeper.
            std::size_t size = 6 + static_cast<std::size_t>(random() % 200);
            ChunkWriter w;
            std::size_t top = w.open(LIB3DS_M3DMAGIC);
            while (w.bytes.size() < size) {
                w.bytes.push_back(static_cast<std::uint8_t>(byte(random)));
            }
            w.close(top);
            bytes = w.bytes;
        } else {
            bytes = full;
            int hits = 1 + static_cast<int>(random() % 4);
            for (int h = 0; h < hits; ++h) {
                bytes[random() % bytes.size()] = static_cast<std::uint8_t>(byte(random));
            }
        }
        writeBytes(dir.file("noise.3ds"), bytes);
        Model model;
        // The result is ignored; only returning from the call matters, and the captured error
        // lines are discarded.
        loadModel(model, scenePath(dir.path, "noise.3ds"), registry);
    }
    testing::internal::GetCapturedStderr();
    SUCCEED();
}

// The validator must pass files from the fixture writer (two materials, one without a texture
// file) and the hand-built triangle, so its checks refuse only the damage above.
TEST(ThreeDsValidator, AcceptsWhatLib3dsWrites) {
    TempDir dir;
    ASSERT_TRUE(writeModel(dir.file("m.3ds"), {{"Wood", "wood.png"}, {"Paint", ""}},
                           {triangleMesh("Wood"), triangleMesh("Paint")}));
    ThreeDsValidator validator;
    EXPECT_TRUE(validator.validate(readBytes(dir.file("m.3ds")))) << validator.error();
    EXPECT_TRUE(validator.validate(goodTriangle())) << validator.error();
}
