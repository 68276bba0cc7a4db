// Application: the program's top object as the frame loop and the window see it.
#pragma once

#include "render/InputHandler.h"

class Application : public InputHandler {
  public:
    virtual ~Application() = default;
    /// One frame's update with the clamped step dt (s).
    virtual void update(float dt) = 0;
    virtual void draw() = 0;
    /// A character command (after the shell's own handling of N and R).
    virtual void onChar(int ch) = 0;
    /// True for a character that goes to onChar before the shell's own handling of N and R
    /// (an application that gives 'n' a meaning of its own).
    virtual bool takesCharFirst(int ch) const {
        (void)ch;
        return false;
    }
    virtual bool wantsQuit() = 0;
};
