#include "render/WindowNative.h"

#include <bit>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <X11/Xutil.h>

namespace {

/// Bits per channel of the pixels handed out.
constexpr int kChannelBits = 8;
constexpr unsigned kChannelMax = 255;

/// Set by the error handler installed around the image request.
bool imageRequestFailed = false;

int onImageError(Display*, XErrorEvent*) {
    imageRequestFailed = true;
    return 0;
}

/// The channel of pixel selected by mask, scaled to 8 bits.
unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long v = (pixel & mask) >> shift;
    if (bits >= kChannelBits) {
        return static_cast<unsigned char>(v >> (bits - kChannelBits));
    }
    return static_cast<unsigned char>(v * kChannelMax / ((1ul << bits) - 1));
}

}  // namespace

bool readWindowContents(GLFWwindow* window, int width, int height, std::vector<unsigned char>& rgb) {
    Display* display = glfwGetX11Display();
    Window xWindow = glfwGetX11Window(window);
    if (display == nullptr || xWindow == 0 || width <= 0 || height <= 0) {
        return false;
    }
    // The request fails with an X error (not a null result alone) when part of the window is off
    // the screen; the default handler would end the program.
    XSync(display, False);
    imageRequestFailed = false;
    XErrorHandler previous = XSetErrorHandler(onImageError);
    XImage* image = XGetImage(display, xWindow, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (image == nullptr || imageRequestFailed) {
        if (image != nullptr) {
            XDestroyImage(image);
        }
        return false;
    }
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            *out++ = channel(p, image->red_mask);
            *out++ = channel(p, image->green_mask);
            *out++ = channel(p, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
}
