// The Renderer drawing into a real window, read back pixel by pixel. Needs a display (the
// test suite runs under Xvfb); without one the tests are skipped.
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestModels.h"
#include "geometry/PngLoader.h"
#include "geometry/WorldObject.h"
#include "render/GraphPanel.h"
#include "render/InputHandler.h"
#include "render/Light.h"
#include "render/OverlayLayout.h"
#include "render/Renderer.h"
#include "render/SceneLights.h"
#include "render/SelectionMark.h"
#include "render/Window.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Rgb {
    int r, g, b;
};

/// A frame read back from the window, rows from the top.
class Frame {
  public:
    Frame(int width, int height, std::vector<unsigned char> topDown)
        : width(width), height(height), pixels(std::move(topDown)) {}

    Rgb at(int x, int y) const {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    /// Pixels within tol of c per channel in the rectangle [x0, x1) x [y0, y1).
    int count(Rgb c, int tol, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Rgb p = at(x, y);
                n += std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol;
            }
        }
        return n;
    }
    int countAll(Rgb c, int tol) const { return count(c, tol, 0, 0, width, height); }
    int differingPixels(const Frame& o) const {
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 3) {
            n += pixels[i] != o.pixels[i] || pixels[i + 1] != o.pixels[i + 1] ||
                 pixels[i + 2] != o.pixels[i + 2];
        }
        return n;
    }
    /// Lowest row holding a pixel of colour c in columns [x0, x1), or -1.
    int lowestRowOf(Rgb c, int tol, int x0, int x1) const {
        for (int y = height - 1; y >= 0; --y) {
            if (count(c, tol, x0, y, x1, y + 1) > 0) {
                return y;
            }
        }
        return -1;
    }

    int width;
    int height;
    std::vector<unsigned char> pixels;
};

::testing::AssertionResult sameColour(Rgb a, Rgb b, int tol) {
    if (std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ") vs (" << b.r
                                         << ", " << b.g << ", " << b.b << ")";
}

int toByte(float c) {
    return static_cast<int>(std::lround(c * 255.0f));
}

/// The frame's clear colour (0.7, 0.7, 1.0).
const Rgb kSky{toByte(0.7f), toByte(0.7f), 255};
/// The panel colour blended over the sky with the panel's opacity.
const Rgb kPanelOverSky{toByte(kPanelColor[0] * kPanelAlpha + 0.7f * (1.0f - kPanelAlpha)),
                        toByte(kPanelColor[1] * kPanelAlpha + 0.7f * (1.0f - kPanelAlpha)),
                        toByte(kPanelColor[2] * kPanelAlpha + 1.0f * (1.0f - kPanelAlpha))};
const Rgb kPanelText{toByte(kPanelTextColor[0]), toByte(kPanelTextColor[1]), toByte(kPanelTextColor[2])};
const Rgb kHeading{toByte(kHeadingColor[0]), toByte(kHeadingColor[1]), toByte(kHeadingColor[2])};
const Rgb kWhite{255, 255, 255};
/// Channel tolerance of blended and rasterised colours.
constexpr int kTol = 2;

class RendererGl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") == nullptr) {
            return;
        }
        window = new Window(nullptr);
        renderer = new Renderer(*window);
        windowOpened = window->createWindow(kWidth, kHeight, 32, false);
        if (windowOpened) {
            // The application's one light: from (10, 10, 10) towards the origin.
            Light light;
            light.type = kDirectionalLight;
            const float ambient[4] = {0.1f, 0.1f, 0.3f, 1.0f};
            const float diffuse[4] = {1.0f, 1.0f, 0.5f, 1.0f};
            std::copy(ambient, ambient + 4, light.ambient);
            std::copy(diffuse, diffuse + 4, light.diffuse);
            light.transform = lookAt(VECTOR(10, 10, 10), VECTOR(1, 0, 0), VECTOR(0, 0, 0));
            renderer->lights.push_back(light);
        }
    }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
        delete window;
        window = nullptr;
    }

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no display";
        }
        ASSERT_TRUE(windowOpened);
        Renderer& r = *renderer;
        r.viewMode = 0;
        r.showNormals = false;
        r.rebuildLists = false;
        r.setProjection(45.0f, 0.25f, 500.0f);
        // Looking at the origin from the lit side of the cubes.
        r.setCamera(lookAt(VECTOR(4, 5, 6), VECTOR(0, 0, 1), VECTOR(0, 0, 0)));
    }

    /// The frame drawn so far, read from the back buffer before it is presented.
    static Frame readBack() {
        std::vector<unsigned char> bottomUp(static_cast<size_t>(kWidth) * kHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
        std::vector<unsigned char> topDown(bottomUp.size());
        const size_t row = static_cast<size_t>(kWidth) * 3;
        for (int y = 0; y < kHeight; ++y) {
            std::copy_n(&bottomUp[(kHeight - 1 - y) * row], row, &topDown[y * row]);
        }
        return Frame(kWidth, kHeight, std::move(topDown));
    }

    /// Draws one frame of the object and returns it.
    static Frame drawObject(WorldObject& object) {
        renderer->beginFrame();
        object.draw(renderer);
        Frame f = readBack();
        renderer->present();
        return f;
    }

    static Material whiteMaterial() {
        Material m;
        const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        std::copy(ambient, ambient + 4, m.ambient);
        const float black[4] = {0, 0, 0, 1};
        std::copy(black, black + 4, m.specular);
        return m;
    }

    static Window* window;
    static Renderer* renderer;
    static bool windowOpened;
};

Window* RendererGl::window = nullptr;
Renderer* RendererGl::renderer = nullptr;
bool RendererGl::windowOpened = false;

/// Records the characters the renderer passes on.
class RecordingApp final : public InputHandler {
  public:
    void onTypedChar(int ch) override { typed.push_back(ch); }
    void onHomeKey() override { ++homes; }
    void onQuitRequest() override { ++quits; }
    int countOf(int ch) const { return static_cast<int>(std::count(typed.begin(), typed.end(), ch)); }
    std::vector<int> typed;
    int homes = 0;
    int quits = 0;
};

/// Runs an xdotool command line; false when it fails.
bool xdotool(const std::string& args) {
    return std::system(("xdotool " + args).c_str()) == 0;
}

/// Lets the window system deliver what the input device did.
void pumpEvents(Window& r) {
    constexpr int kPasses = 20;
    constexpr useconds_t kPassMicroseconds = 10000;
    for (int i = 0; i < kPasses; ++i) {
        r.pollEvents();
        usleep(kPassMicroseconds);
    }
}

}  // namespace

TEST_F(RendererGl, WindowHasTheRequestedClientSizeAndAnEmptyFrameIsTheClearColour) {
    EXPECT_EQ(window->width, kWidth);
    EXPECT_EQ(window->height, kHeight);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, kDepthBits);
    GLint doubleBuffered = 0;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_TRUE(doubleBuffered);

    renderer->beginFrame();
    Frame f = readBack();
    EXPECT_EQ(f.countAll(kSky, 1), kWidth * kHeight);
    renderer->present();
}

TEST_F(RendererGl, LitCubeCoversTheCentreAndNormalsAddWhiteArrows) {
    // Faces without a material are drawn in the default grey 0.5.
    WorldObject cube;
    cube.model.meshes.push_back(cubeMesh(1.0f, nullptr));

    Frame solid = drawObject(cube);
    // The view centre falls on the cube's top face, which faces the light: n.l = 1/sqrt(3). A cube
    // wound the wrong way would show its unlit inside instead.
    const float nl = 1.0f / std::sqrt(3.0f);
    const Rgb top{toByte(0.5f * 0.1f + 0.5f * nl), toByte(0.5f * 0.1f + 0.5f * nl),
                  toByte(0.5f * 0.3f + 0.5f * 0.5f * nl)};
    EXPECT_TRUE(sameColour(solid.at(kWidth / 2, kHeight / 2), top, kTol));
    EXPECT_TRUE(sameColour(solid.at(5, 5), kSky, 1));
    const int covered = kWidth * kHeight - solid.countAll(kSky, 1);
    EXPECT_GT(covered, 20000);
    EXPECT_LT(covered, kWidth * kHeight / 2);
    EXPECT_NE(cube.model.meshes[0]->displayList, 0);

    // The second frame replays the list and gives the same picture.
    EXPECT_EQ(drawObject(cube).differingPixels(solid), 0);

    // Normals: white arrows, while the faces after each arrow keep their material and lighting.
    renderer->showNormals = true;
    renderer->rebuildLists = true;
    Frame normals = drawObject(cube);
    EXPECT_GT(normals.countAll(kWhite, 0), 200);
    EXPECT_EQ(solid.countAll(kWhite, 0), 0);
    EXPECT_GT(normals.countAll(top, kTol), solid.countAll(top, kTol) * 9 / 10);

    // Switching back needs a rebuild too; then the first picture returns.
    renderer->showNormals = false;
    renderer->rebuildLists = true;
    EXPECT_EQ(drawObject(cube).differingPixels(solid), 0);
}

TEST_F(RendererGl, FillLightShowsTheShadowedSideAndLeavesTheLitSideAsItWas) {
    WorldObject cube;
    cube.model.meshes.push_back(cubeMesh(1.0f, nullptr));
    const std::vector<Light> keyOnly = renderer->lights;
    const TRANSFORM litView = renderer->getCamera();
    // From the far side, the view centre falls on the -x face, turned away from the key light
    // (n . l = -1/sqrt(3)) and towards the fill light, which shines from (-10, -10, -5):
    // n . f = 2/3.
    const TRANSFORM shadowView = lookAt(VECTOR(-6, -2, 1), VECTOR(0, 0, 1), VECTOR(0, 0, 0));
    const float nf = 2.0f / 3.0f;

    renderer->setCamera(shadowView);
    Frame dark = drawObject(cube);
    renderer->lights = sceneLights();
    Frame filled = drawObject(cube);
    renderer->setCamera(litView);
    Frame litWithFill = drawObject(cube);
    renderer->lights = keyOnly;
    Frame litKeyOnly = drawObject(cube);

    const Rgb ambientOnly{toByte(0.5f * 0.1f), toByte(0.5f * 0.1f), toByte(0.5f * 0.3f)};
    const Rgb withFill{toByte(0.5f * 0.1f + 0.5f * kFillDiffuse[0] * nf),
                       toByte(0.5f * 0.1f + 0.5f * kFillDiffuse[1] * nf),
                       toByte(0.5f * 0.3f + 0.5f * kFillDiffuse[2] * nf)};
    EXPECT_TRUE(sameColour(dark.at(kWidth / 2, kHeight / 2), ambientOnly, kTol));
    EXPECT_TRUE(sameColour(filled.at(kWidth / 2, kHeight / 2), withFill, kTol));
    EXPECT_GT(filled.differingPixels(dark), 20000);
    // The top and the faces towards the key light, all that the lit view shows: no pixel changes.
    EXPECT_EQ(litWithFill.differingPixels(litKeyOnly), 0);
}

TEST_F(RendererGl, SelectionMarkIsDrawnAroundTheSelectedObjectInEveryViewMode) {
    const Rgb magenta{toByte(kSelectionColor[0]), toByte(kSelectionColor[1]), toByte(kSelectionColor[2])};
    Material white = whiteMaterial();
    WorldObject cube;
    cube.model.meshes.push_back(cubeMesh(0.5f, &white));
    cubeShape(0.5f, cube.shape);
    cube.model.boxMin = VECTOR(-0.5f, -0.5f, -0.5f);
    cube.model.boxMax = VECTOR(0.5f, 0.5f, 0.5f);
    // Off the view centre, so that the mark has to follow the object.
    cube.transform.position = VECTOR(1.5f, -1.0f, 0.0f);

    Frame plain = drawObject(cube);
    // Where the cube is on screen: the pixels that are not sky.
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!sameColour(plain.at(x, y), kSky, 1)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    ASSERT_GT(x1, x0);
    ASSERT_EQ(plain.countAll(magenta, kTol), 0);
    ASSERT_TRUE(x0 > kWidth / 2 || x1 < kWidth / 2 || y0 > kHeight / 2 || y1 < kHeight / 2);

    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        renderer->viewMode = mode;
        renderer->beginFrame();
        cube.draw(renderer);
        renderer->drawSelectionMark(cube);
        Frame marked = readBack();
        renderer->present();
        // The mark's lines lie on and around the cube, and nowhere else.
        constexpr int kReach = 40;
        const int around = marked.count(magenta, kTol, x0 - kReach, y0 - kReach, x1 + kReach, y1 + kReach);
        EXPECT_GT(around, 1000);
        EXPECT_EQ(marked.countAll(magenta, kTol), around);
        // Its outline encloses the cube: every side of the cube's extent has mark beyond it.
        EXPECT_GT(marked.count(magenta, kTol, x0 - kReach, y0 - kReach, x0, y1 + kReach), 0);
        EXPECT_GT(marked.count(magenta, kTol, x1 + 1, y0 - kReach, x1 + kReach, y1 + kReach), 0);
        EXPECT_GT(marked.count(magenta, kTol, x0 - kReach, y0 - kReach, x1 + kReach, y0), 0);
        EXPECT_GT(marked.count(magenta, kTol, x0 - kReach, y1 + 1, x1 + kReach, y1 + kReach), 0);
    }
}

TEST_F(RendererGl, WireAndExplodedViewsDifferFromTheSolidOne) {
    Material white = whiteMaterial();
    WorldObject cube;
    cube.model.meshes.push_back(cubeMesh(1.0f, &white));
    cubeShape(1.0f, cube.shape);

    Frame solid = drawObject(cube);
    renderer->viewMode = 1;
    Frame wire = drawObject(cube);
    renderer->viewMode = 2;
    Frame exploded = drawObject(cube);

    // Line pictures: mostly sky where the solid cube was, and different from each other.
    EXPECT_GT(wire.differingPixels(solid), 15000);
    EXPECT_GT(exploded.differingPixels(solid), 15000);
    EXPECT_GT(exploded.differingPixels(wire), 500);
    EXPECT_GT(wire.countAll(kSky, 1), solid.countAll(kSky, 1) + 15000);
    // The exploded view draws the loops in red, green and blue.
    EXPECT_GT(exploded.countAll({255, 0, 0}, 0), 50);
    EXPECT_GT(exploded.countAll({0, 255, 0}, 0), 50);
}

TEST_F(RendererGl, TexturedCubeShowsTheTextureColours) {
    // 8 x 8: left half red, right half green.
    Texture texture;
    texture.width = 8;
    texture.height = 8;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const unsigned char red[3] = {255, 0, 0};
            const unsigned char green[3] = {0, 255, 0};
            const unsigned char* c = x < 4 ? red : green;
            texture.pixels.insert(texture.pixels.end(), c, c + 3);
        }
    }
    Material textured = whiteMaterial();
    textured.texture = &texture;
    WorldObject cube;
    cube.model.meshes.push_back(cubeMesh(1.0f, &textured));

    Frame f = drawObject(cube);
    EXPECT_TRUE(texture.uploaded);
    EXPECT_NE(texture.glName, 0u);
    // Modulated by the lighting: reds without green and blue, and greens without red and blue.
    int reds = 0;
    int greens = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Rgb p = f.at(x, y);
            reds += p.r > 100 && p.g < 10 && p.b < 10;
            greens += p.g > 100 && p.r < 10 && p.b < 10;
        }
    }
    EXPECT_GT(reds, 5000);
    EXPECT_GT(greens, 5000);
}

TEST_F(RendererGl, PanelsAndTextSitAtTheirPixels) {
    const char* helpLines[20];
    for (const char*& line : helpLines) {
        line = "HHHH";
    }
    renderer->beginFrame();
    renderer->setColor(1.0f, 1.0f, 1.0f);
    renderer->drawText(0, 0, "HHH%s", "H");
    renderer->drawText(0, 35, "HHHH");
    renderer->drawOverlay("HHHH", helpLines, 20);
    Frame f = readBack();
    renderer->present();

    // Status panel: x in [12, 912), y in [h - 46, h - 8); sky just outside.
    const int h = kHeight;
    EXPECT_TRUE(sameColour(f.at(12, h - 46), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(f.at(911, h - 9), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(f.at(11, h - 30), kSky, 1));
    EXPECT_TRUE(sameColour(f.at(912, h - 30), kSky, 1));
    EXPECT_TRUE(sameColour(f.at(500, h - 47), kSky, 1));
    EXPECT_TRUE(sameColour(f.at(500, h - 8), kSky, 1));
    // Help panel: y in [72, 612).
    EXPECT_TRUE(sameColour(f.at(600, 72), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(f.at(600, 611), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(f.at(600, 71), kSky, 1));
    EXPECT_TRUE(sameColour(f.at(600, 612), kSky, 1));

    // Text stands on its baseline: the lowest row of ink is the row just above it. "H" has no
    // descender; 4 characters of the 11-pixel advance span 44 pixels from x = 28.
    const int textRight = 28 + 4 * 11;
    EXPECT_EQ(f.lowestRowOf(kPanelText, kTol, 28, textRight), h - 21);
    EXPECT_EQ(f.count(kPanelText, kTol, textRight, h - 46, 912, h - 8), 0);
    EXPECT_GT(f.count(kPanelText, kTol, 28, h - 40, textRight, h - 20), 40);
    // Help lines: headings 0 and 16 in the heading colour, on baselines 98 + 26 i.
    EXPECT_EQ(f.lowestRowOf(kHeading, kTol, 28, textRight), helpLineBaseline(16) - 1);
    EXPECT_GT(f.count(kHeading, kTol, 28, helpLineBaseline(0) - 16, textRight, helpLineBaseline(0)), 40);
    EXPECT_GT(f.count(kPanelText, kTol, 28, helpLineBaseline(1) - 16, textRight, helpLineBaseline(1)), 40);
    EXPECT_EQ(f.count(kHeading, kTol, 28, helpLineBaseline(1) - 16, textRight, helpLineBaseline(1)), 0);

    // drawText's baselines: (y + 35) / 2 pixels below the top, the ink ending in the row that holds
    // the half-pixel point (row 17 for y = 0, row 34 for y = 35).
    EXPECT_EQ(f.lowestRowOf(kWhite, 0, 0, 44), 34);
    EXPECT_EQ(f.count(kWhite, 0, 0, 18, 44, 22), 0);
    EXPECT_GT(f.count(kWhite, 0, 0, 2, 44, 18), 40);
    EXPECT_EQ(f.count(kWhite, 0, 45, 0, 200, 40), 0);
}

TEST_F(RendererGl, CornerTextSitsOnAPanelInTheTopRightCorner) {
    renderer->beginFrame();
    renderer->drawCornerText("HHHH");
    Frame f = readBack();
    renderer->present();
    // 4 characters of the 11-pixel advance and 16 pixels each side, 12 pixels from the right edge,
    // from y = 8 to 46; the text's baseline at 34.
    const int left = kWidth - 12 - 44 - 32;
    EXPECT_TRUE(sameColour(f.at(left, 8), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(f.at(kWidth - 13, 45), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(f.at(left - 1, 20), kSky, 1));
    EXPECT_TRUE(sameColour(f.at(kWidth - 12, 20), kSky, 1));
    EXPECT_TRUE(sameColour(f.at(500, 7), kSky, 1) && sameColour(f.at(left + 4, 46), kSky, 1));
    EXPECT_EQ(f.lowestRowOf(kPanelText, kTol, left + 16, left + 16 + 44), 33);
    EXPECT_GT(f.count(kPanelText, kTol, left + 16, 18, left + 16 + 44, 34), 40);
    EXPECT_EQ(f.count(kPanelText, kTol, 0, 0, left + 16, kHeight), 0);
}

TEST_F(RendererGl, GraphPanelDrawsItsStepsInItsPlotsAndNothingBelow) {
    // 100 steps of 1 ms solving and 1 ms narrow phase: on the 2 ms scale, the solve colour fills
    // the lower half of the newest 100 columns and the narrow phase's the upper half. 4 passes
    // on a scale of 5 make bars four fifths high.
    GraphPanel graphs;
    StepSample s;
    s.phaseMs[0] = 1.0f;
    s.phaseMs[2] = 1.0f;
    s.solverPasses = 4.0f;
    constexpr int kSteps = 100;
    for (int i = 0; i < kSteps; ++i) {
        graphs.record(s);
    }
    renderer->beginFrame();
    graphs.draw(*renderer);
    Frame f = readBack();
    renderer->present();

    const GraphPanelLayout l = graphPanelLayout(kWidth, kHeight);
    ASSERT_TRUE(l.visible);
    EXPECT_TRUE(sameColour(f.at(l.panel.left, l.panel.top), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(f.at(l.panel.right - 1, l.panel.bottom - 1), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(f.at(l.panel.left - 1, l.panel.top + 4), kSky, 1));
    EXPECT_TRUE(sameColour(f.at(l.panel.right, l.panel.top + 4), kSky, 1));
    // Below the panel, where the status panel goes, the sky is untouched.
    EXPECT_EQ(f.count(kSky, 1, 0, l.panel.bottom, kWidth, kHeight), kWidth * (kHeight - l.panel.bottom));

    const Rgb solve{255, toByte(0.55f), toByte(0.2f)};
    const Rgb narrow{toByte(0.3f), toByte(0.8f), 255};
    const Rgb plotBackground{toByte(0.08f), toByte(0.11f), toByte(0.16f)};
    const PixelRect& step = l.plots[0];
    const int middle = (step.top + step.bottom) / 2;
    const int newest = step.right - kSteps;
    EXPECT_EQ(f.count(solve, kTol, newest, middle + 2, step.right, step.bottom - 1),
              kSteps * (step.bottom - 1 - middle - 2));
    EXPECT_EQ(f.count(narrow, kTol, newest, step.top + 1, step.right, middle - 2),
              kSteps * (middle - 2 - step.top - 1));
    EXPECT_EQ(f.count(solve, kTol, step.left, step.top, newest, step.bottom), 0);
    EXPECT_EQ(f.count(narrow, kTol, step.left, step.top, newest, step.bottom), 0);

    const PixelRect& passes = l.plots[1];
    const int barTop = passes.bottom - (passes.bottom - passes.top) * 4 / 5;
    EXPECT_FALSE(sameColour(f.at(passes.right - 1, barTop + 2), plotBackground, kTol));
    EXPECT_TRUE(sameColour(f.at(passes.right - 1, barTop - 3), plotBackground, kTol));
    EXPECT_TRUE(sameColour(f.at(newest - 1, passes.bottom - 2), plotBackground, kTol));
}

TEST_F(RendererGl, ScreenshotWritesThePresentedFrame) {
    renderer->beginFrame();
    renderer->drawOverlay("PAUSED", nullptr, 0);
    renderer->present();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "arx_render_screenshot.png";
    std::string error;
    ASSERT_TRUE(window->saveScreenshot(path.c_str(), error)) << error;
    int w = 0, h = 0;
    bool alpha = true;
    std::vector<unsigned char> pixels = loadPng(path.string(), w, h, alpha);
    std::filesystem::remove(path);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    EXPECT_FALSE(alpha);
    Frame shot(w, h, std::move(pixels));
    EXPECT_TRUE(sameColour(shot.at(5, 5), kSky, 1));
    EXPECT_TRUE(sameColour(shot.at(900, kHeight - 12), kPanelOverSky, kTol));
    EXPECT_TRUE(sameColour(shot.at(900, 100), kSky, 1));

    EXPECT_FALSE(window->saveScreenshot("/nonexistent-dir/shot.png", error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(RendererGl, RealPointerWheelAndKeyEventsReachTheInputFields) {
    if (std::system("command -v xdotool >/dev/null") != 0) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    RecordingApp app;
    window->input = &app;
    int wx = 0, wy = 0;
    glfwGetWindowPos(window->handle, &wx, &wy);
    const int wheelBefore = window->wheel;

    // Two wheel notches away from the user, then a drag with the left button.
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(wx + 100) + " " + std::to_string(wy + 50) +
                        " click 4 click 4 mousedown 1 mousemove " + std::to_string(wx + 120) + " " +
                        std::to_string(wy + 60)));
    pumpEvents(*window);
    int x = 0, y = 0, wheel = 0;
    bool left = false, right = true;
    window->getMouse(x, y, wheel, left, right);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(wheel - wheelBefore, 240);
    EXPECT_TRUE(left);
    EXPECT_FALSE(right);

    // The middle button, which orbits the camera.
    ASSERT_TRUE(xdotool("mouseup 1 mousedown 2"));
    pumpEvents(*window);
    EXPECT_TRUE(window->middleButton);
    EXPECT_FALSE(window->leftButton);

    // F1 types 'h'; Home asks for the start view; Esc asks to quit.
    ASSERT_TRUE(xdotool("mouseup 2 key F1 key c key Home key r key n"));
    pumpEvents(*window);
    EXPECT_FALSE(window->middleButton);
    EXPECT_EQ(app.homes, 1);
    EXPECT_EQ(app.typed, (std::vector<int>{'h', 'c', 'r', 'n'}));
    EXPECT_EQ(app.quits, 0);
    ASSERT_TRUE(xdotool("key Escape"));
    pumpEvents(*window);
    EXPECT_EQ(app.quits, 1);

    // Held past the auto-repeat delay, H still types once while W repeats.
    app.typed.clear();
    ASSERT_TRUE(xdotool("keydown h sleep 1.2 keyup h keydown w sleep 1.2 keyup w"));
    pumpEvents(*window);
    EXPECT_EQ(app.countOf('h'), 1);
    EXPECT_GT(app.countOf('w'), 1);

    window->input = nullptr;
}
