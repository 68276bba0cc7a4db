#include "app/ZQSimApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/FrameClock.h"
#include "collision/CollisionPair.h"
#include "collision/WorldMeasures.h"
#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/ScopedTimer.h"
#include "geometry/WorldObject.h"
#include "render/Renderer.h"
#include "render/SceneLights.h"
#include "render/Window.h"

namespace {

/// The share of the view's height that a unit direction of the selection's details (B and V)
/// spans: readable at any zoom (1).
constexpr float kMarkShareOfView = 0.07f;

/// Counter lines of a world demo, at these text coordinates (half-pixels).
constexpr int kCounterLineY[3] = {0, 35, 70};

bool ownerSelected(const RigidBody* body) {
    const auto* object = body != nullptr ? static_cast<const WorldObject*>(body->userData) : nullptr;
    return object != nullptr && object->selected;
}

}  // namespace

ZQSimApp::ZQSimApp(CollisionPools& pools, bool headless)
    : physics(pools), headless(headless), objectStore(World::kMaxBodies), bodyStore(World::kMaxBodies) {}

ZQSimApp::~ZQSimApp() = default;

void ZQSimApp::start() {
    if (!headless && window == nullptr) {
        createDisplay();
    }
    physics.world.renderer = debugDraw();
    createScene();
    if (!sceneError.empty()) {
        return;
    }
    openDisplay();
}

void ZQSimApp::createDisplay() {
    window = std::make_unique<Window>(this);
    renderer = std::make_unique<Renderer>(*window);
}

void ZQSimApp::adoptDisplay(ZQSimApp& from) {
    window = std::move(from.window);
    renderer = std::move(from.renderer);
    if (window != nullptr) {
        window->setInput(this);
    }
}

void ZQSimApp::openDisplay() {
    initDisplay();
    if (renderer != nullptr) {
        homeEye = renderer->getCamera().position;
        homeFocus = focusPoint;
    }
}

DebugDraw* ZQSimApp::debugDraw() const {
    return headless ? nullptr : renderer.get();
}

bool ZQSimApp::wantsQuit() {
    return quitRequested;
}

void ZQSimApp::onQuitRequest() {
    quitRequested = true;
}

void ZQSimApp::onTypedChar(int ch) {
    if (takesCharFirst(ch)) {
        onChar(ch);
        return;
    }
    if (ch == 'N' || ch == 'n') {
        if (renderer != nullptr) {
            renderer->toggleNormals();
        }
        return;
    }
    if (ch == 'R' || ch == 'r') {
        if (renderer != nullptr) {
            renderer->nextViewMode();
        }
        return;
    }
    onChar(ch);
}

WorldObject* ZQSimApp::newObject() {
    return objectStore.create();
}

void ZQSimApp::addModel(WorldObject* object, const char* path, bool dynamic) {
    if (path != nullptr) {
        object->name = path;
    }
    // A model that cannot be read has been reported by the loader; the object stays, empty,
    // and takes part in no collision.
    object->load(registry, importMatrix);
    object->buildShape(dynamic);
    registerObject(object, dynamic);
}

void ZQSimApp::registerObject(WorldObject* object, bool dynamic) {
    if (dynamic) {
        physics.addMovingObject(object);
    } else {
        physics.setStaticObject(object);
    }
    RigidBody* body = bodyStore.create(object);
    if (body == nullptr) {
        return;
    }
    physics.world.addBody(body);
    object->body = body;
    body->renderer = debugDraw();
}

void ZQSimApp::initDisplay() {
    if (renderer == nullptr) {
        return;
    }
    // An adopted window is open and lit already.
    if (!headless && !window->hasWindow()) {
        // The result is left to the entry point, which reports a missing window.
        window->createWindow(kWindowWidth, kWindowHeight, kColorBits, false);
    }
    if (renderer->lights.empty()) {
        for (const Light& light : sceneLights()) {
            renderer->lights.push_back(light);
        }
    }
    // Aim at the first moving object; the first input pass re-aims at focusPoint anyway.
    VECTOR target;
    if (!physics.objects.empty()) {
        const WorldObject* first = physics.objects.front();
        target = first->drawPose().position;
    }
    renderer->setCamera(lookAt(VECTOR(0, -5, 2), VECTOR(0, 0, 1), target));
}

void ZQSimApp::update(float dt) {
    Clock::time_point frameStart = Clock::now();
    // A requested single step always advances exactly 1/60 s.
    if (stepRequested) {
        dt = kSingleStepDt;
    }
    // Frame start and input (none headless).
    if (!headless) {
        const ClipPlanes planes = clipPlanes();
        renderer->setProjection(kFieldOfView, planes.nearPlane, planes.farPlane);
        renderer->beginFrame();
        handleInput();
    }
    // World step: solve, collide, and commit when running. Its time and the frame's wall time
    // feed the figures on screen only.
    double stepMs = 0.0;
    // A single step runs unpaused, so it commits the world and counts as a frame.
    const bool committed = !paused;
    {
        ScopedTimer timer(stepMs);
        if (simulationEnabled) {
            // The step draws nothing: the managers' drawing is the draw phase's (drawCollisionDebug).
            physics.step(dt, paused);
            if (!paused) {
                simulatedSeconds += dt;
            }
        }
    }
    if (lastUpdateStart != Clock::time_point()) {
        frameStats.addFrame(std::chrono::duration<double>(frameStart - lastUpdateStart).count(), stepMs);
    }
    lastUpdateStart = frameStart;
    // The graphs follow committed steps only, measured outside the step's time; nothing is
    // measured while they are hidden.
    if (showGraphs && simulationEnabled && !paused) {
        graphs.record(stepSample());
    }
    // A single step leaves the simulation paused.
    if (stepRequested) {
        stepRequested = false;
        paused = true;
    }
    if (committed) {
        ++frame;
    }
}

void ZQSimApp::draw() {
    Renderer& r = *renderer;
    r.applyTransform(TRANSFORM());
    TRANSFORM axes;
    axes.position = VECTOR(-8, -8, 1);
    r.drawAxes(axes);
    // The selection's details show directions at a size that reads at the current zoom.
    r.setMarkScale(markScale());
    drawCollisionDebug(r);
    if (physics.staticObject != nullptr) {
        physics.staticObject->draw(&r);
    }
    for (WorldObject* o : physics.objects) {
        if (o->visible) {
            o->draw(&r);
        }
    }
    for (int i = 0; i < physics.world.constraintCount; ++i) {
        Constraint* c = physics.world.constraints[i];
        if (showConstraintDetails && (ownerSelected(c->bodyA) || ownerSelected(c->bodyB))) {
            c->drawDetails();
        }
        c->draw();
    }
    r.setMarkScale(1.0f);
    // Last, over everything, so that it shows in every view mode.
    if (selection != nullptr) {
        r.drawSelectionMark(*selection);
    }
}

float ZQSimApp::markScale() const {
    if (selection == nullptr || renderer == nullptr) {
        return 1.0f;
    }
    const float distance = length(selection->drawPose().position - renderer->getCamera().position);
    const float viewHeight =
        2.0f * distance * std::tan(kFieldOfView * 0.5f * std::numbers::pi_v<float> / 180.0f);
    return std::max(1.0f, kMarkShareOfView * viewHeight);
}

void ZQSimApp::drawCollisionDebug(DebugDraw& target) {
    if (!simulationEnabled) {
        return;
    }
    CollisionManager* const managers[] = {&physics.movingManager, &physics.staticManager};
    for (CollisionManager* manager : managers) {
        if (showCollisionDetails) {
            for (CollisionPair* pair = manager->pairs; pair != nullptr; pair = pair->nextInManager) {
                if (pair->objectA->selected || pair->objectB->selected) {
                    manager->drawPair(*pair, &target);
                }
            }
        }
        manager->drawAll(&target);
    }
}

void ZQSimApp::drawFigures() {
    char line[kFiguresLineSize];
    formatFigures(line, sizeof line, frameStats.figures(), simulatedSeconds, paused);
    renderer->drawCornerText(line);
}

void ZQSimApp::drawGraphs() {
    if (showGraphs) {
        graphs.draw(*renderer);
    }
}

void ZQSimApp::setSolverMode(SolverMode mode) {
    physics.solver.mode = mode;
    physics.solver.maxPasses = passLimitOption > 0 ? passLimitOption : defaultPassLimit(mode);
}

const char* ZQSimApp::statusLine(const char* text, char (&out)[kStatusLineSize]) const {
    const bool warm = physics.solver.mode == SolverMode::Warm;
    if (timeScale.isOne() && !warm) {
        return text;
    }
    char scale[8] = "";
    if (!timeScale.isOne()) {
        timeScale.format(scale, sizeof scale);
    }
    std::snprintf(out, sizeof out, "%s%s%s%s", text, timeScale.isOne() ? "" : "  |  time x", scale,
                  warm ? "  |  warm start" : "");
    return out;
}

StepSample ZQSimApp::stepSample() const {
    const StepFigures& f = physics.lastStep;
    StepSample s;
    s.phaseMs[0] = static_cast<float>(f.solveMs);
    s.phaseMs[1] = static_cast<float>(f.broadPhaseMs);
    s.phaseMs[2] = static_cast<float>(f.narrowPhaseMs);
    s.phaseMs[3] = static_cast<float>(f.commitMs);
    s.solverPasses = static_cast<float>(f.solverPasses);
    s.kineticEnergy = static_cast<float>(kineticEnergy(physics.world));
    s.penetration = deepestPenetration(physics.world);
    return s;
}

void ZQSimApp::present() {
    drawPanels();
    renderer->present();
}

void ZQSimApp::presentWorld(const char* statusText, const char* const* helpLines, int helpLineCount,
                            std::span<const int> helpHeadings) {
    Renderer& r = *renderer;
    r.setColor(1, 1, 1);
    r.drawText(0, kCounterLineY[0], "Constraints: %i", physics.world.constraintCount);
    r.drawText(0, kCounterLineY[1], "Pairs: %i", physics.pairCount());
    r.drawText(0, kCounterLineY[2], "Static Vert Tests: %i", physics.staticManager.vertexTests);
    r.drawOverlay(statusText, helpLines, helpLineCount, helpHeadings);
    drawGraphs();
    drawFigures();
    ZQSimApp::present();
}

void ZQSimApp::reset() {
    // A grab would pull from a point of the pose before the reset.
    release();
    frame = 0;
    simulatedSeconds = 0.0;
    physics.removeAllPairs();
    for (int i = 0; i < physics.world.bodyCount; ++i) {
        physics.world.bodies[i]->resetMotion();
    }
}

StateSummary ZQSimApp::stateSummary(const char* appName, int framesRun, double drawMs) const {
    StateSummary s;
    s.app = appName;
    s.frame = frame;
    s.framesRun = framesRun;
    s.paused = paused;
    s.constraints = physics.world.constraintCount;
    s.pairs = physics.pairCount();
    s.staticVertexTests = physics.staticManager.vertexTests;
    s.world = &physics.world;
    s.totals.solveMs = physics.solveMs;
    s.totals.broadPhaseMs = physics.broadPhaseMs;
    s.totals.narrowPhaseMs = physics.narrowPhaseMs;
    s.totals.commitMs = physics.commitMs;
    s.totals.drawMs = drawMs;
    s.solver = physics.solver.mode == SolverMode::Warm ? "warm" : "cold";
    s.scene = sceneName();
    s.passes = physics.timedSteps > 0
                   ? static_cast<double>(physics.solverPasses) / static_cast<double>(physics.timedSteps)
                   : 0.0;
    return s;
}
