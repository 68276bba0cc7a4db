// The shell's commands and the demo scene's set-up, headless (no window, no GL call).
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/CollisionStressTestApp.h"
#include "app/ConvexViewerApp.h"
#include "app/FrameClock.h"
#include "app/PhysicsDemoApp.h"
#include "app/PileApp.h"
#include "app/PileLayout.h"
#include "collision/CollisionPair.h"
#include "core/DebugDraw.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"
#include "render/OverlayLayout.h"
#include "render/Renderer.h"
#include "render/Window.h"

namespace {

class DemoShell : public ::testing::Test {
  protected:
    // A headless run builds no display; these tests drive the input and the camera of one that
    // is never opened.
    DemoShell() {
        demo->createDisplay();
        demo->openDisplay();
    }
    HeadlessApp<PhysicsDemoApp> demo;
    WorldObject* object(int i) { return demo->objects()[static_cast<size_t>(i)]; }
    /// One input pass with the given pointer state.
    void pointer(int x, int y, bool left, bool middle = false) {
        demo->window->mouseX = x;
        demo->window->mouseY = y;
        demo->window->leftButton = left;
        demo->window->middleButton = middle;
        demo->handleInput();
    }
};

/// A drawing target that counts the boxes (the octree's cells) and the arrows (a pair's
/// witness and regions) drawn into it.
class CountingDraw final : public DebugDraw {
  public:
    void applyTransform(const TRANSFORM&) override {}
    void plainColorMode() override {}
    void setColor(float, float, float) override {}
    void drawArrow(const VECTOR&, const VECTOR&) override { ++arrows; }
    void drawLine(const VECTOR&, const VECTOR&) override {}
    void drawGradientLine(const VECTOR&, const VECTOR&, const VECTOR&, const VECTOR&) override {}
    void drawBox(const VECTOR&, const VECTOR&) override { ++boxes; }
    void drawPolygon(std::span<const VECTOR>) override {}
    void drawPlane(const VECTOR&, const VECTOR&) override { ++arrows; }
    void drawModel(Model&, const TRANSFORM&) override {}
    int drawMode() const override { return 0; }

    int boxes = 0;   // drawBox calls
    int arrows = 0;  // drawArrow and drawPlane calls
};

}  // namespace

TEST_F(DemoShell, SceneHoldsTheTerrainAndThirtyTwoBodiesWithTwentyThreeConstraints) {
    World& w = demo->world();
    EXPECT_EQ(w.bodyCount, 33);
    EXPECT_EQ(w.constraintCount, 23);
    ASSERT_EQ(demo->objects().size(), 32u);
    ASSERT_NE(demo->staticObject(), nullptr);
    EXPECT_EQ(w.bodies[0], demo->staticObject()->body);
    EXPECT_EQ(demo->staticObject()->name, "assets\\terrain.3ds");
    EXPECT_TRUE(demo->staticObject()->isStatic);
    for (const WorldObject* wheel : demo->parts.wheels) {
        EXPECT_EQ(wheel->name, "assets\\wheel.3ds");
    }
    EXPECT_EQ(demo->parts.car->name, "assets\\car.3ds");
    EXPECT_EQ(demo->parts.top, demo->objects().back());
    EXPECT_EQ(demo->parts.top->name, "assets\\top.3ds");
    EXPECT_TRUE(near(w.gravity, VECTOR(0, 0, -20)));
    // Bodies in creation order: the terrain, then the moving objects in list order.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(w.bodies[i + 1], object(i)->body) << i;
    }
    const PhysicsDemoApp::Parts& parts = demo->parts;
    for (const WorldObject* o : {parts.dominoes[0], parts.dominoes[PhysicsDemoApp::kDominoCount - 1],
                                 parts.segments[PhysicsDemoApp::kSegmentCount - 1]}) {
        EXPECT_TRUE(o->body->fixed) << o->name;
    }
    EXPECT_TRUE(demo->paused);
    EXPECT_TRUE(demo->simulationEnabled);
    // The first frames also add contacts while paused, but never commit.
    demo.run(3);
    EXPECT_GT(w.constraintCount, 23);
    EXPECT_EQ(demo->frame, 0);
    EXPECT_TRUE(near(demo->parts.sphere->body->transform.position, VECTOR(7, -6, 5), 0.0f));
}

TEST_F(DemoShell, StepCommandWhileRunningAdvancesOneSixtiethAndPauses) {
    demo->onChar(' ');
    ASSERT_FALSE(demo->paused);
    demo->onChar('s');
    // Whatever the measured time, the step is 1/60 s: the free sphere gains g / 60 of speed.
    demo.run(1, kMinFrameDt);
    EXPECT_TRUE(demo->paused);
    EXPECT_FALSE(demo->stepRequested);
    // The single step committed the world: it is a frame, though it ends paused.
    EXPECT_EQ(demo->frame, 1);
    RigidBody* sphere = demo->parts.sphere->body;
    EXPECT_FLOAT_EQ(sphere->linearVelocity.z, -20.0f * kSingleStepDt);
    // Paused again: nothing is committed, whatever the frame count.
    TRANSFORM before = sphere->transform;
    demo.run(5);
    EXPECT_EQ(demo->frame, 1);
    EXPECT_TRUE(near(sphere->transform.position, before.position, 0.0f));
}

TEST_F(DemoShell, ClickSelectsAndADragOfFivePixelsDoesNot) {
    WorldObject* chosen = demo->parts.car;
    demo->selection = chosen;
    chosen->selected = true;
    struct Gesture {
        const char* name;
        int releaseX;
        int releaseY;
        bool picks;
    };
    // Without a window a pick finds nothing, so a click clears the selection.
    const Gesture gestures[] = {
        {"drag of 5 px along x", 105, 100, false},
        {"drag of 5 px along y", 100, 95, false},
        {"click within 4 px on both axes", 104, 96, true},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        pointer(100, 100, false);
        pointer(100, 100, true);
        pointer(g.releaseX, g.releaseY, false);
        if (g.picks) {
            EXPECT_EQ(demo->selection, nullptr);
            EXPECT_FALSE(chosen->selected);
        } else {
            EXPECT_EQ(demo->selection, chosen);
            EXPECT_TRUE(chosen->selected);
        }
    }
}

TEST_F(DemoShell, AClickReleasedBeforeTheNextInputPassStillPicks) {
    // On a slow frame the window reports press and release between two passes: the button
    // looks up at both, yet the click counts, from where the press was.
    WorldObject* chosen = demo->parts.car;
    struct Case {
        const char* name;
        int releaseX;
        int releaseY;
        bool picks;
    };
    const Case cases[] = {
        {"released on the spot", 300, 200, true},
        {"released within 4 px", 304, 196, true},
        {"released 5 px away: a drag", 305, 200, false},
    };
    Window& r = *demo->window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        demo->selection = chosen;
        chosen->selected = true;
        pointer(300, 200, false);
        r.cursorEvent(300.0, 200.0);
        r.buttonEvent(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
        r.cursorEvent(c.releaseX, c.releaseY);
        r.buttonEvent(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
        demo->handleInput();
        // Without a window a pick finds nothing, so a click clears the selection.
        EXPECT_EQ(demo->selection == nullptr, c.picks);
        // The next pass sees no new press: nothing more happens.
        demo->selection = chosen;
        demo->handleInput();
        EXPECT_EQ(demo->selection, chosen);
    }
}

TEST_F(DemoShell, DebugKeysReachTheSelectedShapeAlone) {
    WorldObject* last = demo->objects().back();
    WorldObject* other = demo->parts.sphere;
    QuietStdout quiet;
    // Nothing selected: no shape moves its debug index.
    demo->onChar('w');
    EXPECT_EQ(last->shape.debugIndex, -1);
    EXPECT_EQ(other->shape.debugIndex, -1);
    // The selected object's shape, once a key.
    demo->selection = last;
    demo->onChar('w');
    EXPECT_EQ(last->shape.debugIndex, 0);
    demo->selection = other;
    demo->onChar('w');
    EXPECT_EQ(other->shape.debugIndex, 0);
    EXPECT_EQ(last->shape.debugIndex, 0);
    demo->onChar('q');
    EXPECT_EQ(other->shape.debugIndex, static_cast<int>(other->shape.edges.size()) - 1);
    EXPECT_EQ(last->shape.debugIndex, 0);
}

TEST_F(DemoShell, TypedRAndNSwitchTheViewEverythingElseIsACommand) {
    demo->onTypedChar('r');
    demo->onTypedChar('R');
    EXPECT_EQ(demo->renderer->drawMode(), 2);
    demo->onTypedChar('n');
    EXPECT_TRUE(demo->renderer->showNormals);
    EXPECT_TRUE(demo->paused);
    demo->onTypedChar(' ');
    EXPECT_FALSE(demo->paused);
    EXPECT_FALSE(demo->wantsQuit());
    demo->onQuitRequest();
    EXPECT_TRUE(demo->wantsQuit());
}

TEST_F(DemoShell, FocusNeedsASelection) {
    demo->reAimCamera = false;
    demo->focusPoint = VECTOR(1, 2, 3);
    demo->onChar('f');
    EXPECT_TRUE(near(demo->focusPoint, VECTOR(1, 2, 3), 0.0f));
    EXPECT_FALSE(demo->reAimCamera);
    demo->onChar('F');
    EXPECT_FALSE(demo->reAimCamera);

    demo->selection = demo->parts.car;
    demo->onChar('f');
    EXPECT_TRUE(near(demo->focusPoint, VECTOR(-20, 15, 3), 0.0f));
    EXPECT_TRUE(demo->reAimCamera);
    // The next input pass aims the camera there without any pointer motion.
    demo->handleInput();
    EXPECT_FALSE(demo->reAimCamera);
    TRANSFORM camera = demo->renderer->getCamera();
    EXPECT_TRUE(near(demo->viewDirection, normalise(demo->focusPoint - camera.position), 1e-5f));
}

TEST_F(DemoShell, ResetRestoresSpawnPosesTheTopsSpinAndTheDrive) {
    demo->onChar(' ');
    demo.run(90);
    ASSERT_GT(demo->driveForce, PhysicsDemoApp::kInitialDriveForce);
    const WorldObject& car = *demo->parts.car;
    ASSERT_FALSE(near(car.body->transform.position, car.spawnTransform.position, 0.01f));
    demo->onChar('c');
    EXPECT_FALSE(demo->paused);
    EXPECT_EQ(demo->frame, 0);
    EXPECT_EQ(demo->driveForce, PhysicsDemoApp::kInitialDriveForce);
    EXPECT_TRUE(demo->driveForward);
    for (WorldObject* o : demo->objects()) {
        SCOPED_TRACE(o->name);
        const RigidBody& b = *o->body;
        EXPECT_TRUE(near(b.transform.position, o->spawnTransform.position, 0.0f));
        EXPECT_TRUE(near(b.transform.orientation, o->spawnTransform.orientation, 0.0f));
        EXPECT_TRUE(near(b.linearVelocity, VECTOR(), 0.0f));
        EXPECT_TRUE(near(b.angularVelocity, o == demo->parts.top ? VECTOR(0, 0, 40) : VECTOR(), 0.0f));
    }
    // The top stands tilted by -0.1 rad about +x.
    EXPECT_TRUE(near(demo->parts.top->spawnTransform.orientation,
                     QUAT(static_cast<float>(std::sin(-0.05)), 0, 0, static_cast<float>(std::cos(-0.05))),
                     1e-7f));
    // 'C' is not the reset key.
    demo.run(2);
    demo->onChar('C');
    EXPECT_EQ(demo->frame, 2);
}

TEST_F(DemoShell, MiddleDragOrbitsAndHomeBringsBackTheStartView) {
    // The first input pass aims the start eye at the origin.
    pointer(100, 100, false);
    const TRANSFORM start = demo->renderer->getCamera();
    EXPECT_TRUE(near(start.position, VECTOR(-26.0f, 51.4f, 30.0f), 0.0f));
    EXPECT_TRUE(near(demo->homeEye, start.position, 0.0f));
    EXPECT_TRUE(near(demo->homeFocus, VECTOR(), 0.0f));

    // A middle drag of 100 px to the right turns the eye by 0.5 rad about +z around the focus,
    // without Alt, and selects nothing on release.
    WorldObject* chosen = demo->parts.car;
    demo->selection = chosen;
    pointer(100, 100, false, true);
    pointer(200, 100, false, true);
    pointer(200, 100, false, false);
    const VECTOR turned = demo->renderer->getCamera().position;
    const float c = std::cos(0.5f);
    const float s = std::sin(0.5f);
    EXPECT_TRUE(near(turned,
                     VECTOR(c * start.position.x - s * start.position.y,
                            s * start.position.x + c * start.position.y, start.position.z),
                     1e-3f));
    EXPECT_EQ(demo->selection, chosen);

    // Focus elsewhere, zoom in; Home puts eye, focus and aim back as they started.
    demo->onChar('f');
    demo->window->wheel += 600;
    pointer(200, 100, false);
    ASSERT_FALSE(near(demo->renderer->getCamera().position, start.position, 1.0f));
    demo->onHomeKey();
    pointer(200, 100, false);
    const TRANSFORM home = demo->renderer->getCamera();
    EXPECT_TRUE(near(home.position, start.position, 0.0f));
    EXPECT_TRUE(near(home.orientation, start.orientation, 1e-6f));
    EXPECT_TRUE(near(demo->focusPoint, VECTOR(), 0.0f));
    EXPECT_TRUE(near(demo->viewDirection, normalise(VECTOR() - start.position), 1e-6f));
}

TEST_F(DemoShell, SimulatedTimeCountsCommittedStepsOnly) {
    demo.run(3);  // paused: nothing committed
    EXPECT_EQ(demo->simulatedSeconds, 0.0);
    demo->onChar(' ');
    demo.run(4, 0.015f);
    demo->onChar('s');
    demo.run(1, 0.02f);  // a single step is 1/60 s whatever the frame's time
    EXPECT_NEAR(demo->simulatedSeconds, 4 * 0.015 + kSingleStepDt, 1e-6);
    demo.run(2);
    EXPECT_NEAR(demo->simulatedSeconds, 4 * 0.015 + kSingleStepDt, 1e-6);
    demo->onChar('c');
    EXPECT_EQ(demo->simulatedSeconds, 0.0);
    // The figures count every update's frame, paused or not.
    EXPECT_TRUE(demo->frameStats.figures().valid);
}

// The world step draws nothing, so that its figure is the step's alone: the managers' drawing
// (the octree, a selected object's pairs) is the draw phase's, from the state the step left.
TEST_F(DemoShell, CollisionDrawingFollowsTheOctreeAndDetailKeys) {
    demo.run(2);
    ASSERT_NE(demo->physics.movingManager.pairs, nullptr);
    demo->physics.movingManager.pairs->objectA->selected = true;
    struct Step {
        int key;       // typed before the update; 0 none
        bool boxes;    // the octree's cells drawn
        bool details;  // the selected object's pairs drawn
    };
    const Step steps[] = {
        {0, false, false},    // nothing shown
        {'1', true, false},   // the octree
        {'b', true, true},    // and the pairs' details
        {'`', true, true},    // back up to the root, still shown
        {'`', false, true},   // hidden at the root
        {'b', false, false},  // details off
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key == 0 ? std::string("no key") : std::string(1, static_cast<char>(s.key)));
        if (s.key != 0) {
            demo->onChar(s.key);
        }
        demo.run(1);
        CountingDraw drawn;
        demo->drawCollisionDebug(drawn);
        EXPECT_EQ(drawn.boxes > 0, s.boxes);
        EXPECT_EQ(drawn.arrows > 0, s.details);
    }
}

TEST_F(DemoShell, StatusAndHelpTexts) {
    EXPECT_STREQ(PhysicsDemoApp::kPausedText, "PAUSED  |  H / F1: help  |  Space: run/pause");
    EXPECT_STREQ(PhysicsDemoApp::kRunningText, "RUNNING |  H / F1: help  |  Space: run/pause");
    // The twenty lines every user of the demo knows, in their order, and the camera's two other
    // controls beside the Alt drag.
    const char* const known[] = {
        "ZQ PHYSICS DEMO - CONTROLS",
        "H / F1          Show / hide this help",
        "Space           Run / pause",
        "S               Advance one frame",
        "c               Reset scene",
        "Left click      Select an object",
        "f               Focus selected object",
        "Left Alt + drag Orbit camera (left mouse button)",
        "Mouse wheel     Zoom",
        "Right button    Hold to push selected object",
        "B               Collision display",
        "V               Selected constraint debug display",
        "R               Solid / wire / exploded rendering",
        "N               Surface normals",
        "Esc             Quit",
        "",
        "ENGINE DEBUG",
        "1-8 / `         Octree child / parent (hide at root)",
        "q / w           Previous / next edge debug index",
        "d               Dump geometry to the console",
    };
    const char* const* lines = PhysicsDemoApp::kHelpLines;
    const int count = PhysicsDemoApp::kHelpLineCount;
    std::vector<std::string> shown(lines, lines + count);
    size_t next = 0;
    for (const std::string& line : shown) {
        if (next < std::size(known) && line == known[next]) {
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(known)) << "missing or out of order: " << known[next];
    EXPECT_EQ(shown[8], "Middle drag     Orbit camera (Home: start view)");
    // The headings are drawn as such, and the key column is 16 characters wide on every line of keys.
    EXPECT_EQ(shown[static_cast<size_t>(PhysicsDemoApp::kHelpHeadings[0])], "ZQ PHYSICS DEMO - CONTROLS");
    EXPECT_EQ(shown[static_cast<size_t>(PhysicsDemoApp::kHelpHeadings[1])], "ENGINE DEBUG");
    for (int i = 1; i < count; ++i) {
        if (shown[static_cast<size_t>(i)].empty() || isHelpHeading(i, PhysicsDemoApp::kHelpHeadings)) {
            continue;
        }
        SCOPED_TRACE(lines[i]);
        ASSERT_GT(std::strlen(lines[i]), 16u);
        EXPECT_NE(lines[i][16], ' ');
        EXPECT_TRUE(lines[i][15] == ' ' || i == 7) << "key column ends in a blank";
    }
    demo->onChar('h');
    EXPECT_TRUE(demo->showHelp);
    demo->onChar('H');
    EXPECT_FALSE(demo->showHelp);
}

TEST_F(DemoShell, GraphsRecordCommittedStepsWhileShown) {
    demo->onChar(' ');
    demo.run(3);
    EXPECT_EQ(demo->graphs.history().size(), 0);  // hidden: nothing measured
    demo->onChar('G');
    ASSERT_TRUE(demo->showGraphs);
    demo.run(4);
    ASSERT_EQ(demo->graphs.history().size(), 4);
    const StepSample& last = demo->graphs.history()[3];
    EXPECT_EQ(last.solverPasses, static_cast<float>(demo->physics.lastStep.solverPasses));
    EXPECT_GE(last.solverPasses, 1.0f);
    EXPECT_EQ(last.phaseMs[0], static_cast<float>(demo->physics.lastStep.solveMs));
    EXPECT_GT(last.kineticEnergy, 0.0f);  // the top spins, the bodies fall
    // Paused, the world is stepped but nothing is committed: the graphs stand still. A single
    // step is a committed step.
    demo->onChar(' ');
    demo.run(2);
    EXPECT_EQ(demo->graphs.history().size(), 4);
    demo->onChar('s');
    demo.run(1);
    EXPECT_EQ(demo->graphs.history().size(), 5);
    // Hidden and shown again, they start afresh.
    demo->onChar('g');
    demo->onChar('g');
    EXPECT_EQ(demo->graphs.history().size(), 0);
}

TEST_F(DemoShell, SlowMotionKeysAndTheStatusLine) {
    char out[ZQSimApp::kStatusLineSize];
    // At scale 1 the status line is the plain text.
    EXPECT_STREQ(demo->statusLine(PhysicsDemoApp::kPausedText, out), PhysicsDemoApp::kPausedText);
    demo->onChar('[');
    demo->onChar('[');
    EXPECT_EQ(demo->timeScale.factor(), 0.25f);
    EXPECT_STREQ(demo->statusLine(PhysicsDemoApp::kRunningText, out),
                 "RUNNING |  H / F1: help  |  Space: run/pause  |  time x1/4");
    demo->onChar(']');
    EXPECT_EQ(demo->timeScale.factor(), 0.5f);
    // A single step stays 1/60 s whatever the scale.
    demo->onChar('s');
    demo.run(1, demo->timeScale.apply(kSingleStepDt));
    EXPECT_NEAR(demo->simulatedSeconds, kSingleStepDt, 1e-9);
    // The pile is the same shell; the stress test steps no world and takes neither key.
    HeadlessApp<PileApp> pile(8);
    pile->onChar('[');
    pile->onChar('G');
    EXPECT_EQ(pile->timeScale.factor(), 0.5f);
    EXPECT_TRUE(pile->showGraphs);
    HeadlessApp<CollisionStressTestApp> stress(1u);
    stress->onChar('[');
    stress->onChar('G');
    EXPECT_TRUE(stress->timeScale.isOne());
    EXPECT_FALSE(stress->showGraphs);
}

TEST(OtherApps, ViewerAndStressTestNeverStepTheWorld) {
    HeadlessApp<ConvexViewerApp> viewer;
    ASSERT_EQ(viewer->objects().size(), 1u);
    EXPECT_EQ(viewer->objects()[0]->name, "assets\\sphere.3ds");
    viewer->onChar(' ');
    viewer.run(3);
    EXPECT_EQ(viewer->world().constraintCount, 0);
    EXPECT_TRUE(near(viewer->objects()[0]->body->transform.position, VECTOR(), 0.0f));

    HeadlessApp<CollisionStressTestApp> stress(7u);
    ASSERT_EQ(stress->objects().size(), 4u);
    for (WorldObject* o : stress->objects()) {
        EXPECT_FALSE(o->visible);
    }
    // Paused, the first update chooses a pair; later paused updates keep it.
    stress.run(1);
    WorldObject* a = stress->objectA;
    WorldObject* b = stress->objectB;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    EXPECT_TRUE(a->visible && b->visible);
    EXPECT_TRUE(near(a->body->transform.position, VECTOR(-5, 0, 0), 0.0f));
    EXPECT_TRUE(near(b->body->transform.position, VECTOR(5, 0, 0), 0.0f));
    stress.run(2);
    EXPECT_EQ(stress->objectA, a);
    EXPECT_EQ(stress->frame, 0);
    // Running, every update tests a new pair of two different, visible objects; the hidden
    // ones stay hidden, until a suspicious search pauses the test.
    stress->onChar(' ');
    for (int i = 0; i < 50 && !stress->paused; ++i) {
        stress.run(1);
        ASSERT_NE(stress->objectA, stress->objectB);
        int visible = 0;
        for (WorldObject* o : stress->objects()) {
            visible += o->visible ? 1 : 0;
        }
        EXPECT_EQ(visible, 2);
    }
    EXPECT_GT(stress->frame, 0);
    EXPECT_EQ(stress->world().constraintCount, 0);
}

TEST(OtherApps, StressKeysAndSeeds) {
    HeadlessApp<CollisionStressTestApp> stress(3u);
    stress->onChar(',');
    EXPECT_EQ(stress->stepLimit, 0);
    for (int i = 0; i < 3; ++i) {
        stress->onChar('.');
    }
    EXPECT_EQ(stress->stepLimit, 3);
    stress->onChar('1');
    stress->onChar('2');
    stress->onChar('2');
    EXPECT_EQ(stress->markedPlaneA, 0);
    EXPECT_EQ(stress->markedPlaneB, 1);
    // With a step limit of 3 the features are those after three steps from vertex 0.
    stress.run(1);
    EXPECT_NE(stress->resultTypeA, FeatureType::None);
    EXPECT_FALSE(stress->regionA.empty() && stress->regionB.empty());

    // The same seed gives the same pairs and orientations; another seed other ones.
    auto firstPairs = [](uint32_t seed) {
        HeadlessApp<CollisionStressTestApp> s(seed);
        std::string poses;
        s->onChar(' ');
        for (int i = 0; i < 5; ++i) {
            s.run(1);
            const QUAT& q = s->objectA->body->transform.orientation;
            poses += std::to_string(q.x) + std::to_string(q.w) + " ";
        }
        return poses;
    };
    EXPECT_EQ(firstPairs(11), firstPairs(11));
    EXPECT_NE(firstPairs(11), firstPairs(12));
}

TEST(OtherApps, PileStandsInTowersOnAFlatGround) {
    HeadlessApp<PileApp> pile(40);
    ASSERT_EQ(pile->objects().size(), 40u);
    ASSERT_EQ(pile->world().bodyCount, 41);
    WorldObject* ground = pile->staticObject();
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->body->fixed);
    EXPECT_EQ(ground->body->mass, 1000.0f);
    EXPECT_EQ(ground->shape.faces.size(), 2048u);
    for (const PolyFace& f : ground->shape.faces) {
        ASSERT_TRUE(near(f.normal, VECTOR(0, 0, 1), 1e-6f));
    }
    EXPECT_TRUE(near(pile->world().gravity, VECTOR(0, 0, -20)));
    // 40 boxes: R = 2 rows; box 33 is tower 8 (column 0, row 1) at level 1.
    EXPECT_TRUE(near(pileBoxCentre(33, 40), VECTOR(2.5f * -3.5f, 2.5f * 0.5f, 1.1f + 2.1f), 1e-6f));
    EXPECT_TRUE(near(pileBoxCentre(0, 128), VECTOR(-8.75f, -3.75f, 1.1f), 1e-6f));
    EXPECT_TRUE(near(pile->objects()[33]->body->transform.position, pileBoxCentre(33, 40), 0.0f));
    EXPECT_EQ(pile->objects()[0]->body->mass, 1.0f);
    pile->onChar(' ');
    pile.run(120);
    // After two seconds every tower still stands: each box within a quarter metre of its
    // column (a falling tower moves metres), settled onto the one below (the gaps of 0.1
    // close), none sunk by more than its own half-height.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        VECTOR p = pile->objects()[static_cast<size_t>(i)]->body->transform.position;
        VECTOR c = pileBoxCentre(i, 40);
        EXPECT_NEAR(p.x, c.x, 0.25f);
        EXPECT_NEAR(p.y, c.y, 0.25f);
        EXPECT_LT(p.z, c.z + 0.05f);
        EXPECT_GT(p.z, c.z - 1.0f);
        if (i % kPileTowerHeight != 0) {
            VECTOR below = pile->objects()[static_cast<size_t>(i - 1)]->body->transform.position;
            EXPECT_GT(p.z - below.z, 1.8f);
        }
    }
}
