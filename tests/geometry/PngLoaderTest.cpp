// PNG decoding: every colour type and depth comes out as packed 8-bit RGB or RGBA rows from
// the top; damaged or foreign files give no pixels and one line on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportFixtures.h"
#include "geometry/PngLoader.h"

using namespace fixtures;

namespace {

// One decode expectation: the name goes to SCOPED_TRACE so a failure names its layout, hasAlpha is
// the flag the loader must report, and pixels are packed rows from the top at 3 bytes per pixel
// without alpha or 4 with it.
struct DecodeCase {
    const char* name;
    PngFixture png;
    bool hasAlpha;
    std::vector<unsigned char> pixels;  // expected, 2 x 2 unless the fixture says otherwise
};

// Sets only colour type, bit depth and raw sample rows; every other field keeps the PngFixture
// default, which the decode test expects to give a 2 x 2 image.
PngFixture pngFixture(int colorType, int bitDepth, std::vector<std::uint8_t> rows) {
    PngFixture s;
    s.colorType = colorType;
    s.bitDepth = bitDepth;
    s.rows = std::move(rows);
    return s;
}

std::vector<DecodeCase> decodeCases() {
    std::vector<DecodeCase> cases;
    // Four pixels of 3 bytes each, 12 in all, must come back byte for byte.
    cases.push_back({"8-bit RGB",
                     pngFixture(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                     false,
                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    cases.push_back(
        {"8-bit RGBA",
         pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
         true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
    // Indices 0, 1, 1, 0 pick the two palette entries in a diagonal pattern, so the output is
    // {10,20,30}, {40,50,60}, {40,50,60}, {10,20,30}.
    PngFixture palette = pngFixture(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0});
    palette.palette = {{10, 20, 30}, {40, 50, 60}};
    cases.push_back({"palette", palette, false, {10, 20, 30, 40, 50, 60, 40, 50, 60, 10, 20, 30}});
    PngFixture translucent = palette;
    // Only index 0 has an alpha entry, giving alpha 128; index 1 has none and comes out at 255.
    // The whole image then switches to RGBA.
    translucent.paletteAlpha = {128};
    cases.push_back({"palette with transparency",
                     translucent,
                     true,
                     {10, 20, 30, 128, 40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 128}});
    // 16-bit samples keep their high byte.
    cases.push_back({"16-bit RGB",
                     pngFixture(PNG_COLOR_TYPE_RGB, 16,
                                {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0}),
                     false,
                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    // Each grey sample is copied into R, G and B, so 100 becomes 100, 100, 100.
    cases.push_back({"8-bit grey",
                     pngFixture(PNG_COLOR_TYPE_GRAY, 8, {0, 100, 200, 255}),
                     false,
                     {0, 0, 0, 100, 100, 100, 200, 200, 200, 255, 255, 255}});
    // Each row is one byte read from its high bit: 0x80 gives 1, 0 (white, black) and 0x40 gives
    // 0, 1 (black, white). A set bit expands to 255.
    cases.push_back({"1-bit grey",
                     pngFixture(PNG_COLOR_TYPE_GRAY, 1, {0x80, 0x40}),
                     false,
                     {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}});
    // Each (grey, alpha) pair becomes grey, grey, grey, alpha, so 10, 1 becomes 10, 10, 10, 1.
    cases.push_back({"grey with alpha",
                     pngFixture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 1, 20, 2, 30, 3, 40, 4}),
                     true,
                     {10, 10, 10, 1, 20, 20, 20, 2, 30, 30, 30, 3, 40, 40, 40, 4}});
    // The expected pixels show samples of 0 turning fully transparent and samples of 9 staying
    // opaque, so a grey image with a transparent value must report alpha.
    PngFixture greyKey = pngFixture(PNG_COLOR_TYPE_GRAY, 8, {0, 9, 9, 0});
    greyKey.greyTransparent = true;
    cases.push_back({"grey with a transparent value",
                     greyKey,
                     true,
                     {0, 0, 0, 0, 9, 9, 9, 255, 9, 9, 9, 255, 0, 0, 0, 0}});
    // Same bytes as the 8-bit RGB case, so the decoded result must not depend on interlacing.
    PngFixture interlaced = pngFixture(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    interlaced.interlaced = true;
    cases.push_back({"interlaced RGB", interlaced, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    return cases;
}

}  // namespace

// Every case rewrites the same t.png in one directory, so each fixture overwrites the previous
// file.
TEST(PngLoader, DecodesEveryLayoutToPackedRgbOrRgba) {
    TempDir dir;
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writePng(dir.file("t.png"), c.png));
        // The out-parameters start at -1 and at the opposite of the expected alpha flag, so a
        // loader that never writes them fails the checks.
        int width = -1;
        int height = -1;
        bool hasAlpha = !c.hasAlpha;
        std::vector<unsigned char> pixels = loadPng(dir.file("t.png"), width, height, hasAlpha);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(hasAlpha, c.hasAlpha);
        EXPECT_EQ(pixels, c.pixels);
    }
}

TEST(PngLoader, RefusesDamagedForeignAndOversizedFilesWithOneLine) {
    TempDir dir;
    // A 64 x 64 RGB image of value 7 serves as the source that the damaged copies are cut from.
    PngFixture rgb = pngFixture(PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(64 * 64 * 3, 7));
    rgb.width = 64;
    rgb.height = 64;
    ASSERT_TRUE(writePng(dir.file("full.png"), rgb));
    std::vector<std::uint8_t> full = readBytes(dir.file("full.png"));
    writeBytes(dir.file("truncated.png"),
               {full.begin(), full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2)});
    // The first 8 bytes are the PNG signature alone, with no chunks after it.
    writeBytes(dir.file("header-only.png"), {full.begin(), full.begin() + 8});
    writeBytes(dir.file("text.png"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '\n'});
    std::vector<std::uint8_t> badCrc = full;
    // Byte 20 is the first byte of the height field, so the header chunk's stored CRC no longer
    // matches its data.
    badCrc[20] ^= 0xFF;  // inside the header chunk
    writeBytes(dir.file("bad-crc.png"), badCrc);
    // The width is 8 past kMaxPngSide, so the file is well formed but too wide; at 1 bit per pixel
    // its single row stays small.
    PngFixture wide =
        pngFixture(PNG_COLOR_TYPE_GRAY, 1, std::vector<std::uint8_t>(((kMaxPngSide + 8) / 8 + 1) * 1, 0));
    wide.width = static_cast<int>(kMaxPngSide + 8);
    wide.height = 1;
    ASSERT_TRUE(writePng(dir.file("wide.png"), wide));

    // missing.png is never written, so the open itself fails.
    const char* names[] = {"truncated.png", "header-only.png", "text.png",
                           "bad-crc.png",   "wide.png",        "missing.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        int width = -1;
        int height = -1;
        bool hasAlpha = true;
        // Standard error is captured only around the call, so the checks see nothing but the
        // loader's output.
        testing::internal::CaptureStderr();
        std::vector<unsigned char> pixels = loadPng(dir.file(name), width, height, hasAlpha);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(pixels.empty());
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_FALSE(hasAlpha);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        // rfind at position 0 tests that the message starts with the path and ": ".
        EXPECT_EQ(errors.rfind(dir.file(name) + ": ", 0), 0u) << errors;
    }
}

TEST(PngLoader, OpensBackslashPathsWithSlashes) {
    TempDir dir;
    ASSERT_TRUE(
        writePng(dir.file("t.png"), pngFixture(PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(12, 1))));
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    // Twelve bytes is 2 x 2 x 3, so a full decode shows the path built by scenePath was opened.
    EXPECT_EQ(loadPng(scenePath(dir.path, "t.png"), width, height, hasAlpha).size(), 12u);
}

TEST(PngLoader, AChunkClaimingMoreBytesThanTheFileHoldsIsRefusedBeforeLibpngReadsIt) {
    // 41 bytes found by fuzzing: a valid header chunk, then a text chunk whose length field
    // claims 0x60543682 bytes (1.6 GB). libpng allocated and cleared that much before it found
    // the file short; the walk over the chunk lengths refuses the file before libpng starts,
    // whether the claiming chunk's header is cut short or whole.
    const std::vector<std::uint8_t> found = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00,
                                             0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,
                                             0x08, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x95, 0x47, 0x09, 0xfa,
                                             0x60, 0x54, 0x36, 0x82, 0x69, 0x54, 0x58, 0x74};
    std::vector<std::uint8_t> whole = found;
    // Four more bytes change the refusal from the chunk being cut short to its length running past
    // the end of the file, as the two reasons state.
    whole.insert(whole.end(), {'t', 'e', 'x', 't'});
    // The cases hold references to the two vectors above, which outlive the loop.
    const struct {
        const std::vector<std::uint8_t>& bytes;
        const char* reason;
    } cases[] = {{found, "chunk at offset 33 is cut short"},
                 {whole, "chunk at offset 33 claims 1616131714 bytes, past the end of the file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TempDir dir;
        writeBytes(dir.file("claim.png"), c.bytes);
        int width = -1;
        int height = -1;
        bool hasAlpha = true;
        testing::internal::CaptureStderr();
        std::vector<unsigned char> pixels = loadPng(dir.file("claim.png"), width, height, hasAlpha);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(pixels.empty());
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        // The whole message must match exactly: the path, ": ", the reason and one newline.
        EXPECT_EQ(errors, dir.file("claim.png") + ": " + c.reason + "\n");
    }
}
