// InputHandler: what the window's input reaches beyond the window itself. The application
// implements it; the window and the renderer know nothing of the application.
#pragma once

class InputHandler {
public:
    /// A typed character (F1 types 'h'; Esc is a quit request instead).
    virtual void onTypedChar(int ch) = 0;
    /// The Home key: put the camera back where it started.
    virtual void onHomeKey() = 0;
    /// Esc, or the user closed the window.
    virtual void onQuitRequest() = 0;

protected:
    ~InputHandler() = default;
};
