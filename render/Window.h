// Window: the program's window and its OpenGL context over GLFW, and the user's input in it.
// It turns the window system's events into the pointer fields that the application reads each
// input pass and into typed characters for its InputHandler; it swaps the buffers and reads
// the window back for screenshots. Drawing is the Renderer's. An overlay (WindowOverlay) may
// take the pointer or the keyboard for itself at times: the presses, wheel motion, keys and
// characters it takes reach neither the fields nor the input handler.
//
// Construction touches neither GL nor the window system: a Window that is not open (before
// createWindow or after a failed one) keeps its fields, takes events fed to it, and its
// buffer swap and screenshot do nothing.
#pragma once

#include <string>
#include <vector>

struct GLFWwindow;
class InputHandler;
class WindowOverlay;

/// Title of the program's window.
inline constexpr const char* kWindowTitle = "ARX Physics Demo";
/// Depth buffer bits asked of the window system (at least).
inline constexpr int kDepthBits = 16;

class Window {
  public:
    /// Fields at their initial values; registers the window for events. No GL, no window.
    explicit Window(InputHandler* input);
    /// Closes the window if one is open and leaves the registry.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens a centred, double-buffered RGBA window of width x height client pixels with a depth
    /// buffer, makes its GL context current and builds the font. On failure one line on standard
    /// error says what failed and why, nothing stays open, and the result is false.
    bool createWindow(int width, int height, int colorBits, bool fullScreen);
    /// Closes the window and its context (and leaves full-screen mode); the overlay, if any, is
    /// told first and forgotten.
    void releaseContext();
    bool hasWindow() const { return handle != nullptr; }
    /// The handler that the typed characters and requests go to from now on (may be null).
    void setInput(InputHandler* handler) { input = handler; }
    /// Dispatches the pending window events (the message pump of the frame loop).
    void pollEvents();
    /// Finishes GL and swaps the buffers.
    void swapBuffers();
    /// Writes the front buffer (the frame last presented) as an RGB PNG. False, with the reason in
    /// `error`, without a window or when the file cannot be written.
    bool saveScreenshot(const char* path, std::string& error);
    void getMouse(int& x, int& y, int& wheelSum, bool& left, bool& right) const;
    /// The left Alt key's current state (false without a window).
    bool leftAltDown() const;
    /// Either Ctrl key's current state (false without a window).
    bool controlDown() const;

    // Window events, called by the window system's callbacks (public so that tests can feed them).

    /// A key event (GLFW key code and action): F1 types 'h' on its first press, Home and F5 go
    /// to the input handler on their first press, Esc asks it to quit, and the other keys that
    /// type control characters are typed. Nothing while the overlay wants the keyboard.
    void keyEvent(int key, int action);
    /// A typed character. Follows the key event of the same key stroke, whose auto-repeat flag it
    /// inherits; a held H types once. Nothing while the overlay wants the keyboard.
    void charEvent(unsigned codepoint);
    /// Pointer position in client pixels (origin top-left, y down), and the buttons' states
    /// unless the overlay wants the mouse. The position alone moves nothing in the application,
    /// and kept up to date it is right at once when the pointer leaves the overlay.
    void cursorEvent(double x, double y);
    /// A press is dropped while the overlay wants the mouse; a release always counts, so that
    /// a button never stays down for the application.
    void buttonEvent(int button, int action);
    /// Wheel motion in notches, positive away from the user. Nothing while the overlay wants
    /// the mouse.
    void scrollEvent(double notches);
    /// A file dropped onto the window: its path goes to the input handler.
    void dropEvent(const char* path);
    /// New client size in pixels.
    void sizeEvent(int newWidth, int newHeight);
    /// The user asked to close the window: the input handler is asked to quit; the window stays.
    void closeEvent();

    GLFWwindow* handle = nullptr;      // the window, whose context draws; null when none is open
    InputHandler* input;               // receives the typed characters (may be null)
    WindowOverlay* overlay = nullptr;  // takes input first while it wants it; set by the overlay
    int mouseX = 0;                    // pointer position, client pixels, origin top-left, y down;
    int mouseY = 0;                    //   negative or beyond the size while dragging outside
    int wheel = 0;                     // running sum of wheel deltas, 120 per notch, + away from user
    bool leftButton = false;           // button states
    bool rightButton = false;
    bool middleButton = false;  //   (the middle one orbits the camera)
    int leftPresses = 0;        // left button presses so far, so that a press released
    int leftPressX = 0;         //   again before the next input pass still counts;
    int leftPressY = 0;         //   pointer at the last one
    int width = -1;             // client size in pixels, from createWindow and size events
    int height = -2;
    bool fullScreen = false;  // the window covers the screen in its own video mode

  private:
    /// The registered windows, searched for the one an event belongs to.
    static std::vector<Window*>& windowRegistry();
    static Window* windowOf(GLFWwindow* w);
    static void installCallbacks(GLFWwindow* w);

    bool overlayWantsMouse() const;
    bool overlayWantsKeyboard() const;
    /// A typed character: Esc asks to quit, a repeated H does nothing, everything else goes to
    /// the input handler.
    void character(int ch, bool repeat);
    /// One line on standard error for a failed window set-up; closes what was opened.
    void windowFailure(const char* text, const char* caption);

    bool lastKeyRepeated = false;  // the last key event was an auto-repeat (its character follows)
};
