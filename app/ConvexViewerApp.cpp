/*
 * Loads each model path into its own world object, prints the build counts and the shape check for
 * it, and then keeps one object visible at a time. createScene fills models in path order and ends
 * with show(0). show wraps the index, hides every other model and, when there is a window, frames
 * the camera on the model's box. draw adds fault markers over the wire view, and present writes
 * the info lines, the status line and the optional help panel. onChar handles h, n and p itself
 * and passes every other key to the shown shape's debugKey, and all of these methods read the
 * index shown that show sets.
 */
#include "app/ConvexViewerApp.h"

#include <cstdio>
#include <utility>

#include "app/ShapeView.h"
#include "core/Console.h"
#include "core/RigidBody.h"
#include "geometry/WorldObject.h"
#include "render/Renderer.h"
#include "render/Window.h"

namespace {

/// Text lines at the top left, at these text coordinates (half-pixels).
constexpr int kInfoLineY[4] = {0, 35, 70, 105};
/// Colour of the offending edges in the wire view.
constexpr float kFaultColour[3] = {1.0f, 0.1f, 1.0f};
/// Colours of the text lines: the model, a fault, a closed convex shape (dark on the sky).
constexpr float kTextColour[3] = {0.05f, 0.05f, 0.2f};
constexpr float kFaultTextColour[3] = {0.6f, 0.0f, 0.4f};
constexpr float kGoodTextColour[3] = {0.0f, 0.4f, 0.0f};
/// Half the side of the cube marking the middle of an offending edge, per metre of the
/// model's radius.
constexpr float kMarkerPerRadius = 0.03f;

/// The counts of each build stage as text, "8 v 18 e 12 f".
struct StageTexts {
    explicit StageTexts(const BuildStages& s) {
        format(welded, s.welded);
        format(cleaned, s.cleaned);
        format(shrunk, s.shrunk);
    }
    char welded[48];
    char cleaned[48];
    char shrunk[48];

  private:
    // Three ints with their labels fit easily in 48 bytes, and snprintf would cut anything longer
    // rather than run past the buffer.
    static void format(char (&out)[48], const ShapeCounts& c) {
        std::snprintf(out, sizeof out, "%i v %i e %i f", c.vertices, c.edges, c.faces);
    }
};

}  // namespace

// The number of entries must match kHelpLineCount, because present hands that count to drawOverlay
// along with this array.
const char* const ConvexViewerApp::kHelpLines[kHelpLineCount] = {
    "CONVEX VIEWER - CONTROLS",
    "H / F1          Show / hide this help",
    "n / p           Next / previous model (--model)",
    "R               Solid / wire / exploded shape",
    "Shift+N         Vertex normals",
    "q / w           Previous / next edge debug index",
    "d               Dump the shape to the console",
    "Left Alt + drag Orbit camera (left mouse button)",
    "Mouse wheel     Zoom",
    "Esc             Quit",
    "",
    "Counts: welded triangles > cleaned > shrunk",
    "Wire view: offending edges of a bad shape in pink",
};

ConvexViewerApp::ConvexViewerApp(CollisionPools& pools, bool headless, std::vector<std::string> models)
    : ZQSimApp(pools, headless), modelPaths(std::move(models)) {
    // Without --model the viewer still has one path to load, so models ends up empty only when a
    // load fails.
    if (modelPaths.empty()) {
        modelPaths.emplace_back(kDefaultModel);
    }
}

void ConvexViewerApp::createScene() {
    std::copy(kExchangeXY, kExchangeXY + 16, importMatrix);
    for (const std::string& path : modelPaths) {
        WorldObject* object = newObject();
        // The error names the first path that found no free object, and the models already loaded
        // stay in models.
        if (object == nullptr) {
            sceneError = "too many models: the scene is full at " + path;
            return;
        }
        UserModel model;
        // A failed load leaves its message in sceneError and ends the loop, so no later path is
        // tried.
        if (!loadUserModel(*object, path, registry, importMatrix, model, sceneError)) {
            return;
        }
        registerObject(object, true);
        // The model's box centre at the origin, where the camera looks and the zoom leads.
        if (object->body != nullptr) {
            TRANSFORM pose;
            // For example, a box from (0,0,0) to (2,4,2) gets position (-1,-2,-1), which puts its
            // centre on the origin.
            pose.position = (object->model.boxMin + object->model.boxMax) * -0.5f;
            object->setPose(pose);
        }
        const StageTexts counts(model.stages);
        consolePrint(ConsoleLevel::Info, "%s: welded %s, cleaned %s, shrunk %s: %s\n", path.c_str(),
                     counts.welded, counts.cleaned, counts.shrunk, model.check.text.c_str());
        // The model is kept and shown even when it fails the check; only the console gets the
        // warning line.
        if (!model.check.closedConvex()) {
            consolePrint(ConsoleLevel::Warning, "arx-demo: warning: %s: not a closed convex shape: %s\n",
                         path.c_str(), model.check.text.c_str());
        }
        models.push_back(std::move(model));
    }
    show(0);
}

void ConvexViewerApp::show(int i) {
    const int count = static_cast<int>(models.size());
    if (count == 0) {
        return;
    }
    // The double modulo wraps both ways: with 3 models, i = -1 gives ((-1 % 3) + 3) % 3 = 2, and i
    // = 3 gives 0.
    shown = ((i % count) + count) % count;
    for (int k = 0; k < count; ++k) {
        models[static_cast<size_t>(k)].object->visible = k == shown;
    }
    const Model& m = models[static_cast<size_t>(shown)].object->model;
    // Headless runs and runs without a window still get the wrap and the visibility change, but
    // the camera is only framed where there is a window to give the aspect.
    if (!headless && renderer->hasWindow()) {
        // Half the box diagonal: a 2 x 2 x 1 box has a diagonal of 3, so its radius is 1.5.
        float radius = length(m.boxMax - m.boxMin) * 0.5f;
        float aspect = static_cast<float>(window->width) / static_cast<float>(window->height);
        const VECTOR from(kViewFrom[0], kViewFrom[1], kViewFrom[2]);
        renderer->setCamera(framingCamera(VECTOR(), radius, radius, from, kFieldOfView, aspect));
        focusPoint = VECTOR();
        reAimCamera = true;
    }
}

void ConvexViewerApp::initDisplay() {
    ZQSimApp::initDisplay();
    if (renderer != nullptr) {
        renderer->lights.push_back(fillLight(VECTOR(kViewFrom[0], kViewFrom[1], kViewFrom[2])));
    }
    // Called again once the display exists, so that a model whose framing show skipped during
    // createScene is framed now.
    show(shown);
}

void ConvexViewerApp::draw() {
    ZQSimApp::draw();
    // Only draw mode 1, the wire view, gets the markers; the other views return after the base
    // draw.
    if (models.empty() || renderer->drawMode() != 1) {
        return;
    }
    // The wire view marks the edges at fault over the shape's own lines: the model's own edges
    // where it bends inwards (the shape's are those of a degenerate shrink then), else the
    // shape's edges that the check names.
    const UserModel& m = models[static_cast<size_t>(shown)];
    const Polyhedron& shape = m.object->shape;
    Renderer& r = *renderer;
    // The markers use the object's draw pose, so the model-space edge ends line up with the drawn
    // shape.
    r.applyTransform(m.object->drawPose());
    r.plainColorMode();
    r.setColor(kFaultColour[0], kFaultColour[1], kFaultColour[2]);
    // A line one pixel wide is easy to miss: a small cube sits on the middle of each.
    const float half = kMarkerPerRadius * length(m.object->model.boxMax - m.object->model.boxMin) * 0.5f;
    const VECTOR corner(half, half, half);
    const auto mark = [&r, &corner](const VECTOR& a, const VECTOR& b) {
        r.drawLine(a, b);
        const VECTOR middle = (a + b) * 0.5f;
        r.drawBox(middle - corner, middle + corner);
    };
    // Bends of the model take precedence, and the edges named by the check are marked only when
    // the model has no bends.
    if (!m.bends.empty()) {
        for (const ModelEdge& e : m.bends) {
            mark(e.from, e.to);
        }
        return;
    }
    // check.edges holds indices into shape.edges, and each edge's from and to are indices into
    // shape.vertices.
    for (int e : m.check.edges) {
        const PolyEdge& edge = shape.edges[static_cast<size_t>(e)];
        mark(shape.vertices[static_cast<size_t>(edge.from)].position,
             shape.vertices[static_cast<size_t>(edge.to)].position);
    }
}

ClipPlanes ConvexViewerApp::clipPlanes() const {
    if (models.empty() || renderer == nullptr) {
        return ZQSimApp::clipPlanes();
    }
    const WorldObject& shownObject = *models[static_cast<size_t>(shown)].object;
    // The camera's distance from the origin stands for the distance to the model, because
    // createScene put every model's box centre at the origin.
    return clipPlanesFor(length(renderer->getCamera().position), modelRadius(shownObject),
                         {kNearPlane, kFarPlane});
}

void ConvexViewerApp::onChar(int ch) {
    switch (ch) {
        case 'h':
        case 'H':
            showHelp = !showHelp;
            return;
        // Only lowercase n and p step through the models; N and P fall through to the shape's
        // debugKey.
        case 'n':
            show(shown + 1);
            return;
        case 'p':
            show(shown - 1);
            return;
        default:
            break;
    }
    if (!models.empty()) {
        models[static_cast<size_t>(shown)].object->shape.debugKey(ch);
    }
}

void ConvexViewerApp::present() {
    Renderer& r = *renderer;
    if (!models.empty()) {
        const UserModel& m = models[static_cast<size_t>(shown)];
        const StageTexts counts(m.stages);
        r.setColor(kTextColour[0], kTextColour[1], kTextColour[2]);
        r.drawText(0, kInfoLineY[0], "%s  (model %i of %i)", m.file.c_str(), shown + 1,
                   static_cast<int>(models.size()));
        r.drawText(0, kInfoLineY[1], "welded %s > cleaned %s > shrunk %s", counts.welded, counts.cleaned,
                   counts.shrunk);
        // A debugIndex outside the shape's edges, such as -1, leaves the fourth line blank.
        const int picked = m.object->shape.debugIndex;
        if (picked >= 0 && picked < static_cast<int>(m.object->shape.edges.size())) {
            r.drawText(0, kInfoLineY[3], "debug edge %i (q / w)", picked);
        }
        // The check line gets green or pink depending on closedConvex, after the other lines are
        // drawn in the plain text colour.
        const float* c = m.check.closedConvex() ? kGoodTextColour : kFaultTextColour;
        r.setColor(c[0], c[1], c[2]);
        r.drawText(0, kInfoLineY[2], "%s%s",
                   m.check.closedConvex() ? "" : "NOT CLOSED CONVEX: ", m.check.text.c_str());
    }
    char status[kTextBufferSize];
    if (models.empty()) {
        std::snprintf(status, sizeof status, "VIEWER | H / F1: help");
    } else {
        const UserModel& m = models[static_cast<size_t>(shown)];
        const BuildStages& b = m.stages;
        // For example, with 2 models, a file name cube.3ds from fileNameOf and 8/18/12 at every
        // stage, this gives "cube.3ds 1/2: 8/18/12 > 8/18/12 > 8/18/12 | convex | n/p: model  H:
        // help".
        std::snprintf(status, sizeof status, "%s %i/%i: %i/%i/%i > %i/%i/%i > %i/%i/%i | %s | %sH: help",
                      fileNameOf(m.file).c_str(), shown + 1, static_cast<int>(models.size()),
                      b.welded.vertices, b.welded.edges, b.welded.faces, b.cleaned.vertices, b.cleaned.edges,
                      b.cleaned.faces, b.shrunk.vertices, b.shrunk.edges, b.shrunk.faces,
                      m.check.closedConvex() ? "convex" : "NOT CONVEX",
                      models.size() > 1 ? "n/p: model  " : "");
    }
    r.drawOverlay(status, showHelp ? kHelpLines : nullptr, showHelp ? kHelpLineCount : 0);
    // The base present runs last, after this method's text and overlay have been drawn.
    ZQSimApp::present();
}
