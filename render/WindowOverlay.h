// WindowOverlay: something drawn over the window's frame that takes the window's input for
// itself at times, such as an on-screen panel under the pointer. The Window asks it before
// passing each pointer and key event on to the application, and tells it before the window
// and its GL context go away. Without an overlay every event goes on as it comes.
#pragma once

class WindowOverlay {
  public:
    /// The pointer is the overlay's: its motion, presses and wheel do not reach the application.
    virtual bool wantsMouse() const = 0;
    /// The keyboard is the overlay's: keys and typed characters do not reach the application.
    virtual bool wantsKeyboard() const = 0;
    /// The window is about to close, its GL context still current: the overlay lets go of the
    /// window and of what it keeps in the context. The window forgets the overlay afterwards.
    virtual void windowClosing() = 0;

  protected:
    ~WindowOverlay() = default;
};
