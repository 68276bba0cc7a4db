// InputHandler: what the window's input reaches beyond the window itself. The application
// implements it; the window and the renderer know nothing of the application.
#pragma once

#include <string>

class InputHandler {
  public:
    /// A typed character (F1 types 'h'; Esc is a quit request instead).
    virtual void onTypedChar(int ch) = 0;
    /// The Home key: put the camera back where it started.
    virtual void onHomeKey() = 0;
    /// Esc, or the user closed the window.
    virtual void onQuitRequest() = 0;
    /// F5: read the scene again. Nothing unless the application has a scene to read.
    virtual void onReloadKey() {}
    /// A file dropped onto the window (one call per file), as the window system names it.
    virtual void onFileDrop(const std::string& path) { (void)path; }

  protected:
    ~InputHandler() = default;
};
