#include "render/Font.h"

#include <GL/gl.h>
#include <ft2build.h>

#include <cstdio>
#include <vector>
#include FT_FREETYPE_H

namespace {

/// Font files in order of preference: a bold monospace face with a heavy stroke.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
};

/// Code points of Windows-1252 codes 128 to 159 (0 where the page defines no character).
constexpr unsigned kAnsiHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

/// First and last code of the range that kAnsiHighControls covers.
constexpr int kAnsiTableFirst = 128;
constexpr int kAnsiTableLast = 159;
/// First printable character code; codes below it draw an empty cell.
constexpr int kFirstPrintable = 32;
/// The character whose advance stands for every character's.
constexpr int kAdvanceSample = 'M';

float builtAdvance = 0.0f;
/// Pending GL errors discarded before the lists are built (each call returns one).
constexpr int kMaxStaleErrors = 16;
/// 26.6 fixed point: FreeType sizes and advances are in 1/64 pixel.
constexpr int kFixedPointOne = 64;

/// One glyph as glBitmap wants it: rows from the bottom up, each padded to a whole byte.
struct GlyphBitmap {
    int width = 0;
    int rows = 0;
    float xOrigin = 0.0f;
    float yOrigin = 0.0f;
    float advance = 0.0f;
    std::vector<GLubyte> bits;
};

/// Renders code point cp as a 1-bit glyph; an empty glyph with the face's advance when the
/// code point is a control code or the face cannot render it.
GlyphBitmap renderGlyph(FT_Face face, unsigned cp) {
    GlyphBitmap g;
    g.advance = static_cast<float>(face->size->metrics.max_advance) / kFixedPointOne;
    if (cp < static_cast<unsigned>(kFirstPrintable) || cp == 0x7F) {
        return g;
    }
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) {
        return g;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = static_cast<float>(slot->advance.x) / kFixedPointOne;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    // glBitmap places the bitmap's lower-left corner at the raster position minus the origin;
    // bitmap_top is the height of the top row above the baseline.
    g.xOrigin = static_cast<float>(-slot->bitmap_left);
    g.yOrigin = static_cast<float>(g.rows - slot->bitmap_top);
    int bytesPerRow = (g.width + 7) / 8;
    g.bits.resize(static_cast<size_t>(bytesPerRow) * static_cast<size_t>(g.rows));
    for (int r = 0; r < g.rows; ++r) {
        // FreeType's rows run top-down, glBitmap's bottom-up.
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        GLubyte* dst = g.bits.data() + static_cast<size_t>(g.rows - 1 - r) * bytesPerRow;
        for (int b = 0; b < bytesPerRow; ++b) {
            dst[b] = src[b];
        }
    }
    return g;
}

}  // namespace

float fontAdvance() {
    return builtAdvance;
}

const char* findFontFile() {
    for (const char* path : kFontFiles) {
        if (FILE* f = std::fopen(path, "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return nullptr;
}

unsigned ansiToUnicode(int code) {
    if (code >= kAnsiTableFirst && code <= kAnsiTableLast) {
        return kAnsiHighControls[code - kAnsiTableFirst];
    }
    return static_cast<unsigned>(code);
}

int unicodeToAnsi(unsigned codepoint) {
    if (codepoint == 0) {
        return 0;
    }
    for (int code = 0; code <= 255; ++code) {
        if (ansiToUnicode(code) == codepoint) {
            return code;
        }
    }
    return -1;
}

bool buildFontLists(const char* fontPath) {
    if (fontPath == nullptr) {
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return false;
    }
    FT_Face face = nullptr;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = kFontCellHeight * kFixedPointOne;
    if (FT_New_Face(library, fontPath, 0, &face) != 0 || FT_Request_Size(face, &request) != 0) {
        FT_Done_FreeType(library);
        return false;
    }
    // Forget errors raised before, so that the check below sees only the font's.
    for (int i = 0; i < kMaxStaleErrors && glGetError() != GL_NO_ERROR; ++i) {
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // A glyph without ink still needs a valid pointer: a 0 x 0 bitmap with a null one is
    // refused inside a display list by some drivers, and its advance lost with it.
    static const GLubyte kNoInk = 0;
    for (int code = 0; code < kFontGlyphCount; ++code) {
        GlyphBitmap g = renderGlyph(face, ansiToUnicode(code));
        if (code == kAdvanceSample) {
            builtAdvance = g.advance;
        }
        glNewList(kFontListBase + static_cast<unsigned>(code), GL_COMPILE);
        glBitmap(g.width, g.rows, g.xOrigin, g.yOrigin, g.advance, 0.0f,
                 g.bits.empty() ? &kNoInk : g.bits.data());
        glEndList();
    }
    glPopClientAttrib();
    glListBase(0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glGetError() == GL_NO_ERROR;
}
