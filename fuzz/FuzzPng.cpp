// Fuzzes the PNG texture decoder.
#include <cstdio>

#include "FuzzTempFile.h"
#include "geometry/PngLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::freopen("/dev/null", "w", stderr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = writeFuzzInput(data, size, ".png");
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<unsigned char> pixels = loadPng(path, width, height, hasAlpha);
    if (!pixels.empty()) {
        // Touch the last byte the decoder claims to have written.
        volatile unsigned char last = pixels[static_cast<size_t>(width) * height * (hasAlpha ? 4 : 3) - 1];
        (void)last;
    }
    return 0;
}
