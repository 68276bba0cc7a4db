// The window-system layer over GLFW: the window and its GL context, the event callbacks that
// fill the input fields and type characters, the buffer swap and the screenshot.
#include "render/Window.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "render/Font.h"
#include "render/InputHandler.h"
#include "render/PngWriter.h"
#include "render/RenderMath.h"
#include "render/WindowNative.h"
#include "render/WindowOverlay.h"

namespace {

/// Room for the window system's last error description (bytes).
constexpr size_t kReasonSize = 512;
/// Keys that type a control character (Esc 27, carriage return 13, tab 9, backspace 8) but
/// that the window system reports only as key events, never as characters.
struct ControlKey {
    // GLFW key code.
    int key;
    // Character typed for that key.
    int ch;
};
// Searched in order by keyEvent; both Enter keys type 13.
constexpr ControlKey kControlKeys[] = {
    {GLFW_KEY_ESCAPE, 27}, {GLFW_KEY_ENTER, 13},    {GLFW_KEY_KP_ENTER, 13},
    {GLFW_KEY_TAB, 9},     {GLFW_KEY_BACKSPACE, 8},
};

// Holds the latest GLFW error text, cut to kReasonSize - 1 bytes; createWindow empties it first,
// so windowFailure shows only a reason from the current attempt.
char lastReason[kReasonSize];

void onGlfwError(int, const char* description) {
    // The "%s" format copies the text as it is, so a percent sign in it is never read as a
    // conversion, and snprintf always ends the copy with a terminator.
    std::snprintf(lastReason, kReasonSize, "%s", description);
}

}  // namespace

/// Character code of Esc.
constexpr int kEscape = 27;

Window::Window(InputHandler* input) : input(input) {
    // The static GLFW callbacks get only a GLFWwindow pointer; registering lets windowOf map that
    // back to this object.
    windowRegistry().push_back(this);
}

Window::~Window() {
    // The window is destroyed while the object is still registered, and only then removed, so
    // windowOf never returns this object once it is gone.
    releaseContext();
    std::vector<Window*>& windows = windowRegistry();
    std::erase(windows, this);
}

std::vector<Window*>& Window::windowRegistry() {
    static std::vector<Window*> windows;
    return windows;
}

// Linear search of the registry; a handle that no registered Window holds gives null, and every
// callback then does nothing.
Window* Window::windowOf(GLFWwindow* w) {
    for (Window* window : windowRegistry()) {
        if (window->handle == w) {
            return window;
        }
    }
    return nullptr;
}

void Window::getMouse(int& x, int& y, int& wheelSum, bool& left, bool& right) const {
    x = mouseX;
    y = mouseY;
    wheelSum = wheel;
    left = leftButton;
    right = rightButton;
}

void Window::character(int ch, bool repeat) {
    // A repeated H is dropped even without an input handler; a repeated Esc is not, so each
    // auto-repeat of Esc asks to quit again.
    if ((ch == 'h' || ch == 'H') && repeat) {
        return;  // holding H toggles the help once
    }
    if (input == nullptr) {
        return;
    }
    // Esc never reaches onTypedChar; it only asks to quit.
    if (ch == kEscape) {
        input->onQuitRequest();
        return;
    }
    input->onTypedChar(ch);
}

void Window::windowFailure(const char* text, const char* caption) {
    // An empty lastReason means GLFW reported nothing, so the line leaves out the parenthesised
    // reason.
    if (lastReason[0] != '\0') {
        std::fprintf(stderr, "%s: %s (%s); run with --headless to go without a window\n", caption, text,
                     lastReason);
    } else {
        std::fprintf(stderr, "%s: %s; run with --headless to go without a window\n", caption, text);
    }
    // Closes whatever got opened, so a failed createWindow leaves hasWindow false.
    releaseContext();
}

bool Window::createWindow(int requestedWidth, int requestedHeight, int colorBits, bool fullScreenMode) {
    // With a window already open nothing changes and the result is true, even when the requested
    // size or mode differ.
    if (hasWindow()) {
        return true;
    }
    lastReason[0] = '\0';
    // The error callback is set before glfwInit, so an error raised during initialisation also
    // lands in lastReason.
    glfwSetErrorCallback(onGlfwError);
    if (glfwInit() != GLFW_TRUE) {
        windowFailure("Failed to register the window class", "Window Reg Error");
        return false;
    }
    width = requestedWidth;
    height = requestedHeight;

    // Centred on the primary screen; each half an integer division.
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* screen = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    // Example: a 1920 x 1080 screen and an 800 x 600 request give x = 960 - 400 = 560 and y = 540
    // - 300 = 240. Without a monitor or video mode the window goes to 0, 0.
    int x = screen != nullptr ? screen->width / 2 - requestedWidth / 2 : 0;
    int y = screen != nullptr ? screen->height / 2 - requestedHeight / 2 : 0;
    fullScreen = fullScreenMode;
    GLFWmonitor* fullScreenMonitor = nullptr;
    glfwDefaultWindowHints();
    if (fullScreen) {
        if (monitor != nullptr) {
            fullScreenMonitor = monitor;
        } else {
            fullScreen = false;
            std::fprintf(stderr, "Display Error: Your system doesn't support this screen resolution\n");
            glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
            x = 0;
            y = 0;
        }
    }

    // Double-buffered RGBA with a depth buffer; no alpha, stencil or accumulation buffers. No
    // version is asked for, so the context is a compatibility one with the fixed-function pipeline.
    ChannelBits bits = channelBitsFor(colorBits);
    // Created hidden, so it is moved to its centred position before it first appears.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_RED_BITS, bits.red);
    glfwWindowHint(GLFW_GREEN_BITS, bits.green);
    glfwWindowHint(GLFW_BLUE_BITS, bits.blue);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, kDepthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    GLFWwindow* created =
        glfwCreateWindow(requestedWidth, requestedHeight, kWindowTitle, fullScreenMonitor, nullptr);
    if (created == nullptr) {
        // glfwGetError returns the code of the last error, which tells a pixel format that could
        // not be met from other failures.
        if (glfwGetError(nullptr) == GLFW_FORMAT_UNAVAILABLE) {
            windowFailure("Failed to find pixel format", "Pixel Format Error");
        } else {
            windowFailure("Failed to Create the OpenGL Rendering Context", "OpenGL Rendering Context Error");
        }
        return false;
    }
    handle = created;
    glfwMakeContextCurrent(handle);
    if (glfwGetCurrentContext() != handle) {
        windowFailure("Failed to Make OpenGL Rendering Context Current", "OpenGL Rendering Context Error");
        return false;
    }
    // Installed only once the context is current, because the size callback calls glViewport.
    installCallbacks(handle);

    glViewport(0, 0, width, height);
    const GLfloat noAmbient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // The global ambient term of the fixed-function light model is zeroed, so ambient light comes
    // only from each light's own ambient colour.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    // A full-screen window sits on its monitor, so only a windowed one is moved.
    if (fullScreenMonitor == nullptr) {
        glfwSetWindowPos(handle, x, y);
    }
    glfwShowWindow(handle);
    // The window system may have given another client size than asked for.
    int clientWidth = 0;
    int clientHeight = 0;
    // sizeEvent stores the real framebuffer size and sets the viewport from it.
    glfwGetFramebufferSize(handle, &clientWidth, &clientHeight);
    sizeEvent(clientWidth, clientHeight);

    // The font is built last because it needs the current context; its failure also closes the
    // window.
    if (!buildFontLists(findFontFile())) {
        windowFailure("Failed to Make OpenGL font", "OpenGL Rendering Context Error");
        return false;
    }
    return true;
}

void Window::releaseContext() {
    // The overlay is told while the context is still current, so it can free what it keeps there.
    if (overlay != nullptr) {
        overlay->windowClosing();
        overlay = nullptr;
    }
    if (handle != nullptr) {
        // The context is detached only when it is this window's, so another current context is
        // left alone.
        if (glfwGetCurrentContext() == handle) {
            glfwMakeContextCurrent(nullptr);
        }
        glfwDestroyWindow(handle);
    }
    // Cleared on every path, so hasWindow is false afterwards even when no window was open.
    handle = nullptr;
    fullScreen = false;
    // The window system itself stays initialised until the process ends: closing its display
    // would unload the GL driver, and with it the code that later frames and leak checks
    // attribute their allocations to.
}

void Window::installCallbacks(GLFWwindow* w) {
    glfwSetWindowCloseCallback(w, [](GLFWwindow* win) {
        if (Window* r = windowOf(win)) {
            r->closeEvent();
        }
    });
    glfwSetFramebufferSizeCallback(w, [](GLFWwindow* win, int cw, int ch) {
        if (Window* r = windowOf(win)) {
            r->sizeEvent(cw, ch);
        }
    });
    // The scancode and modifier arguments are dropped; keyEvent works from the key code and action
    // only.
    glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int, int action, int) {
        if (Window* r = windowOf(win)) {
            r->keyEvent(key, action);
        }
    });
    glfwSetCharCallback(w, [](GLFWwindow* win, unsigned codepoint) {
        if (Window* r = windowOf(win)) {
            r->charEvent(codepoint);
        }
    });
    glfwSetCursorPosCallback(w, [](GLFWwindow* win, double x, double y) {
        if (Window* r = windowOf(win)) {
            r->cursorEvent(x, y);
        }
    });
    glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int button, int action, int) {
        if (Window* r = windowOf(win)) {
            r->buttonEvent(button, action);
        }
    });
    glfwSetScrollCallback(w, [](GLFWwindow* win, double, double notches) {
        if (Window* r = windowOf(win)) {
            r->scrollEvent(notches);
        }
    });
    // One dropEvent per path, in the order GLFW gives them.
    glfwSetDropCallback(w, [](GLFWwindow* win, int count, const char** paths) {
        if (Window* r = windowOf(win)) {
            for (int i = 0; i < count; ++i) {
                r->dropEvent(paths[i]);
            }
        }
    });
}

bool Window::overlayWantsMouse() const {
    return overlay != nullptr && overlay->wantsMouse();
}

bool Window::overlayWantsKeyboard() const {
    return overlay != nullptr && overlay->wantsKeyboard();
}

void Window::keyEvent(int key, int action) {
    // Releases do nothing here. While the overlay has the keyboard, lastKeyRepeated keeps its old
    // value.
    if (action == GLFW_RELEASE || overlayWantsKeyboard()) {
        return;
    }
    bool repeat = action == GLFW_REPEAT;
    // GLFW's character callback carries no repeat flag, so charEvent takes it from the key event
    // of the same stroke.
    lastKeyRepeated = repeat;
    if (key == GLFW_KEY_F1) {
        if (!repeat && input != nullptr) {
            input->onTypedChar('h');
        }
        return;
    }
    if (key == GLFW_KEY_HOME) {
        if (!repeat && input != nullptr) {
            input->onHomeKey();
        }
        return;
    }
    if (key == GLFW_KEY_F5) {
        if (!repeat && input != nullptr) {
            input->onReloadKey();
        }
        return;
    }
    // Keys neither handled above nor in the table do nothing here; printable characters arrive
    // through charEvent.
    for (const ControlKey& c : kControlKeys) {
        if (c.key == key) {
            character(c.ch, repeat);
            return;
        }
    }
}

void Window::charEvent(unsigned codepoint) {
    if (overlayWantsKeyboard()) {
        return;
    }
    // The application's commands are bytes of the Windows-1252 page; other characters are dropped.
    int ch = unicodeToAnsi(codepoint);
    // A negative result from unicodeToAnsi is dropped.
    if (ch >= 0) {
        character(ch, lastKeyRepeated);
    }
}

void Window::cursorEvent(double x, double y) {
    mouseX = cursorCoordinate(x);
    mouseY = cursorCoordinate(y);
    // A press the overlay took must not come back as a held button.
    if (hasWindow() && !overlayWantsMouse()) {
        leftButton = glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
        rightButton = glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS;
        middleButton = glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_MIDDLE) == GLFW_PRESS;
    }
}

void Window::buttonEvent(int button, int action) {
    // Only presses are filtered. A release always passes, so a button pressed before the overlay
    // took the mouse is still seen released.
    if (action == GLFW_PRESS && overlayWantsMouse()) {
        return;
    }
    if (button == GLFW_MOUSE_BUTTON_LEFT) {
        leftButton = action == GLFW_PRESS;
        if (leftButton) {
            // The counter and the press position let the application notice a click that was
            // pressed and released between two of its input passes.
            ++leftPresses;
            leftPressX = mouseX;
            leftPressY = mouseY;
        }
    } else if (button == GLFW_MOUSE_BUTTON_RIGHT) {
        rightButton = action == GLFW_PRESS;
    } else if (button == GLFW_MOUSE_BUTTON_MIDDLE) {
        middleButton = action == GLFW_PRESS;
    }
}

void Window::scrollEvent(double notches) {
    if (overlayWantsMouse()) {
        return;
    }
    // The wheel field counts 120 per notch, so one notch away from the user adds 120 to the
    // running sum.
    wheel += wheelDelta(notches);
    // A scroll event brings neither position nor buttons, so both are read back from GLFW.
    if (hasWindow()) {
        leftButton = glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
        rightButton = glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS;
        middleButton = glfwGetMouseButton(handle, GLFW_MOUSE_BUTTON_MIDDLE) == GLFW_PRESS;
        double x = 0.0;
        double y = 0.0;
        glfwGetCursorPos(handle, &x, &y);
        mouseX = cursorCoordinate(x);
        mouseY = cursorCoordinate(y);
    }
}

void Window::dropEvent(const char* path) {
    if (input != nullptr) {
        input->onFileDrop(path);
    }
}

void Window::sizeEvent(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
    if (hasWindow()) {
        // GL calls need the context, so without a window only the size fields change.
        glViewport(0, 0, width, height);
    }
}

void Window::closeEvent() {
    if (input != nullptr) {
        input->onQuitRequest();
    }
    if (hasWindow()) {
        // Clearing the close flag keeps the window open; quitting is left to the input handler.
        glfwSetWindowShouldClose(handle, GLFW_FALSE);
    }
}

void Window::pollEvents() {
    if (hasWindow()) {
        glfwPollEvents();
    }
}

void Window::swapBuffers() {
    if (hasWindow()) {
        // glFinish blocks until every issued GL command has completed, so the frame is finished
        // before the swap presents it.
        glFinish();
        glfwSwapBuffers(handle);
    }
}

bool Window::leftAltDown() const {
    // Polled from GLFW at call time, not from events, so the overlay's keyboard claim does not
    // affect it.
    return hasWindow() && glfwGetKey(handle, GLFW_KEY_LEFT_ALT) == GLFW_PRESS;
}

bool Window::controlDown() const {
    return hasWindow() && (glfwGetKey(handle, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS ||
                           glfwGetKey(handle, GLFW_KEY_RIGHT_CONTROL) == GLFW_PRESS);
}

namespace {

/// The front buffer through GL, rows from the top. Some drivers keep the front buffer of a
/// double-buffered window apart from what the window shows, so this is the second choice.
void readFrontBuffer(int w, int h, std::vector<unsigned char>& topDown) {
    // Three bytes per pixel; pack alignment 1 below keeps rows exactly w * 3 bytes. With the
    // default alignment of 4, w = 5 would pad each 15-byte row to 16.
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    std::vector<unsigned char> bottomUp(rowBytes * static_cast<size_t>(h));
    // The pack state and read buffer are saved and restored, so later pixel reads see the settings
    // they had.
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    glPopClientAttrib();
    glPopAttrib();
    // GL rows run up from the bottom, PNG rows down from the top.
    topDown.resize(bottomUp.size());
    for (int r = 0; r < h; ++r) {
        // Output row r comes from GL row h - 1 - r: with h = 3, row 0 is copied from row 2.
        std::copy_n(bottomUp.data() + static_cast<size_t>(h - 1 - r) * rowBytes, rowBytes,
                    topDown.data() + static_cast<size_t>(r) * rowBytes);
    }
}

}  // namespace

bool Window::saveScreenshot(const char* path, std::string& error) {
    if (!hasWindow()) {
        error = "no window is open";
        return false;
    }
    int w = 0;
    int h = 0;
    // The size is read fresh from GLFW rather than taken from the width and height fields.
    glfwGetFramebufferSize(handle, &w, &h);
    if (w <= 0 || h <= 0) {
        error = "the window has no client area";
        return false;
    }
    std::vector<unsigned char> topDown;
    // The window system's copy of the visible contents is tried first; the GL front buffer is read
    // only when that fails.
    if (!readWindowContents(handle, w, h, topDown)) {
        readFrontBuffer(w, h, topDown);
    }
    // The PNG writer's result and error text are passed back as they come.
    return writeRgbPng(path, w, h, topDown.data(), error);
}
