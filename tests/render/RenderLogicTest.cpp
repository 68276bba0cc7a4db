// The Window's event handling and the Renderer's arithmetic without an open window: panel layout, text
// placement, debug primitive points, the model-view matrix, input conversion, character
// commands, the no-op drawing of a windowless renderer, and the screenshot encoder.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "geometry/PngLoader.h"
#include "geometry/WorldObject.h"
#include "render/DebugGeometry.h"
#include "render/InputHandler.h"
#include "render/OverlayLayout.h"
#include "render/PngWriter.h"
#include "render/RenderMath.h"
#include "render/Renderer.h"
#include "render/Window.h"
#include "render/WindowOverlay.h"

namespace {

VECTOR transformPoint(const Mat4& m, const VECTOR& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

/// Records the characters the renderer passes on.
class RecordingApp final : public InputHandler {
  public:
    void onTypedChar(int ch) override { typed.push_back(ch); }
    void onHomeKey() override { ++homes; }
    void onQuitRequest() override { ++quits; }
    void onReloadKey() override { ++reloads; }
    void onFileDrop(const std::string& path) override { drops.push_back(path); }
    std::vector<int> typed;
    int homes = 0;
    int quits = 0;
    int reloads = 0;
    std::vector<std::string> drops;
};

/// An overlay whose wishes the test sets.
class FixedOverlay final : public WindowOverlay {
  public:
    bool wantsMouse() const override { return mouse; }
    bool wantsKeyboard() const override { return keyboard; }
    void windowClosing() override { ++closings; }
    bool mouse = false;
    bool keyboard = false;
    int closings = 0;
};

}  // namespace

TEST(OverlayLayout, PanelsEndAt912OrTwelvePixelsBeforeANarrowerRightEdge) {
    struct Case {
        int width;
        int right;
    };
    const Case cases[] = {{1024, 912}, {1280, 912}, {924, 912}, {923, 911}, {640, 628}, {13, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        OverlayLayout l = overlayLayout(c.width, 768, true, 20);
        EXPECT_TRUE(l.visible);
        EXPECT_EQ(l.helpPanel.right, c.right);
        EXPECT_EQ(l.statusPanel.right, c.right);
        EXPECT_EQ(l.helpPanel.left, 12);
        EXPECT_EQ(l.statusPanel.left, 12);
    }
    OverlayLayout l = overlayLayout(1024, 768, true, 20);
    EXPECT_TRUE(l.showHelp);
    EXPECT_EQ(l.helpPanel.top, 72);
    EXPECT_EQ(l.helpPanel.bottom, 612);
    EXPECT_EQ(helpLineBaseline(0), 98);
    EXPECT_EQ(helpLineBaseline(19), 592);
    EXPECT_EQ(l.statusPanel.top, 722);
    EXPECT_EQ(l.statusPanel.bottom, 760);
    EXPECT_EQ(l.statusTextX, 28);
    EXPECT_EQ(l.statusTextY, 748);
    EXPECT_TRUE(isHelpHeading(0));
    EXPECT_TRUE(isHelpHeading(16));
    EXPECT_FALSE(isHelpHeading(1));
    const int headings[] = {0, 18};
    EXPECT_TRUE(isHelpHeading(18, headings));
    EXPECT_FALSE(isHelpHeading(16, headings));

    EXPECT_FALSE(overlayLayout(1024, 768, false, 20).showHelp);
    EXPECT_FALSE(overlayLayout(1024, 768, true, 0).showHelp);
    EXPECT_FALSE(overlayLayout(0, 768, false, 0).visible);
    EXPECT_FALSE(overlayLayout(1024, 0, false, 0).visible);
    EXPECT_FALSE(overlayLayout(-1, -2, false, 0).visible);  // before the window opens
}

TEST(OverlayLayout, CornerPanelHugsTheTopRightCornerAndKeepsItsTextOnScreen) {
    struct Case {
        const char* name;
        int width;
        int textWidth;
        int left;  // of the panel; the text starts 16 pixels further right
    };
    const Case cases[] = {
        {"fits: 16 px each side of the text", 1024, 440, 1012 - 440 - 32},
        {"wider window, same right margin", 1280, 440, 1268 - 440 - 32},
        {"exactly fits", 496, 440, 12},
        {"too narrow: starts at the margin", 300, 440, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CornerPanelLayout l = cornerPanelLayout(c.width, c.textWidth);
        EXPECT_EQ(l.panel.left, c.left);
        EXPECT_EQ(l.panel.right, c.width - 12);
        EXPECT_EQ(l.textX, c.left + 16);
        // As tall as the status panel, its text as far below the panel's top.
        EXPECT_EQ(l.panel.top, 8);
        EXPECT_EQ(l.panel.bottom - l.panel.top, kStatusPanelTopFromBottom - kStatusPanelBottomFromBottom);
        EXPECT_EQ(l.textY - l.panel.top, kStatusPanelTopFromBottom - kStatusBaselineFromBottom);
        // Above the help panel.
        EXPECT_LT(l.panel.bottom, kHelpPanelTop);
    }
}

TEST(OverlayLayout, TextCoordinatesAreHalfPixelsWithTheBaseline17AndAHalfBelow) {
    struct Case {
        int x, y;
        float px, py;  // window pixels from the top-left corner
    };
    const Case cases[] = {
        {0, 0, 0.0f, 17.5f}, {0, 35, 0.0f, 35.0f}, {0, 70, 0.0f, 52.5f}, {100, 0, 50.0f, 17.5f}};
    for (int width : {1024, 640}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << width << " " << c.x << "," << c.y);
            const int height = 768;
            NdcPoint p = textRasterPosition(c.x, c.y, width, height);
            EXPECT_NEAR((p.x + 1.0f) * width / 2.0f, c.px, 1e-3f);
            EXPECT_NEAR((1.0f - p.y) * height / 2.0f, c.py, 1e-3f);
        }
    }
}

TEST(DebugGeometry, ArrowHeadsAreTenthUnitStrokesBackAndAcross) {
    struct Case {
        const char* name;
        VECTOR p, v, head1, head2;
    };
    const Case cases[] = {
        {"up the z axis", {0, 0, 0}, {0, 0, 1}, {0.1f, 0, 0.9f}, {-0.1f, 0, 0.9f}},
        {"y largest: side from x", {0, 0, 0}, {0, 2, 0}, {0, 1.9f, 0.1f}, {0, 1.9f, -0.1f}},
        {"long arrow off the origin", {1, 2, 3}, {3, 0, 0}, {3.9f, 2, 2.9f}, {3.9f, 2, 3.1f}},
        {"zero vector collapses onto the point", {1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrowStrokes a = arrowStrokes(c.p, c.v);
        EXPECT_EQ(a.shaft[0], c.p);
        EXPECT_TRUE(near(a.shaft[1], c.p + c.v));
        EXPECT_TRUE(near(a.head1[0], c.p + c.v));
        EXPECT_TRUE(near(a.head2[0], c.p + c.v));
        EXPECT_TRUE(near(a.head1[1], c.head1, 1e-6f));
        EXPECT_TRUE(near(a.head2[1], c.head2, 1e-6f));
    }
    // A direction drawn three times its size (a mark read at a distance): shaft and head alike.
    ArrowStrokes big = arrowStrokes(VECTOR(0, 0, 0), VECTOR(0, 0, 3), 3 * kArrowHeadSize);
    EXPECT_TRUE(near(big.shaft[1], VECTOR(0, 0, 3)));
    EXPECT_TRUE(near(big.head1[1], VECTOR(0.3f, 0, 2.7f), 1e-6f));
    EXPECT_TRUE(near(big.head2[1], VECTOR(-0.3f, 0, 2.7f), 1e-6f));
    // The side vector is not normalised: its length is the sine to the chosen axis.
    EXPECT_TRUE(near(sideVector(normalise(VECTOR(1, 0, 1))), VECTOR(-0.70710677f, 0, 0.70710677f), 1e-6f));
}

TEST(DebugGeometry, BoxEdgesAndPlaneCorners) {
    BoxEdges e = boxEdges(VECTOR(1, 2, 3), VECTOR(4, 5, 6));
    const VECTOR bottom[4] = {{1, 2, 3}, {4, 2, 3}, {4, 5, 3}, {1, 5, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.bottom[i], bottom[i]);
        EXPECT_EQ(e.top[i], VECTOR(bottom[i].x, bottom[i].y, 6));
        EXPECT_EQ(e.verticalFrom[i], bottom[i]);
        EXPECT_EQ(e.verticalTo[i], e.top[i]);
    }

    std::array<VECTOR, 4> c = planeCorners(VECTOR(0, 0, 0), VECTOR(0, 0, 1));
    const VECTOR expected[4] = {{-5, -5, 0}, {-5, 5, 0}, {5, 5, 0}, {5, -5, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(c[i], expected[i], 1e-6f)) << i;
    }
    // A tilted plane: the square stays 10 x 10 and perpendicular to the normal.
    const VECTOR p(1, 2, 3);
    const VECTOR n = normalise(VECTOR(1, 2, 2));
    c = planeCorners(p, n);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(dot(c[i] - p, n), 0.0f, 1e-5f);
        EXPECT_NEAR(length(c[(i + 1) % 4] - c[i]), 10.0f, 1e-4f);
    }
}

TEST(RenderMath, ModelViewLooksAlongTheCameraZAndComposesThePose) {
    TRANSFORM cam = lookAt(VECTOR(3, -5, 2), VECTOR(0, 0, 1), VECTOR(0, 1, 0));
    Window w(nullptr);
    Renderer r(w);
    r.setCamera(cam);
    // A point straight ahead of the eye lands on the view axis, in front of it (OpenGL looks
    // along -Z in eye space).
    const TRANSFORM identity;
    VECTOR ahead = transformPoint(modelViewMatrix(r.view, identity), toWorld(cam, VECTOR(0, 0, 4)));
    EXPECT_TRUE(near(ahead, VECTOR(0, 0, -4), 1e-5f));

    TRANSFORM pose;
    pose.orientation = QUAT(0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f));
    pose.position = VECTOR(1, 2, 3);
    pose.scale = VECTOR(2, 1, 0.5f);
    const VECTOR local(0.5f, -1.0f, 2.0f);
    EXPECT_TRUE(near(transformPoint(modelViewMatrix(r.view, pose), local),
                     transformPoint(modelViewMatrix(r.view, identity), toWorld(pose, local)), 1e-5f));
}

// Looking along +y with z up, the built-in view shows +x on the left (its models are made for
// that mirror); the right-handed view shows it on the right, with y and depth unchanged.
TEST(RenderMath, RightHandedViewUnmirrorsX) {
    const TRANSFORM cam = lookAt(VECTOR(0, -5, 0), VECTOR(0, 0, 1), VECTOR(0, 0, 0));
    Window w(nullptr);
    Renderer r(w);
    r.setCamera(cam);
    const TRANSFORM identity;
    const VECTOR mirrored = transformPoint(modelViewMatrix(r.view, identity), VECTOR(1, 0, 2));
    const VECTOR unmirrored = transformPoint(modelViewMatrix(r.view, identity, true), VECTOR(1, 0, 2));
    EXPECT_TRUE(near(mirrored, VECTOR(-1, 2, -5), 1e-5f));
    EXPECT_TRUE(near(unmirrored, VECTOR(1, 2, -5), 1e-5f));
}

TEST(RenderMath, ShininessWheelAndCursorConversions) {
    EXPECT_FLOAT_EQ(shininessExponent(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(shininessExponent(0.5f), 32.0f);
    EXPECT_FLOAT_EQ(shininessExponent(0.7f), 128.0f);
    EXPECT_FLOAT_EQ(shininessExponent(1.0f), 128.0f);

    EXPECT_EQ(wheelDelta(1.0), 120);
    EXPECT_EQ(wheelDelta(-2.0), -240);
    EXPECT_EQ(wheelDelta(0.25), 30);

    struct Case {
        double in;
        int out;
    };
    const Case cases[] = {{10.0, 10}, {0.0, 0},        {1500.7, 1500},   {-3.0, -3},
                          {-0.5, -1}, {1e12, INT_MAX}, {-1e12, INT_MIN}, {NAN, INT_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(cursorCoordinate(c.in), c.out);
    }
}

TEST(WindowInput, TypedCharactersAndKeys) {
    RecordingApp app;
    Window r(&app);

    // Holding H toggles the help once: the repeats' characters are dropped.
    r.keyEvent(GLFW_KEY_H, GLFW_PRESS);
    r.charEvent('h');
    r.keyEvent(GLFW_KEY_H, GLFW_REPEAT);
    r.charEvent('h');
    r.keyEvent(GLFW_KEY_H, GLFW_RELEASE);
    r.keyEvent(GLFW_KEY_H, GLFW_PRESS);
    r.charEvent('H');
    // F1 types 'h' on its first press only.
    r.keyEvent(GLFW_KEY_F1, GLFW_PRESS);
    r.keyEvent(GLFW_KEY_F1, GLFW_REPEAT);
    // Other repeated characters do reach the application.
    r.keyEvent(GLFW_KEY_W, GLFW_PRESS);
    r.charEvent('w');
    r.keyEvent(GLFW_KEY_W, GLFW_REPEAT);
    r.charEvent('w');
    // Characters outside the 8-bit code page are dropped; those inside are passed as its codes.
    r.charEvent(0x20AC);
    r.charEvent(0x4E00);
    // R and N too: what they switch is the application's business.
    r.charEvent('R');
    r.charEvent('n');
    EXPECT_EQ(app.typed, (std::vector<int>{'h', 'H', 'h', 'w', 'w', 128, 'R', 'n'}));

    // Home asks for the camera's start view on its first press, and types nothing.
    app.typed.clear();
    r.keyEvent(GLFW_KEY_HOME, GLFW_PRESS);
    r.keyEvent(GLFW_KEY_HOME, GLFW_REPEAT);
    r.keyEvent(GLFW_KEY_HOME, GLFW_RELEASE);
    EXPECT_EQ(app.homes, 1);

    // Esc (a key without a character event) and the close request ask to quit, and type nothing.
    EXPECT_EQ(app.quits, 0);
    r.keyEvent(GLFW_KEY_ESCAPE, GLFW_PRESS);
    EXPECT_EQ(app.quits, 1);
    r.closeEvent();
    EXPECT_EQ(app.quits, 2);
    EXPECT_TRUE(app.typed.empty());
}

TEST(WindowInput, F5AsksForAReloadAndEachDroppedFileReachesTheHandler) {
    RecordingApp app;
    Window r(&app);
    r.keyEvent(GLFW_KEY_F5, GLFW_PRESS);
    r.keyEvent(GLFW_KEY_F5, GLFW_REPEAT);
    r.keyEvent(GLFW_KEY_F5, GLFW_RELEASE);
    EXPECT_EQ(app.reloads, 1);
    EXPECT_TRUE(app.typed.empty());
    r.dropEvent("scenes/a.json");
    r.dropEvent("/tmp/b c.json");
    EXPECT_EQ(app.drops, (std::vector<std::string>{"scenes/a.json", "/tmp/b c.json"}));

    // An application that has no scene to read ignores both.
    struct KeysOnly final : InputHandler {
        void onTypedChar(int) override {}
        void onHomeKey() override {}
        void onQuitRequest() override {}
    } plain;
    r.setInput(&plain);
    r.keyEvent(GLFW_KEY_F5, GLFW_PRESS);
    r.dropEvent("scenes/a.json");
    r.setInput(nullptr);
    r.keyEvent(GLFW_KEY_F5, GLFW_PRESS);
    r.dropEvent("scenes/a.json");
    EXPECT_EQ(app.reloads, 1);
    EXPECT_EQ(app.drops.size(), 2u);
}

TEST(WindowInput, AnOverlayTakesThePointerOrTheKeyboardOnlyWhileItWantsThem) {
    RecordingApp app;
    Window r(&app);
    FixedOverlay overlay;
    r.overlay = &overlay;
    r.cursorEvent(10.0, 20.0);
    r.buttonEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);

    // Over the overlay: no press or wheel reaches the fields, only where the pointer is...
    overlay.mouse = true;
    r.cursorEvent(300.0, 400.0);
    r.buttonEvent(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    r.buttonEvent(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);
    r.scrollEvent(2.0);
    EXPECT_EQ(r.mouseX, 300);
    EXPECT_EQ(r.mouseY, 400);
    EXPECT_FALSE(r.leftButton);
    EXPECT_FALSE(r.middleButton);
    EXPECT_EQ(r.leftPresses, 0);
    EXPECT_EQ(r.wheel, 0);
    // ... but a release does: the right button went down before the overlay took the pointer.
    r.buttonEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
    EXPECT_FALSE(r.rightButton);
    // The keyboard is still the application's.
    r.charEvent('g');
    EXPECT_EQ(app.typed, (std::vector<int>{'g'}));

    // Typing into the overlay: no key or character reaches the handler; the pointer is back.
    overlay.mouse = false;
    overlay.keyboard = true;
    app.typed.clear();
    r.keyEvent(GLFW_KEY_G, GLFW_PRESS);
    r.charEvent('g');
    r.keyEvent(GLFW_KEY_F1, GLFW_PRESS);
    r.keyEvent(GLFW_KEY_HOME, GLFW_PRESS);
    r.keyEvent(GLFW_KEY_F5, GLFW_PRESS);
    r.keyEvent(GLFW_KEY_ESCAPE, GLFW_PRESS);
    EXPECT_TRUE(app.typed.empty());
    EXPECT_EQ(app.homes + app.reloads + app.quits, 0);
    r.buttonEvent(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    r.scrollEvent(1.0);
    EXPECT_EQ(r.leftPresses, 1);
    EXPECT_EQ(r.wheel, 120);

    // Wanting nothing, it lets everything through; closing the window tells it and forgets it.
    overlay.keyboard = false;
    r.charEvent('g');
    EXPECT_EQ(app.typed, (std::vector<int>{'g'}));
    r.releaseContext();
    EXPECT_EQ(overlay.closings, 1);
    EXPECT_EQ(r.overlay, nullptr);
}

TEST(RendererView, DrawModeAndNormalsSwitchWithOneFrameOfNewLists) {
    Window w(nullptr);
    Renderer r(w);
    // Solid, wire, exploded, solid.
    const int modes[] = {1, 2, 0};
    for (int expected : modes) {
        r.rebuildLists = false;
        r.nextViewMode();
        EXPECT_EQ(r.drawMode(), expected);
        EXPECT_TRUE(r.rebuildLists);
    }
    r.rebuildLists = false;
    r.toggleNormals();
    EXPECT_TRUE(r.showNormals);
    EXPECT_TRUE(r.rebuildLists);
    r.present();  // a rebuild lasts one frame
    EXPECT_FALSE(r.rebuildLists);
    r.toggleNormals();
    EXPECT_FALSE(r.showNormals);
}

TEST(WindowInput, PointerButtonsAndWheelFields) {
    Window r(nullptr);
    EXPECT_EQ(r.width, -1);
    EXPECT_EQ(r.height, -2);
    r.cursorEvent(-4.0, 1030.5);  // dragged outside the window: kept as is
    r.buttonEvent(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    r.scrollEvent(1.0);
    r.scrollEvent(1.0);
    r.scrollEvent(-1.0);
    r.buttonEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    r.buttonEvent(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    int x = 0, y = 0, wheel = 0;
    bool left = true, right = false;
    r.getMouse(x, y, wheel, left, right);
    EXPECT_EQ(x, -4);
    EXPECT_EQ(y, 1030);
    EXPECT_EQ(wheel, 120);
    EXPECT_FALSE(left);
    EXPECT_TRUE(right);
    EXPECT_FALSE(r.leftAltDown());
    EXPECT_FALSE(r.middleButton);
    r.buttonEvent(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);
    EXPECT_TRUE(r.middleButton);
    r.buttonEvent(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE);
    EXPECT_FALSE(r.middleButton);
    EXPECT_TRUE(r.rightButton);
}

TEST(RendererHeadless, DrawingWithoutAWindowChangesNothing) {
    Window w(nullptr);
    Renderer r(w);
    EXPECT_FALSE(r.hasWindow());
    Texture texture;
    texture.width = 1;
    texture.height = 1;
    texture.pixels = {255, 0, 0};
    Material material;
    material.texture = &texture;
    Model model;
    model.meshes.push_back(std::make_unique<Mesh>());
    Mesh& mesh = *model.meshes.back();
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.triangles.push_back({0, 1, 2, &material});

    r.setProjection(45.0f, 0.25f, 500.0f);
    r.beginFrame();
    r.applyTransform(TRANSFORM());
    r.drawModel(model, TRANSFORM());
    r.bindTexture(texture);
    r.drawAxes(TRANSFORM());
    r.drawPlane(VECTOR(), VECTOR(0, 0, 1));
    r.drawText(0, 0, "Constraints: %i", 3);
    r.drawOverlay("PAUSED", nullptr, 0);
    r.drawCornerText(" 60.0 fps");
    WorldObject selected;
    selected.model.boxMin = VECTOR(-1, -1, -1);
    selected.model.boxMax = VECTOR(1, 1, 1);
    r.drawSelectionMark(selected);
    w.pollEvents();
    r.present();
    EXPECT_EQ(mesh.displayList, 0);
    EXPECT_FALSE(texture.uploaded);
    VECTOR a, b;
    EXPECT_FALSE(r.pickRay(1, 1, a, b));
    std::string error;
    EXPECT_FALSE(w.saveScreenshot("never-written.png", error));
    EXPECT_EQ(error, "no window is open");
    EXPECT_FALSE(std::filesystem::exists("never-written.png"));
}

TEST(PngWriter, WritesRgbThatDecodesToTheSamePixelsAndLeavesNothingOnFailure) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "arx_render_png_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "shot.png").string();
    // 3 x 2, an odd row length (9 bytes) so that row padding would show.
    const std::vector<unsigned char> pixels = {255, 0,  0,  0,  255, 0,  0,  0,  255,
                                               10,  20, 30, 40, 50,  60, 70, 80, 90};
    std::string error;
    ASSERT_TRUE(writeRgbPng(path.c_str(), 3, 2, pixels.data(), error)) << error;
    int w = 0, h = 0;
    bool alpha = true;
    EXPECT_EQ(loadPng(path, w, h, alpha), pixels);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(alpha);

    const std::string missingDir = (dir / "no-such-dir" / "shot.png").string();
    EXPECT_FALSE(writeRgbPng(missingDir.c_str(), 3, 2, pixels.data(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(writeRgbPng(path.c_str(), 0, 2, pixels.data(), error));
    std::filesystem::remove_all(dir);
}
