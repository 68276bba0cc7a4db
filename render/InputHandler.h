// InputHandler: what the window's input reaches beyond the window itself. The application
// implements it; the renderer knows nothing of the application.
#pragma once

class InputHandler {
  public:
    /// A typed character (after the window's own handling of Esc, N and R).
    virtual void onChar(int ch) = 0;
    /// The Home key: put the camera back where it started.
    virtual void onHomeKey() = 0;
    /// True for a character that goes to onChar before the window's own handling of N and R
    /// (an application that gives 'n' a meaning of its own).
    virtual bool takesCharFirst(int ch) const = 0;

  protected:
    ~InputHandler() = default;
};
