#include "app/ShellFrameSteps.h"

#include <GLFW/glfw3.h>

#include <cctype>

#include "app/StateTrace.h"
#include "app/ZQSimApp.h"
#include "core/ScopedTimer.h"
#include "render/InputHandler.h"
#include "render/Window.h"

namespace {

/// The window system's code of the key that types ch. Only F1 and the control keys act on
/// their key event; a printable key's event only marks the stroke as not repeated, so the
/// keys without a code of their own (the shifted symbols) are given the unknown key.
int keyCodeOf(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalpha(c)) {
        return std::toupper(c);
    }
    if (std::isdigit(c) || ch == ' ') {
        return c;
    }
    return GLFW_KEY_UNKNOWN;
}

}  // namespace

void typeKey(Window& window, const ScriptedKey& key) {
    switch (key.kind) {
        case ScriptedKey::F1:
            window.keyEvent(GLFW_KEY_F1, GLFW_PRESS);
            window.keyEvent(GLFW_KEY_F1, GLFW_RELEASE);
            break;
        case ScriptedKey::Escape:
            window.keyEvent(GLFW_KEY_ESCAPE, GLFW_PRESS);
            window.keyEvent(GLFW_KEY_ESCAPE, GLFW_RELEASE);
            break;
        case ScriptedKey::Character:
            window.keyEvent(keyCodeOf(key.ch), GLFW_PRESS);
            window.charEvent(static_cast<unsigned char>(key.ch));
            window.keyEvent(keyCodeOf(key.ch), GLFW_RELEASE);
            break;
    }
}

void typeKey(InputHandler& input, const ScriptedKey& key) {
    switch (key.kind) {
        case ScriptedKey::F1:
            input.onTypedChar('h');
            break;
        case ScriptedKey::Escape:
            input.onQuitRequest();
            break;
        case ScriptedKey::Character:
            input.onTypedChar(static_cast<unsigned char>(key.ch));
            break;
    }
}

bool ShellFrameSteps::wantsQuit() {
    return app->wantsQuit();
}

void ShellFrameSteps::pollEvents() {
    if (betweenPasses) {
        betweenPasses();
    }
    if (app->window != nullptr) {
        app->window->pollEvents();
    }
    // The coming pass's scripted keys follow whatever the window delivered, before its update.
    for (const ScriptedKey& key : keys) {
        if (key.pass != passesRun + 1) {
            continue;
        }
        if (app->window != nullptr) {
            typeKey(*app->window, key);
        } else {
            typeKey(*app, key);
        }
    }
}

void ShellFrameSteps::update(float dt) {
    app->update(dt);
    ++passesRun;
}

void ShellFrameSteps::afterUpdate() {
    if (trace != nullptr) {
        trace->write(passesRun, app->frame, app->physics.world);
    }
}

void ShellFrameSteps::draw() {
    ScopedTimer timer(drawMs);
    app->draw();
}

void ShellFrameSteps::present() {
    ScopedTimer timer(drawMs);
    app->present();
}

TimeScale ShellFrameSteps::timeScale() {
    return app->timeScale;
}
