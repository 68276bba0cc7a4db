// Application: the program's top object as the frame loop and the window see it.
#pragma once

#include "render/InputHandler.h"

class Application : public InputHandler {
public:
    virtual ~Application() = default;
    /// One frame's update with the clamped step dt (s).
    virtual void update(float dt) { (void)dt; }
    virtual void draw(float dt) { (void)dt; }
    void onChar(int ch) override { (void)ch; }
    void onHomeKey() override {}
    bool takesCharFirst(int ch) const override {
        (void)ch;
        return false;
    }
    virtual bool wantsQuit() { return false; }
};
