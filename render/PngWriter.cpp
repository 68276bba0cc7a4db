/*
 * Writes an RGB pixel buffer to a PNG file through libpng. writeRgbPng opens the file and builds a
 * table of row pointers into the caller's pixels. writeRows then runs the encoder under a setjmp
 * guard. libpng's error callback copies its message into the PngErrors buffer passed as the error
 * pointer and jumps back into writeRows; warnings are dropped. A failure at any step, including
 * the final fclose, removes the partial file and hands the message to the caller.
 */
#include "render/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

/// Room for libpng's error text (bytes).
constexpr size_t kMessageSize = 256;

struct PngErrors {
    char message[kMessageSize];
};

void onPngError(png_structp png, png_const_charp text) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    // "%s" keeps libpng's text from being read as a format; messages longer than 255 bytes are
    // cut.
    std::snprintf(errors->message, kMessageSize, "%s", text);
    // png_longjmp does not return; control resumes at the setjmp in writeRows with a nonzero
    // value.
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back to the setjmp below: only trivially destructible
// objects may live in this function.
bool writeRows(FILE* file, int width, int height, png_bytep* rows, PngErrors* errors) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, errors, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(errors->message, kMessageSize, "cannot set up the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(errors->message, kMessageSize, "cannot set up the PNG encoder");
        return false;
    }
    // setjmp returns nonzero only when onPngError jumps back. png and info are plain pointers, so
    // the jump skips no destructor, and both structs are freed here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Bit depth 8 with PNG_COLOR_TYPE_RGB means 3 bytes per pixel, which matches rowBytes in
    // writeRgbPng.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeRgbPng(const char* path, int width, int height, const unsigned char* pixels, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the image is empty";
        return false;
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // Example: width 640 gives 1920 bytes per row, so row r starts at pixels + 1920 r.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t r = 0; r < rows.size(); ++r) {
        // png_bytep is non-const, so pointers into the caller's const buffer are cast to fit
        // png_write_image.
        rows[r] = const_cast<png_bytep>(pixels + r * rowBytes);
    }
    PngErrors errors{};
    bool written = writeRows(file, width, height, rows.data(), &errors);
    // fclose flushes buffered data, so a failing close after a successful encode still leaves an
    // incomplete file. If writeRows already failed, its own message is kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        std::snprintf(errors.message, kMessageSize, "%s", std::strerror(errno));
    }
    if (!written) {
        error = errors.message;
        // Removes the partial file so that no file is left behind on failure.
        std::remove(path);
    }
    return written;
}
