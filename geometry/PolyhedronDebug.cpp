// Debugging aids of a polyhedron: the console dump, the picked debug edge stepped by keys,
// and the wire-frame and exploded drawings through the engine's drawing interface.
#include <cstdio>
#include <string>

#include "core/Console.h"
#include "core/DebugDraw.h"
#include "geometry/Polyhedron.h"

namespace {

/// Key that steps the debug edge forwards.
constexpr int kKeyNextEdge = 'w';
/// Key that steps the debug edge backwards.
constexpr int kKeyPreviousEdge = 'q';
/// Key that dumps the polyhedron.
constexpr int kKeyDump = 'd';

/// Distance by which the exploded view pushes each face loop out along its normal (m).
constexpr float kExplodeOffset = 0.5f;
/// Characters of one formatted piece of the dump that fit without a second formatting.
constexpr int kDumpLineLength = 256;

// The wire view is drawn over a pale lavender sky and a mid-green ground: dark lines read on both.
const VECTOR kRed(1.0f, 0.0f, 0.0f);
const VECTOR kGreen(0.0f, 1.0f, 0.0f);
const VECTOR kBlue(0.0f, 0.0f, 1.0f);
/// Loops of objects in a collision pair this frame, and where an edge's gradient starts.
const VECTOR kBlack(0.0f, 0.0f, 0.0f);
/// Loops of objects that are in no collision pair this frame.
const VECTOR kGrey(0.35f, 0.35f, 0.35f);
/// The loop of the debug edge's forward face.
const VECTOR kForwardFaceColour(0.0f, 0.5f, 1.0f);

void setColour(DebugDraw& draw, const VECTOR& c) {
    draw.setColor(c.x, c.y, c.z);
}

/// Appends printf-formatted text to out.
template <typename... Args>
void appendf(std::string& out, const char* format, Args... args) {
    char line[kDumpLineLength];
    const int n = std::snprintf(line, sizeof line, format, args...);
    if (n < 0) {
        return;
    }
    if (static_cast<size_t>(n) < sizeof line) {
        out.append(line, static_cast<size_t>(n));
        return;
    }
    // Longer than the line buffer (a face with very many edges is formatted piece by piece,
    // so only an absurd number gets here): format again at the full length.
    std::string longer(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(longer.data(), longer.size(), format, args...);
    out.append(longer.data(), static_cast<size_t>(n));
}

}  // namespace

void Polyhedron::dump(ConsoleLevel level) const {
    // A dump the console leaves out is not formatted at all: the terrain's takes longer than
    // building its shape.
    if (!console().shows(level)) {
        return;
    }
    // The whole dump is formatted first and written at once: a terrain's dump runs to tens
    // of thousands of lines, and a console that flushes every line made each one a write.
    std::string text;
    appendf(text, "\nVertices:\n");
    for (size_t i = 0; i < vertices.size(); ++i) {
        const VECTOR& p = vertices[i].position;
        appendf(text, "\t#%i: %.02f,%.02f,%.02f\n", static_cast<int>(i), p.x, p.y, p.z);
    }
    appendf(text, "\nEdges:\n");
    for (size_t i = 0; i < edges.size(); ++i) {
        const PolyEdge& e = edges[i];
        appendf(text, "\t#%i:%i,%i (normal = %.02f,%.02f,%.02f) \n", static_cast<int>(i), e.from, e.to,
                e.direction.x, e.direction.y, e.direction.z);
    }
    appendf(text, "\nFaces:\n");
    for (size_t i = 0; i < faces.size(); ++i) {
        const PolyFace& f = faces[i];
        appendf(text, "\t#%i:", static_cast<int>(i));
        for (size_t k = 0; k < f.edgeIndices.size(); ++k) {
            appendf(text, k == 0 ? "%i" : ",%i", f.edgeIndices[k]);
        }
        appendf(text, " (normal = %.02f,%.02f,%.02f)\n", f.normal.x, f.normal.y, f.normal.z);
    }
    consoleWrite(level, text);
}

void Polyhedron::debugKey(int ch) {
    const int count = static_cast<int>(edges.size());
    switch (ch) {
        case kKeyNextEdge:
            ++debugIndex;
            if (debugIndex >= count) {
                debugIndex = 0;
            }
            consolePrint(ConsoleLevel::Info, "Debugging index %i\n", debugIndex);
            break;
        case kKeyPreviousEdge:
            --debugIndex;
            if (debugIndex < 0) {
                debugIndex = count - 1;
            }
            consolePrint(ConsoleLevel::Info, "Debugging index %i\n", debugIndex);
            break;
        case kKeyDump:
            dump(ConsoleLevel::Info);
            break;
        default:
            break;
    }
}

void Polyhedron::drawDebug(DebugDraw* renderer, const TRANSFORM& t, bool inPair, bool exploded) const {
    if (renderer == nullptr || faces.empty()) {
        return;
    }
    DebugDraw& draw = *renderer;
    draw.applyTransform(t);
    draw.plainColorMode();

    if (exploded) {
        // Loop positions 0, 1, 2 in red, green, blue; later ones stay blue, so a loop shows
        // where it starts and which way it runs.
        const VECTOR* positionColours[] = {&kRed, &kGreen, &kBlue};
        for (const PolyFace& face : faces) {
            const VECTOR offset = face.normal * kExplodeOffset;
            for (size_t j = 0; j < face.edgeIndices.size(); ++j) {
                const PolyEdge& e = edges[face.edgeIndices[j]];
                setColour(draw, *positionColours[j < 2 ? j : 2]);
                draw.drawLine(vertices[e.from].position + offset, vertices[e.to].position + offset);
            }
        }
        return;
    }

    for (const PolyEdge& e : edges) {
        draw.drawGradientLine(vertices[e.from].position, kBlack, vertices[e.to].position, kRed);
    }
    // With an edge count of 0 the keys can leave the index at 0: only an index inside the
    // edge list picks an edge.
    const bool picked = debugIndex >= 0 && debugIndex < static_cast<int>(edges.size());
    const int debugEdge = picked ? debugIndex : -1;
    auto drawLoop = [&](const PolyFace& face) {
        for (int e : face.edgeIndices) {
            if (e != debugEdge) {
                draw.drawLine(vertices[edges[e].from].position, vertices[edges[e].to].position);
            }
        }
    };
    // Drawn over the gradients, the loops leave the gradient visible only on edges in no
    // loop and on the debug edge, which so shows its direction.
    setColour(draw, inPair ? kBlack : kGrey);
    for (const PolyFace& face : faces) {
        drawLoop(face);
    }
    if (!picked) {
        return;
    }
    const int faceCount = static_cast<int>(faces.size());
    const int forward = edges[debugEdge].forwardFace;
    const int backward = edges[debugEdge].backwardFace;
    if (forward >= 0 && forward < faceCount) {
        setColour(draw, kForwardFaceColour);
        drawLoop(faces[forward]);
    }
    if (backward >= 0 && backward < faceCount) {
        setColour(draw, kBlue);
        drawLoop(faces[backward]);
    }
}
