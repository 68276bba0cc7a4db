// The geometry debugging aids: the console dump, the debug index keys, and the wire and
// exploded drawings as seen by a recording drawing target.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RecordingDraw.h"
#include "TestSolids.h"
#include "TestUtil.h"
#include "core/Console.h"
#include "geometry/Polyhedron.h"

namespace {

using Kind = RecordingDraw::Kind;

/// The plain and the gradient lines, in the order drawn.
std::vector<RecordingDraw::Call> lineCalls(const RecordingDraw& draw) {
    // Both kinds go into one list, so an index counts plain and gradient lines together: the wire
    // view test reads its gradient edges first and the loop lines after them.
    return draw.of({Kind::Line, Kind::GradientLine});
}

// A tetrahedron with its corners on the axes, wound for outward normals.
Polyhedron tetrahedron() {
    const VECTOR o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    Polyhedron p;
    p.addPolygon({o, x, y});
    p.addPolygon({o, z, x});
    p.addPolygon({o, y, z});
    // The slanted face: its corners x, z, y give the outward normal printed as 0.58 in each axis,
    // the unit diagonal.
    p.addPolygon({x, z, y});
    // Fills each edge's forwardFace and backwardFace, which the wire view test reads for edge 0.
    p.rebuildAdjacency();
    return p;
}

// kBlack and kGrey are the loop colours with and without a pair, kRed, kGreen and kBlue the
// exploded colours of loop positions 0, 1 and 2 onward, and black to red runs along each wire
// edge.
const VECTOR kBlack(0, 0, 0), kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kGrey(0.35f, 0.35f, 0.35f);

}  // namespace

TEST(PolyhedronDebug, DumpOfATetrahedron) {
    Polyhedron p = tetrahedron();
    std::string out = solids::printed([&] { p.dump(ConsoleLevel::Info); });
    // Edges are numbered as the loops first meet them, and a face reuses an edge run backwards:
    // face 1 walks o, z, x and closes on edge 0 from x to o. The value printed as an edge's normal
    // is its direction, e.g. edge 1 from (1,0,0) to (0,1,0) gives (-1,1,0)/√2, printed
    // -0.71,0.71,0.00.
    EXPECT_EQ(out,
              "\nVertices:\n"
              "\t#0: 0.00,0.00,0.00\n"
              "\t#1: 1.00,0.00,0.00\n"
              "\t#2: 0.00,1.00,0.00\n"
              "\t#3: 0.00,0.00,1.00\n"
              "\nEdges:\n"
              "\t#0:0,1 (normal = 1.00,0.00,0.00) \n"
              "\t#1:1,2 (normal = -0.71,0.71,0.00) \n"
              "\t#2:2,0 (normal = 0.00,-1.00,0.00) \n"
              "\t#3:0,3 (normal = 0.00,0.00,1.00) \n"
              "\t#4:3,1 (normal = 0.71,0.00,-0.71) \n"
              "\t#5:2,3 (normal = 0.00,-0.71,0.71) \n"
              "\nFaces:\n"
              "\t#0:0,1,2 (normal = 0.00,0.00,-1.00)\n"
              "\t#1:3,4,0 (normal = 0.00,-1.00,0.00)\n"
              "\t#2:2,5,3 (normal = -1.00,0.00,0.00)\n"
              "\t#3:4,5,1 (normal = 0.58,0.58,0.58)\n");
}

TEST(PolyhedronDebug, KeysStepTheIndexWithWrapping) {
    Polyhedron p = tetrahedron();  // six edges
    struct Case {
        const char* name;
        int start;
        int key;
        int expected;
        const char* output;
    };
    // 'w' adds one and 'q' subtracts one, wrapping over the six edges; from -1, where no edge is
    // picked, 'w' lands on 0 and 'q' on 5. Keys that change nothing print nothing.
    const Case cases[] = {
        {"w from none picks the first edge", -1, 'w', 0, "Debugging index 0\n"},
        {"q from none picks the last edge", -1, 'q', 5, "Debugging index 5\n"},
        {"w past the last wraps to 0", 5, 'w', 0, "Debugging index 0\n"},
        {"q before the first wraps to the last", 0, 'q', 5, "Debugging index 5\n"},
        {"w steps on", 2, 'w', 3, "Debugging index 3\n"},
        {"upper case is another key", 2, 'W', 2, ""},
        {"other keys do nothing", 2, 'x', 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index is set directly, so each case starts from its own value whatever the case
        // before left.
        p.debugIndex = c.start;
        std::string out = solids::printed([&] { p.debugKey(c.key); });
        EXPECT_EQ(p.debugIndex, c.expected);
        EXPECT_EQ(out, c.output);
    }
    std::string dumped = solids::printed([&] { p.dump(ConsoleLevel::Info); });
    // 'd' prints exactly what dump prints at Info level.
    EXPECT_EQ(solids::printed([&] { p.debugKey('d'); }), dumped);
}

TEST(PolyhedronDebug, TheConsoleSinkDecidesWhatIsPrintedAndWhere) {
    const Mesh box = solids::cube(1.0f);
    // The whole sink is copied so that level and stream can both be put back once the loud build
    // is done and before the temporary file is closed, so no later test writes to a closed stream.
    const ConsoleSink saved = console();
    // Quiet: the build prints nothing, the keys and warnings still do.
    console().level = ConsoleLevel::Info;
    Polyhedron quiet;
    const std::string build = solids::printed([&] { quiet.buildFromMeshes({&box}, true); });
    const std::string keys = solids::printed([&] {
        quiet.debugKey('w');
        quiet.debugKey('d');
    });
    // The warning is expected on standard error with its format argument filled in.
    testing::internal::CaptureStderr();
    consolePrint(ConsoleLevel::Warning, "assets/x.png: %s\n", "not a PNG file");
    const std::string warning = testing::internal::GetCapturedStderr();
    // Another stream: the build's lines go there and not to standard output.
    console().level = ConsoleLevel::Build;
    std::FILE* elsewhere = std::tmpfile();
    ASSERT_NE(elsewhere, nullptr);
    // From here the Build level lines go to the temporary file instead, so the loud build leaves
    // standard output empty.
    console().stream = elsewhere;
    Polyhedron loud;
    const std::string loudStdout = solids::printed([&] { loud.buildFromMeshes({&box}, true); });
    console() = saved;
    // ftell after the writes gives the byte count; the string is sized to it, the file rewound and
    // read back, and the string cut to what fread returned if fewer bytes came.
    std::string written(std::ftell(elsewhere), '\0');
    std::rewind(elsewhere);
    written.resize(std::fread(written.data(), 1, written.size(), elsewhere));
    std::fclose(elsewhere);

    EXPECT_EQ(build, "");
    EXPECT_EQ(quiet.faces.size(), 6u) << "the shape is built all the same";
    // Position 0 checks that the key echo comes first and the dump follows straight after it.
    EXPECT_EQ(keys.find("Debugging index 0\n\nVertices:\n"), 0u) << keys;
    EXPECT_EQ(warning, "assets/x.png: not a PNG file\n");
    EXPECT_EQ(loudStdout, "");
    EXPECT_NE(written.find("Combined face"), std::string::npos) << written;
    EXPECT_NE(written.find("\nFaces:\n"), std::string::npos) << written;
}

TEST(PolyhedronDebug, EmptyShapeKeysAndDrawingTouchNothing) {
    Polyhedron p;
    // With no edges 'w' from -1 still gives 0, an index that names no edge.
    std::string out = solids::printed([&] { p.debugKey('w'); });
    EXPECT_EQ(out, "Debugging index 0\n");
    RecordingDraw draw;
    // Index 0 names no edge here; nothing may be read through it.
    p.drawDebug(&draw, TRANSFORM(), true, false);
    p.drawDebug(&draw, TRANSFORM(), true, true);
    EXPECT_TRUE(draw.nothingDrawn());
    out = solids::printed([&] {
        p.debugKey('q');
        p.debugKey('q');
    });
    // Stepping down from 0 wraps to the last index, which for zero edges is -1, and a second press
    // stays at -1.
    EXPECT_EQ(out, "Debugging index -1\nDebugging index -1\n");
    // A null target draws nothing on a real shape either.
    Polyhedron t = tetrahedron();
    // There is no expectation: the test passes if this call returns without using the null target.
    t.drawDebug(nullptr, TRANSFORM(), false, false);
}

TEST(PolyhedronDebug, ExplodedViewColoursLoopPositions) {
    Polyhedron p;
    // A pentagon facing +z.
    p.addPolygon({{0, 0, 0}, {0, 2, 0}, {1, 3, 0}, {2, 2, 0}, {2, 0, 0}});
    ASSERT_TRUE(near(p.faces[0].normal, VECTOR(0, 0, 1)));
    RecordingDraw draw;
    TRANSFORM pose;
    pose.position = VECTOR(4, 5, 6);
    // Exploded view only; the pose is handed over once as a Transform call and the lines stay in
    // the polygon's own coordinates.
    p.drawDebug(&draw, pose, false, true);
    const std::vector<RecordingDraw::Call> transforms = draw.of({Kind::Transform});
    ASSERT_EQ(transforms.size(), 1u);
    EXPECT_TRUE(near(transforms[0].transform.position, pose.position));
    EXPECT_EQ(draw.count(Kind::PlainMode), 1);
    // Positions 3 and 4 repeat blue: colours past the third position stay blue.
    const VECTOR expected[] = {kRed, kGreen, kBlue, kBlue, kBlue};
    const std::vector<RecordingDraw::Call> lines = lineCalls(draw);
    ASSERT_EQ(lines.size(), 5u);
    for (size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        const PolyEdge& e = p.edges[p.faces[0].edgeIndices[j]];
        EXPECT_EQ(lines[j].kind, Kind::Line);
        EXPECT_TRUE(near(lines[j].colourA, expected[j]));
        // Drawn in local coordinates, pushed out by half a unit along the normal.
        EXPECT_TRUE(near(lines[j].a, p.vertices[e.from].position + VECTOR(0, 0, 0.5f)));
        EXPECT_TRUE(near(lines[j].b, p.vertices[e.to].position + VECTOR(0, 0, 0.5f)));
    }
}

TEST(PolyhedronDebug, WireViewShowsPairStateAndTheDebugEdgesFaces) {
    Polyhedron p = tetrahedron();
    for (bool inPair : {true, false}) {
        SCOPED_TRACE(inPair ? "in a pair" : "in no pair");
        p.debugIndex = -1;
        RecordingDraw draw;
        p.drawDebug(&draw, TRANSFORM(), inPair, false);
        // Six gradient edges, then the four loops of three.
        const std::vector<RecordingDraw::Call> lines = lineCalls(draw);
        // Six gradient edges plus four triangles of three loop lines each, 18 in all.
        ASSERT_EQ(lines.size(), 6u + 12u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(lines[i].kind, Kind::GradientLine);
            EXPECT_TRUE(near(lines[i].colourA, kBlack));
            EXPECT_TRUE(near(lines[i].colourB, kRed));
            // Each gradient line starts at its edge's from vertex, in edge order, black there and
            // red at the other end.
            EXPECT_TRUE(near(lines[i].a, p.vertices[p.edges[i].from].position));
        }
        for (size_t i = 6; i < lines.size(); ++i) {
            EXPECT_TRUE(near(lines[i].colourA, inPair ? kBlack : kGrey));
        }
    }

    // Edge 0 runs forwards in face 0 and backwards in face 1: their other edges are drawn
    // again in the two face colours, and the debug edge is left out of every loop.
    p.debugIndex = 0;
    ASSERT_EQ(p.edges[0].forwardFace, 0);
    ASSERT_EQ(p.edges[0].backwardFace, 1);
    RecordingDraw draw;
    p.drawDebug(&draw, TRANSFORM(), false, false);
    const std::vector<RecordingDraw::Call> lines = lineCalls(draw);
    // With edge 0 picked: 6 gradient edges, 10 loop lines (12 less edge 0 in faces 0 and 1), then
    // the other two edges of the forward face and of the backward face drawn again.
    ASSERT_EQ(lines.size(), 6u + 10u + 2u + 2u);
    const VECTOR forwardColour(0, 0.5f, 1);
    // Forward face 0's two other edges come first, in (0, 0.5, 1); face 1's follow in blue.
    for (size_t i = 16; i < 18; ++i) {
        EXPECT_TRUE(near(lines[i].colourA, forwardColour));
    }
    for (size_t i = 18; i < 20; ++i) {
        EXPECT_TRUE(near(lines[i].colourA, kBlue));
    }
    const VECTOR& a = p.vertices[p.edges[0].from].position;
    const VECTOR& b = p.vertices[p.edges[0].to].position;
    // Only the from-to direction of edge 0 is looked for, across every line after the gradient
    // edges.
    for (size_t i = 6; i < lines.size(); ++i) {
        EXPECT_FALSE(near(lines[i].a, a) && near(lines[i].b, b));
    }
}
