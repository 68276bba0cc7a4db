// Application: the program's top object as the frame loop and the window see it.
#pragma once

class Application {
public:
    virtual ~Application() = default;
    /// One frame's update with the clamped step dt (s).
    virtual void update(float dt) { (void)dt; }
    virtual void draw(float dt) { (void)dt; }
    /// A typed character (after the window's own handling of Esc, N and R).
    virtual void onChar(int ch) { (void)ch; }
    /// The Home key: put the camera back where it started.
    virtual void onHomeKey() {}
    /// True for a character that goes to onChar before the window's own handling of N and R
    /// (an application that gives 'n' a meaning of its own).
    virtual bool takesCharFirst(int ch) const {
        (void)ch;
        return false;
    }
    virtual bool wantsQuit() { return false; }
};
