// The shell's input: pointer, wheel and character commands.
#include <cstdlib>

#include "app/ZQSimApp.h"
#include "core/Console.h"
#include "core/Transform.h"
#include "geometry/WorldObject.h"
#include "render/CameraControl.h"
#include "render/Renderer.h"
#include "render/Window.h"

void ZQSimApp::handleInput() {
    int x = 0;
    int y = 0;
    int wheel = 0;
    bool left = false;
    bool right = false;
    window->getMouse(x, y, wheel, left, right);
    int dx = x - lastMouseX;
    int dy = y - lastMouseY;
    int dWheel = wheel - lastWheel;
    bool orbiting = orbitDrag(left, window->middleButton, window->leftAltDown());

    // Click: a press and release within kClickSlop - 1 pixels on both axes picks; a drag
    // (orbit, tilt) selects nothing. A press that the window reported since the last pass counts
    // even when it was released again before this one: a quick click on a slow frame.
    bool pressed = window->leftPresses != lastLeftPresses;
    lastLeftPresses = window->leftPresses;
    if (pressed) {
        pressX = window->leftPressX;
        pressY = window->leftPressY;
    } else if (!lastLeftButton && left) {
        pressX = x;
        pressY = y;
    }
    // Grab: a left press with Ctrl (and not orbiting) grabs the body under the press and the
    // drag pulls it until the button goes up. Such a press never selects.
    if ((pressed || (!lastLeftButton && left)) && simulationEnabled && window->controlDown() && !orbiting) {
        grabGesture = true;
        grabUnderPointer(pressX, pressY);
    }
    if (grabGesture && left) {
        dragPointer(x, y);
    }
    if (!grabGesture && (lastLeftButton || pressed) && !left && std::abs(pressX - x) < kClickSlop &&
        std::abs(pressY - y) < kClickSlop) {
        selection = pick(*renderer, physics.objects, x, y);
    }
    if (!left) {
        grabGesture = false;
        release();
    }

    // Unmirrored, the same turn of the eye looks the other way round on screen: a drag turns
    // the scene the same way in either view.
    const int orbitDx = renderer->rightHanded ? -dx : dx;
    controlCamera(*renderer, focusPoint, viewDirection, reAimCamera, orbitDx, dy, dWheel, orbiting);

    lastMouseX = x;
    lastMouseY = y;
    lastWheel = wheel;
    lastLeftButton = left;
    lastRightButton = right;
}

void ZQSimApp::onHomeKey() {
    if (renderer == nullptr) {
        return;
    }
    // As at the start: only the eye is placed, the next input pass aims it at the focus.
    focusPoint = homeFocus;
    TRANSFORM eye;
    eye.position = homeEye;
    renderer->setCamera(eye);
    reAimCamera = true;
}

void ZQSimApp::onChar(int ch) {
    switch (ch) {
        case 'B':
        case 'b':
            showCollisionDetails = !showCollisionDetails;
            break;
        case 'S':
        case 's':
            paused = false;
            stepRequested = true;
            break;
        case 'V':
        case 'v':
            showConstraintDetails = !showConstraintDetails;
            break;
        // Graphs and slow motion belong to the applications that step the world. Shown
        // again, the graphs start afresh rather than join two stretches of the run.
        case 'G':
        case 'g':
            if (simulationEnabled) {
                showGraphs = !showGraphs;
                graphs.clear();
            }
            break;
        case '[':
            if (simulationEnabled) {
                timeScale.slower();
            }
            break;
        case ']':
            if (simulationEnabled) {
                timeScale.faster();
            }
            break;
        // The solver's start, to compare both on the same scene: the change takes effect at
        // the next step, the impulses the constraints hold now serving as the first warm start.
        case 'O':
        case 'o':
            if (simulationEnabled) {
                const bool warm = physics.solver.mode != SolverMode::Warm;
                setSolverMode(warm ? SolverMode::Warm : SolverMode::Cold);
                consolePrint(ConsoleLevel::Info, "Solver: %s start, at most %i passes\n",
                             warm ? "warm" : "cold", physics.solver.maxPasses);
            }
            break;
        default:
            break;
    }
    // The shape debug keys (q, w, d) act on the selected object's shape alone; the dump says
    // whose shape it is.
    if (selection != nullptr) {
        if (ch == 'd') {
            consolePrint(ConsoleLevel::Info, "Shape of %s (%s):\n",
                         selection->label.empty() ? selection->name.c_str() : selection->label.c_str(),
                         selection->name.c_str());
        }
        selection->shape.debugKey(ch);
    }
}
