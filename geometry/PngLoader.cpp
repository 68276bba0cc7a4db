// libpng reports errors by longjmp to the point set with setjmp. The function holding that
// point (decode) keeps only trivially destructible locals and fills buffers owned by its
// caller, so a jump out of libpng skips no destructor; the caller releases libpng's
// structures and the file whatever the outcome.
#include "geometry/PngLoader.h"

#include <png.h>
#include <sys/types.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/Console.h"

namespace {

/// Bytes of the PNG signature checked before libpng takes over.
constexpr std::size_t kSignatureBytes = 8;
/// Room for libpng's error text (bytes).
constexpr std::size_t kMessageCapacity = 200;
/// Channels of the decoded RGB and RGBA pixels.
constexpr int kRgbChannels = 3;
constexpr int kRgbaChannels = 4;
/// Bits per channel of the decoded pixels.
constexpr int kDecodedBitDepth = 8;
/// Bytes of a chunk's length and type fields, and of the CRC after its data.
constexpr off_t kChunkHeaderBytes = 8;
constexpr off_t kChunkCrcBytes = 4;
/// Type of the chunk that ends the image.
constexpr char kEndChunkType[] = "IEND";

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[kMessageCapacity] = "";  // libpng's text of the error that stopped decoding
};

struct ImageShape {
    png_uint_32 width = 0;   // pixels
    png_uint_32 height = 0;  // pixels
    int channels = 0;        // 3 (RGB) or 4 (RGBA) after the conversions
};

void onPngError(png_structp png, png_const_charp text) {
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", text);
    png_longjmp(png, 1);
}

// Warnings describe recoverable oddities (an unknown ancillary chunk, a bad gamma value);
// the image is still delivered, so they are not shown.
void onPngWarning(png_structp, png_const_charp) {}

void report(const std::string& path, const char* reason) {
    consolePrint(ConsoleLevel::Warning, "%s: %s\n", path.c_str(), reason);
}

// libpng takes a chunk's length from its header and allocates that much before it reads the
// data: a 41-byte file whose text chunk claims 1.6 GB costs 1.6 GB and seconds of clearing
// memory before the read fails. So every chunk must lie inside the file before libpng sees
// it, which bounds what libpng allocates for a chunk by the size of the file. The walk starts
// after the signature and leaves the file there; it ends at the end chunk or the file's end.
bool chunksFitInFile(FILE* file, char* reason, std::size_t capacity) {
    if (fseeko(file, 0, SEEK_END) != 0) {
        std::snprintf(reason, capacity, "%s", std::strerror(errno));
        return false;
    }
    const off_t size = ftello(file);
    off_t pos = static_cast<off_t>(kSignatureBytes);
    while (pos < size) {
        unsigned char header[kChunkHeaderBytes];
        if (size - pos < kChunkHeaderBytes + kChunkCrcBytes || fseeko(file, pos, SEEK_SET) != 0 ||
            std::fread(header, 1, sizeof header, file) != sizeof header) {
            std::snprintf(reason, capacity, "chunk at offset %lld is cut short", static_cast<long long>(pos));
            return false;
        }
        const off_t length = static_cast<off_t>(png_get_uint_32(header));
        if (length > size - pos - kChunkHeaderBytes - kChunkCrcBytes) {
            std::snprintf(reason, capacity,
                          "chunk at offset %lld claims %lld bytes, past the end of the file",
                          static_cast<long long>(pos), static_cast<long long>(length));
            return false;
        }
        pos += kChunkHeaderBytes + length + kChunkCrcBytes;
        if (std::memcmp(header + kChunkHeaderBytes / 2, kEndChunkType, kChunkHeaderBytes / 2) == 0) {
            break;
        }
    }
    if (fseeko(file, static_cast<off_t>(kSignatureBytes), SEEK_SET) != 0) {
        std::snprintf(reason, capacity, "%s", std::strerror(errno));
        return false;
    }
    return true;
}

bool decode(PngReader& reader, FILE* file, std::vector<unsigned char>& pixels, std::vector<png_bytep>& rows,
            ImageShape& shape) {
    if (setjmp(png_jmpbuf(reader.png))) {
        return false;
    }
    png_init_io(reader.png, file);
    png_set_sig_bytes(reader.png, static_cast<int>(kSignatureBytes));
    png_set_user_limits(reader.png, kMaxPngSide, kMaxPngSide);
    png_read_info(reader.png, reader.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(reader.png, reader.info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    // Every layout is brought to 8-bit RGB or RGBA: palettes and grey expanded, a
    // transparency chunk turned into an alpha channel, 16-bit samples reduced.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(reader.png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < kDecodedBitDepth) {
        png_set_expand_gray_1_2_4_to_8(reader.png);
    }
    if (png_get_valid(reader.png, reader.info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(reader.png);
    }
    if (bitDepth > kDecodedBitDepth) {
        png_set_strip_16(reader.png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(reader.png);
    }
    png_set_interlace_handling(reader.png);
    png_read_update_info(reader.png, reader.info);

    // The row size comes from libpng after the conversions, never from the header alone.
    int channels = png_get_channels(reader.png, reader.info);
    std::size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
    if ((channels != kRgbChannels && channels != kRgbaChannels) ||
        png_get_bit_depth(reader.png, reader.info) != kDecodedBitDepth ||
        rowBytes != static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)) {
        std::snprintf(reader.message, sizeof reader.message, "unsupported pixel layout");
        return false;
    }

    pixels.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 i = 0; i < height; ++i) {
        rows[i] = pixels.data() + rowBytes * i;
    }
    png_read_image(reader.png, rows.data());
    png_read_end(reader.png, nullptr);
    shape.width = width;
    shape.height = height;
    shape.channels = channels;
    return true;
}

}  // namespace

std::vector<unsigned char> loadPng(const std::string& name, int& width, int& height, bool& hasAlpha) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    width = 0;
    height = 0;
    hasAlpha = false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        report(path, std::strerror(errno));
        return {};
    }
    unsigned char signature[kSignatureBytes];
    if (std::fread(signature, 1, kSignatureBytes, file) != kSignatureBytes ||
        png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        std::fclose(file);
        report(path, "not a PNG image");
        return {};
    }

    char reason[kMessageCapacity];
    if (!chunksFitInFile(file, reason, sizeof reason)) {
        std::fclose(file);
        report(path, reason);
        return {};
    }

    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onPngError, onPngWarning);
    if (reader.png != nullptr) {
        reader.info = png_create_info_struct(reader.png);
    }
    if (reader.info == nullptr) {
        png_destroy_read_struct(&reader.png, nullptr, nullptr);
        std::fclose(file);
        report(path, "out of memory for the PNG decoder");
        return {};
    }

    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    ImageShape shape;
    bool decoded = decode(reader, file, pixels, rows, shape);
    png_destroy_read_struct(&reader.png, &reader.info, nullptr);
    std::fclose(file);
    if (!decoded) {
        report(path, reader.message);
        return {};
    }
    width = static_cast<int>(shape.width);
    height = static_cast<int>(shape.height);
    hasAlpha = shape.channels == kRgbaChannels;
    return pixels;
}
