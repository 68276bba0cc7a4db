// Fuzzes the PNG texture decoder. libpng drops every chunk whose CRC does not match, so
// mutated inputs would almost never get past the first chunk: the harness rewrites each
// chunk's CRC before the file is written, and the fuzzer's changes reach the decoder. (A
// wrong CRC is refused by libpng itself before any of our code sees the chunk.)
#include <vector>

#include "FuzzTempFile.h"
#include "geometry/PngLoader.h"

namespace {

/// Bytes of the PNG signature, of a chunk's length and type fields, and of its CRC.
constexpr size_t kSignatureBytes = 8;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kCrcBytes = 4;
/// The reflected CRC-32 polynomial of PNG (ISO 3309).
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

uint32_t crc32(const uint8_t* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (kCrcPolynomial & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

uint32_t bigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

/// Rewrites the CRC of every whole chunk; the walk stops at the first chunk cut short.
void fixChunkCrcs(std::vector<uint8_t>& file) {
    size_t pos = kSignatureBytes;
    while (pos <= file.size() && file.size() - pos >= kChunkHeaderBytes + kCrcBytes) {
        uint64_t length = bigEndian32(&file[pos]);
        if (length > file.size() - pos - kChunkHeaderBytes - kCrcBytes) {
            return;
        }
        size_t crcAt = pos + kChunkHeaderBytes + static_cast<size_t>(length);
        uint32_t crc = crc32(&file[pos + 4], 4 + static_cast<size_t>(length));
        for (int k = 0; k < 4; ++k) {
            file[crcAt + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
        }
        pos = crcAt + kCrcBytes;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    if (file.size() > kSignatureBytes) {
        fixChunkCrcs(file);
    }
    std::string path = writeFuzzInput(file.data(), file.size(), ".png");
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<unsigned char> pixels = loadPng(path, width, height, hasAlpha);
    if (pixels.empty()) {
        if (width != 0 || height != 0) {
            __builtin_trap();
        }
        return 0;
    }
    // The buffer must be exactly what the reported shape says, and every byte readable.
    if (width <= 0 || height <= 0 || static_cast<unsigned>(width) > kMaxPngSide ||
        static_cast<unsigned>(height) > kMaxPngSide ||
        pixels.size() != static_cast<size_t>(width) * height * (hasAlpha ? 4 : 3)) {
        __builtin_trap();
    }
    volatile unsigned char last = pixels.back();
    (void)last;
    return 0;
}
