/*
 * These tests feed scene JSON to readSceneText and readSceneFile, then check either the one
 * refusal message or the SceneDescription that comes back. Small helpers build scenes around one
 * or two spheres. placeOfMarker takes the '@' out of a case's text and works out the
 * "file:line:column: " prefix the reader should give for that spot, so each refusal case marks its
 * expected place inside its own text. readError requires the read to fail and returns the message.
 * The other tests cover line counting under CRLF, capacity limits, paths that cannot be read, the
 * folders of bad and shipped scenes, the documented example, and how given keys, defaults and
 * derived values land in the description.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "TestUtil.h"
#include "app/SceneFile.h"
#include "core/World.h"

namespace {

/// Bad files are read as if they stood in assets/, so that model paths resolve there.
const std::string kBadFile = "assets/bad.json";

// Smallest valid bodies. Two distinct names let a joint join two bodies, and the fixed texts let
// tests compute columns from their lengths.
const std::string kSphereA = R"({"name":"a","shape":{"type":"sphere","radius":1}})";
const std::string kSphereWheel = R"({"name":"wheel","shape":{"type":"sphere","radius":1}})";

/// A scene of one sphere "a" with keys added to it.
std::string body(const std::string& keys) {
    // The comma before keys is always written and the body's closing brace comes after them, so
    // keys must be one or more complete "key": value pairs.
    return R"({"bodies":[{"name":"a","shape":{"type":"sphere","radius":1}, )" + keys + "}]}";
}
/// A scene of one body "a" of the given shape.
std::string shape(const std::string& shapeObject) {
    // shapeObject becomes the value of the body's "shape" key as it stands, so it may be any JSON,
    // valid or not.
    return R"({"bodies":[{"name":"a","shape":)" + shapeObject + "}]}";
}
/// A scene with the given world and one sphere.
std::string world(const std::string& worldObject) {
    // The world object comes before the bodies, so its own fault is what gets reported.
    return R"({"world":)" + worldObject + R"(,"bodies":[)" + kSphereA + "]}";
}
/// A scene of the spheres "a" and "wheel" and one joint.
std::string joint(const std::string& jointObject) {
    // The joint can name "a" and "wheel", or a misspelling of either, which the suggestion cases
    // rely on.
    return R"({"bodies":[)" + kSphereA + "," + kSphereWheel + R"(],"joints":[)" + jointObject + "]}";
}

/// The text without its '@', and "FILE:LINE:COLUMN: " of where the '@' stood.
std::string placeOfMarker(std::string& text) {
    // The text must contain an '@'. If it did not, find would return npos and erase would throw
    // std::out_of_range.
    const size_t at = text.find('@');
    text.erase(at, 1);
    // The search starts one character before the marker's old spot, so a newline that now sits at
    // that spot after the erase is not taken for the line's start. Example: "{\n  @x" has the
    // marker at 4 and finds the newline at 1.
    const size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
    // The line number is one plus the newlines before the marker. A '\r' is not counted, so CRLF
    // text numbers its lines as LF text does.
    const size_t line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    const size_t column = lineStart == std::string::npos || at == 0 ? at + 1 : at - lineStart;
    // The prefix always names kBadFile, which is readError's default file name.
    return kBadFile + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

// If the text is accepted, EXPECT_FALSE fails the test, but the (then likely empty) error is still
// returned so the message comparison also reports. The parsed scene is thrown away.
std::string readError(const std::string& text, const std::string& file = kBadFile) {
    SceneDescription scene;
    std::string error;
    EXPECT_FALSE(readSceneText(text, file, scene, error));
    return error;
}

}  // namespace

// Each bad file gives one line, placed at the '@' of its text: the start of the offending
// value, of the object that lacks a key, or of the unknown key.
TEST(SceneFile, RefusalsNameThePathAndPlace) {
    // text holds exactly one '@' marking the expected place, and message is what should follow the
    // "file:line:column: " prefix.
    struct Case {
        std::string text;
        const char* message;
    };
    // Cases with "bodies": [{}] would also fail on that empty body, so their messages show that a
    // description, world or materials fault is the one reported. The second materials case
    // prepends a materials key to body()'s text, using substr(1) to drop its opening brace.
    const Case cases[] = {
        {"@[]", "must be an object"},
        {R"({"bodies": [@}])", "malformed JSON: unexpected '}'; expected '[', '{', or a literal"},
        {R"({@"bodys": []})", "bodys: unknown key 'bodys' (did you mean 'bodies'?)"},
        {"@{}", "bodies: missing"},
        {R"({"bodies": @[]})", "bodies: must be an array of at least one body"},
        {R"({"description": @7, "bodies": [{}]})", "description: must be a string"},
        {R"({"bodies": [@{"shape": {"type": "sphere", "radius": 1}}]})", "bodies[0].name: missing"},
        {R"({"bodies": [{"name": @"", "shape": {}}]})", "bodies[0].name: must be a non-empty string"},
        {R"({"bodies": [@{"name": "a"}]})", "bodies[0].shape: missing"},
        {R"({"bodies": [)" + kSphereA + R"(, {"name": @"a", "shape": {"type": "sphere", "radius": 1}}]})",
         "bodies[1].name: duplicate name 'a' (also bodies[0])"},
        {body(R"(@"mas": 2)"), "bodies[0].mas: unknown key 'mas' (did you mean 'mass'?)"},
        {body(R"(@"weight": 2)"), "bodies[0].weight: unknown key 'weight'"},
        {body(R"("mass": 1, @"mass": 2)"), "bodies[0].mass: duplicate key"},
        {body(R"("mass": @"heavy")"), "bodies[0].mass: must be a positive number"},
        {body(R"("mass": @-1)"), "bodies[0].mass: must be a positive number"},
        {body(R"("mass": @1e-50)"), "bodies[0].mass: must be a positive number"},
        {body(R"("mass": @1e999)"), "bodies[0].mass: must be a finite number"},
        {body(R"("mass": 1, "density": @5)"), "bodies[0].density: give mass or density, not both"},
        {body(R"("position": [0, 0, @1e39])"), "bodies[0].position[2]: is out of range"},
        {body(R"("position": @[1, 2])"), "bodies[0].position: must be an array of 3 numbers"},
        {body(R"("position": @[1, "2", 3])"), "bodies[0].position: must be an array of 3 numbers"},
        {body(R"("fixed": @1)"), "bodies[0].fixed: must be true or false"},
        {body(R"("orientation": @[0, 0, 0, 0])"), "bodies[0].orientation: must not be of zero length"},
        {body(R"("orientation": @"up")"),
         R"(bodies[0].orientation: must be a quaternion [x, y, z, w] or {"axis": [x, y, z], "degrees": angle})"},
        {body(R"("orientation": {"axis": @[0, 0, 0], "degrees": 90})"),
         "bodies[0].orientation.axis: must not be of zero length"},
        {body(R"("orientation": @{"axis": [0, 0, 1]})"), "bodies[0].orientation.degrees: missing"},
        {body(R"("inertia": @[[1, 0, 0], [0, 1, 0], [0, 0, -1]])"),
         "bodies[0].inertia: must be positive definite"},
        {body(R"("inertia": @[[1, 2, 0], [2, 1, 0], [0, 0, 1]])"),
         "bodies[0].inertia: must be positive definite"},
        {body(R"("inertia": @[[1, 0.5, 0], [0, 1, 0], [0, 0, 1]])"), "bodies[0].inertia: must be symmetric"},
        {body(R"("inertia": @[1, 0, 1])"), "bodies[0].inertia: must be [ix, iy, iz] with each > 0"},
        {body(R"("inertia": @"exact")"),
         R"(bodies[0].inertia: must be "computed", "unit", [ix, iy, iz] or a 3 x 3 matrix)"},
        {body(R"("material": @"ice")"), "bodies[0].material: unknown material 'ice'"},
        {R"({"materials": {"ice": {}}, )" + body(R"("material": @"icy")").substr(1),
         "bodies[0].material: unknown material 'icy' (did you mean 'ice'?)"},
        {body(R"("friction": @11)"), "bodies[0].friction: must be a number in [0, 10]"},
        {body(R"("restitution": @1.5)"), "bodies[0].restitution: must be a number in [0, 1]"},
        {body(R"("color": @[1, 0.5, 2])"), "bodies[0].color: must be [r, g, b] with each in [0, 1]"},
        {shape(R"({"type": @"bx"})"), "bodies[0].shape.type: unknown shape type 'bx' (did you mean 'box'?)"},
        {shape(R"({"type": @"torus"})"),
         "bodies[0].shape.type: unknown shape type 'torus' (box, sphere, cylinder, cone, hull, model, plane, "
         "heightField or mesh)"},
        {shape(R"(@{"radius": 1})"), "bodies[0].shape.type: missing"},
        {shape(R"({"type": "box", "halfExtents": @[1, 0, 1]})"),
         "bodies[0].shape.halfExtents: must be [x, y, z] with each > 0"},
        {shape(R"({"type": "box", @"radius": 1})"), "bodies[0].shape.radius: unknown key 'radius'"},
        {shape(R"({"type": "sphere", "radius": 1, "facets": @16.5})"),
         "bodies[0].shape.facets: must be an integer in [3, 32]"},
        {shape(R"({"type": "cone", "radius": 1, "height": 1, "facets": @2})"),
         "bodies[0].shape.facets: must be an integer in [3, 32]"},
        {shape(R"(@{"type": "cylinder", "radius": 1})"), "bodies[0].shape.height: missing"},
        {shape(R"({"type": "hull", "points": @[[0, 0, 0], [1, 0, 0], [0, 1, 0]]})"),
         "bodies[0].shape.points: must be an array of 4 to 1024 points [x, y, z]"},
        {shape(R"({"type": "hull", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0], @[0, 0]]})"),
         "bodies[0].shape.points[3]: must be an array of 3 numbers"},
        {shape(R"({"type": "model", "file": @"nothere.3ds"})"),
         "bodies[0].shape.file: no such file: assets/nothere.3ds"},
        {shape(R"({"type": "mesh", "file": @"."})"), "bodies[0].shape.file: not a regular file: assets/."},
        {shape(R"({"type": "plane", "size": @[10, 20000]})"),
         "bodies[0].shape.size: must be [x, y] with each in (0, 10000]"},
        {shape(R"({"type": "heightField", "heights": @[[0, 1]]})"),
         "bodies[0].shape.heights: must be an array of 2 to 257 rows of heights"},
        {shape(R"({"type": "heightField", "heights": [[0, 1], @[0, 1, 2]]})"),
         "bodies[0].shape.heights[1]: must have 2 heights, as the first row has"},
        {R"({"bodies": [{"name": "g", "shape": {"type": "plane", "size": [1, 1]}},
                        {"name": "h", "shape": @{"type": "mesh", "file": "box.3ds"}}]})",
         "bodies[1].shape: only one static body (plane, height field or mesh) per scene"},
        {R"({"bodies": [{"name": "g", "shape": {"type": "plane", "size": [1, 1]}, @"linearVelocity": [1, 0, 0]}]})",
         "bodies[0].linearVelocity: not for the static body (it never moves)"},
        {R"({"bodies": [{"name": "g", "shape": {"type": "plane", "size": [1, 1]}, @"force": [0, 0, 1]}]})",
         "bodies[0].force: not for the static body (it never moves)"},
        {R"({"bodies": [{"name": "b", "shape": {"type": "box", "halfExtents": [1, 1, 1]}, "torque": @[0, 1]}]})",
         "bodies[0].torque: must be an array of 3 numbers"},
        {R"({"bodies": [{"name": "g", "shape": {"type": "plane", "size": [1, 1]}, "fixed": @false}]})",
         "bodies[0].fixed: the static body is always fixed"},
        {world(R"({"timeStep": @0.1})"), "world.timeStep: must be a number in [0.001, 1/45]"},
        {world(R"({"timeStep": @0})"), "world.timeStep: must be a number in [0.001, 1/45]"},
        {world(R"({"gyroscopic": @1})"), "world.gyroscopic: must be true or false"},
        {world(R"({"solver": @"hot"})"), R"(world.solver: must be "cold" or "warm")"},
        {world(R"({"contacts": @"soft"})"), R"(world.contacts: must be "physical" or "engine")"},
        {world(R"({"restitutionThreshold": @-1})"),
         "world.restitutionThreshold: must be a speed in [0, 100] m/s"},
        {world(R"({"tolerance": @2})"), "world.tolerance: must be an impulse in [0, 1] N s"},
        {world(R"({"passes": @0})"), "world.passes: must be an integer in [1, 100]"},
        {world(R"({"passes": @2.5})"), "world.passes: must be an integer in [1, 100]"},
        {world(R"({"camera": @{"eye": [1, 2, 3], "target": [1, 2, 3]}})"),
         "world.camera: eye and target must differ"},
        {world(R"({"gravity": @[0, 0]})"), "world.gravity: must be an array of 3 numbers"},
        {world(R"({@"gravty": [0, 0, -1]})"), "world.gravty: unknown key 'gravty' (did you mean 'gravity'?)"},
        {R"({"materials": {"ice": {"friction": @-0.1}}, "bodies": [{}]})",
         "materials.ice.friction: must be a number in [0, 10]"},
        {R"({"materials": {"ice": @3}, "bodies": [{}]})", "materials.ice: must be an object"},
        {joint(R"({"type": "rope", "bodyA": "a", "bodyB": @"c"})"), "joints[0].bodyB: unknown body 'c'"},
        {joint(R"({"type": "rope", "bodyA": "a", "bodyB": @"whel"})"),
         "joints[0].bodyB: unknown body 'whel' (did you mean 'wheel'?)"},
        {joint(R"({"type": "rope", "bodyA": "a", "bodyB": @"a"})"),
         "joints[0].bodyB: must differ from bodyA"},
        {joint(R"(@{"type": "rod", "bodyB": "a"})"), "joints[0].bodyA: missing"},
        {joint(R"({"type": @"spring", "bodyA": "a", "bodyB": "wheel"})"),
         "joints[0].type: unknown joint type 'spring' (rope, rod, hinge or wheel)"},
        {joint(R"({"type": "rope", "bodyA": "a", "bodyB": "wheel", @"limits": [0, 1]})"),
         "joints[0].limits: unknown key 'limits'"},
        {joint(R"({"type": "hinge", "bodyA": "a", "bodyB": "wheel", "limits": @[10, -10]})"),
         "joints[0].limits: must be [lower, upper] in degrees with -180 <= lower < upper <= 180"},
        {joint(R"({"type": "hinge", "bodyA": "a", "bodyB": "wheel", "limits": @[-200, 0]})"),
         "joints[0].limits: must be [lower, upper] in degrees with -180 <= lower < upper <= 180"},
        {joint(R"({"type": "wheel", "bodyA": "a", "bodyB": "wheel", "axisA": @[0, 0, 0]})"),
         "joints[0].axisA: must not be of zero length"},
        {R"({"bodies": [{"name": "a", "shape": {"type": "sphere", "radius": 1}, "fixed": true},
                        {"name": "g", "shape": {"type": "plane", "size": [1, 1]}}],
            "joints": [@{"type": "rod", "bodyA": "a", "bodyB": "g"}]})",
         "joints[0]: joins two fixed bodies"},
        {R"({"bodies": [{"name": "a", "shape": {"type": "sphere", "radius": 1}}], "joints": @{}})",
         "joints: must be an array of joints"},
    };
    // Each case is checked alone: one wrong message does not stop the rest.
    for (const Case& c : cases) {
        // This is a copy because placeOfMarker removes the '@' from its argument.
        std::string text = c.text;
        const std::string place = placeOfMarker(text);
        // The trace shows the text as the reader got it, without the marker, so its columns match
        // the message.
        SCOPED_TRACE(text);
        // A single string comparison covers file, line, column, path and wording together, and so
        // also that the message is one line.
        EXPECT_EQ(readError(text), place + c.message);
    }
}

// Lines and columns count from 1, a CRLF ends one line, and the file is named as given.
TEST(SceneFile, MessagesNameFileLineAndColumn) {
    // "mass" is on the fourth line. After five spaces, the quoted key, the colon and a space, the
    // '-' of -2 falls at column 14.
    const std::string negativeMass =
        "{\n  \"bodies\": [\n    {\"name\": \"a\", \"shape\": {\"type\": \"sphere\", \"radius\": 1},\n"
        "     \"mass\": -2}\n  ]\n}\n";
    // The body object is never closed. The ']' on the fourth line, after two spaces, is at column
    // 3 and is where '}' was expected.
    const std::string unclosed = "{\n  \"bodies\": [\n    {\"name\": \"a\"\n  ]\n}\n";
    // Both passes expect the same places, so a '\r' must add neither a line nor a column.
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        // The text is taken by value so each pass rewrites its own copy. With crlf false the loop
        // condition fails at once and the text comes back unchanged.
        const auto lineEnds = [crlf](std::string text) {
            // After '\r' is inserted at i, the '\n' sits at i + 1. Stepping by 2 moves past it, so
            // each newline gets exactly one '\r'.
            for (size_t i = 0; crlf && (i = text.find('\n', i)) != std::string::npos; i += 2) {
                text.insert(i, "\r");
            }
            return text;
        };
        // The file name passed in appears in the message as given, folder included.
        EXPECT_EQ(readError(lineEnds(negativeMass), "scenes/x.json"),
                  "scenes/x.json:4:14: bodies[0].mass: must be a positive number");
        EXPECT_EQ(readError(lineEnds(unclosed), "x.json"),
                  "x.json:4:3: malformed JSON: unexpected ']'; expected '}'");
    }
}

// The count is checked before any element is read, so empty objects stand for the elements.
TEST(SceneFile, CapacitiesAreRefusedNotTruncated) {
    // One body is written before the loop and kMaxBodies more inside it, so the array holds one
    // more than the world takes. The message's numbers assume kMaxBodies is 1024.
    std::string bodies = R"({"bodies": [{})";
    for (int i = 0; i < World::kMaxBodies; ++i) {
        bodies += ",{}";
    }
    // Column 12 is the '[' of the bodies array in {"bodies": [, so the count fault is placed at
    // the array, not at any element.
    EXPECT_EQ(readError(bodies + "]}"), kBadFile + ":1:12: bodies: 1025 bodies, the world holds 1024");

    // One valid sphere is needed so that the fault reported is the joints' count and not a body's.
    std::string joints = R"({"bodies": [)" + kSphereA + R"(], "joints": [{})";
    for (int i = 0; i < World::kMaxConstraints; ++i) {
        joints += ",{}";
    }
    // The '[' of bodies is at column 12 and kSphereA fills the columns after it. '], "joints": '
    // takes 13 more, so the joints '[' lands at 12 + size + 14.
    const std::string expected = kBadFile + ":1:" + std::to_string(12 + kSphereA.size() + 14) +
                                 ": joints: 74241 joints, the world holds 74240";
    EXPECT_EQ(readError(joints + "]}"), expected);
}

// For files that cannot be opened, the message is the path, a colon and the system's reason, with
// no line or column.
TEST(SceneFile, FilesThatCannotBeRead) {
    SceneDescription scene;
    std::string error;
    EXPECT_FALSE(readSceneFile("assets/nothere.json", scene, error));
    EXPECT_EQ(error, "assets/nothere.json: No such file or directory");
    EXPECT_FALSE(readSceneFile("assets", scene, error));
    EXPECT_EQ(error, "assets: Is a directory");
}

// The bad files that the schema check also reads: each is refused on one line naming it.
TEST(SceneFile, RefusesEveryFileOfTheBadFolder) {
    // Counting guards against a folder that is empty or lost most of its files, which would
    // otherwise pass with no checks. The folder path is relative to the working directory, and
    // directory_iterator throws if it is missing.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("tests/app/bad_scenes")) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        SceneDescription scene;
        std::string error;
        EXPECT_FALSE(readSceneFile(path, scene, error));
        // rfind from position 0 returning 0 means the message starts with the path and a colon.
        EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A slip in writing a bad file would show as malformed JSON instead of its own fault.
        EXPECT_EQ(error.find("malformed JSON") != std::string::npos, path.ends_with("malformed-json.json"))
            << error;
        // Every entry is counted, whatever its extension.
        ++count;
    }
    // More than ten files must have been read.
    EXPECT_GT(count, 10);
}

// The scenes shipped with the program are read without complaint (the folder may be empty).
TEST(SceneFile, ShippedScenesAreRead) {
    // The skip comes first because directory_iterator throws on a missing folder.
    if (!std::filesystem::is_directory("scenes")) {
        GTEST_SKIP() << "no scenes/ folder";
    }
    for (const auto& entry : std::filesystem::directory_iterator("scenes")) {
        // Other files in scenes/ are not scenes and are skipped.
        if (entry.path().extension() != ".json") {
            continue;
        }
        SceneDescription scene;
        std::string error;
        // The failed read's message is streamed out so the test log shows which file failed and
        // why.
        EXPECT_TRUE(readSceneFile(entry.path().string(), scene, error)) << error;
    }
}

// The complete example of docs/scenes.md is a file the reader takes (as if it stood in docs/).
TEST(SceneFile, DocumentedExampleIsRead) {
    // If the document cannot be opened, the text is empty and the ASSERT below stops the test.
    std::ifstream in("docs/scenes.md");
    std::stringstream doc;
    doc << in.rdbuf();
    const std::string text = doc.str();
    // Only the first json fence is read. start + 8 skips the 8 characters of the fence and its
    // newline.
    const size_t start = text.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // If no closing fence is found, end is npos and substr clamps the length, taking the rest of
    // the document.
    const size_t end = text.find("```", start + 8);
    SceneDescription scene;
    std::string error;
    // The name places the text in docs/, so any model paths in the example resolve against that
    // folder.
    EXPECT_TRUE(readSceneText(text.substr(start + 8, end - start - 8), "docs/example.json", scene, error))
        << error;
    // At least five bodies must be read, so an example cut short is noticed.
    EXPECT_GE(scene.bodies.size(), 5u);
}

// A file with every kind of key: what is given is kept, what is not takes its default, angles
// become radians, an axis and angle a unit quaternion, materials are resolved and overridden
// and model paths resolved against the file's folder.
TEST(SceneFile, CompleteFileGivesItsDescription) {
    const std::string text = R"({
  "$schema": "../docs/scene.schema.json",
  "description": "Every kind of key",
  "world": {"gravity": [0, 0, -20], "timeStep": 0.01, "solver": "warm", "passes": 12,
            "camera": {"eye": [10, -10, 5], "target": [0, 0, 1]}},
  "materials": {"ice": {"friction": 0.02, "restitution": 0.1}, "rubber": {"friction": 1.2}},
  "bodies": [
    {"name": "ground", "shape": {"type": "heightField", "heights": [[0, 1, 2], [3, 4, 5]], "spacing": [2, 3]}},
    {"name": "crate", "shape": {"type": "box", "halfExtents": [1, 2, 3]}, "mass": 5,
     "position": [1, 2, 3], "orientation": {"axis": [0, 0, 2], "degrees": 90},
     "linearVelocity": [1, 0, 0], "angularVelocity": [0, 0, 1], "material": "ice", "restitution": 0.5,
     "color": [1, 0, 0.5]},
    {"name": "ball", "shape": {"type": "sphere", "radius": 0.5}, "inertia": "unit", "material": "rubber"},
    {"name": "post", "shape": {"type": "cylinder", "radius": 0.2, "height": 2, "facets": 8}, "density": 500,
     "fixed": true, "gravity": false, "orientation": [0, 0, 0, 2]},
    {"name": "tip", "shape": {"type": "cone", "radius": 1, "height": 2}, "inertia": [1, 2, 3]},
    {"name": "rock", "shape": {"type": "hull", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]},
     "inertia": [[2, 0.5, 0], [0.5, 2, 0], [0, 0, 2]]},
    {"name": "model", "shape": {"type": "model", "file": "box.3ds", "scale": 2}}
  ],
  "joints": [
    {"type": "rope", "bodyA": "crate", "bodyB": "ball", "anchorA": [0, 0, 1]},
    {"type": "rod", "bodyA": "ball", "bodyB": "tip", "anchorB": [0, 0, -1]},
    {"type": "hinge", "bodyA": "post", "bodyB": "crate", "pivot": [0, 1, 0], "axisA": [0, 3, 0], "limits": [-90, 45]},
    {"type": "wheel", "bodyA": "crate", "bodyB": "rock", "axisB": [1, 0, 0]}
  ]
})";
    SceneDescription scene;
    std::string error;
    ASSERT_TRUE(readSceneText(text, "assets/good.json", scene, error)) << error;
    // The file name is stored as given.
    EXPECT_EQ(scene.file, "assets/good.json");
    EXPECT_EQ(scene.description, "Every kind of key");

    const WorldDescription& w = scene.world;
    EXPECT_TRUE(near(w.gravity, VECTOR(0, 0, -20)));
    EXPECT_FLOAT_EQ(w.timeStep, 0.01f);
    EXPECT_TRUE(w.solverGiven);
    EXPECT_EQ(w.solver, SolverMode::Warm);
    EXPECT_EQ(w.passes, 12);
    EXPECT_TRUE(w.cameraGiven);
    EXPECT_TRUE(near(w.eye, VECTOR(10, -10, 5)));
    EXPECT_TRUE(near(w.target, VECTOR(0, 0, 1)));

    // Bodies keep the order of the file, and the joints below refer to them by these indices.
    ASSERT_EQ(scene.bodies.size(), 7u);
    const BodyDescription& ground = scene.bodies[0];
    EXPECT_EQ(ground.shape.kind, ShapeKind::HeightField);
    // The height field is the static body. The test expects it fixed with a given mass of 1000,
    // though the file sets neither.
    EXPECT_TRUE(ground.fixed);
    EXPECT_TRUE(ground.massGiven);
    EXPECT_FLOAT_EQ(ground.mass, 1000.0f);
    EXPECT_EQ(ground.shape.rows, 2);
    EXPECT_EQ(ground.shape.columns, 3);
    // Each inner array is a row, so 2 rows of 3 heights are stored row after row as six values.
    EXPECT_EQ(ground.shape.heights, (std::vector<float>{0, 1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(ground.shape.spacingX, 2.0f);
    EXPECT_FLOAT_EQ(ground.shape.spacingY, 3.0f);
    EXPECT_EQ(ground.place.line, 8);
    EXPECT_EQ(ground.place.column, 5);
    EXPECT_EQ(ground.shape.place.line, 8);
    EXPECT_EQ(ground.shape.place.column, 33);

    const BodyDescription& crate = scene.bodies[1];
    EXPECT_EQ(crate.name, "crate");
    EXPECT_TRUE(near(crate.shape.halfExtents, VECTOR(1, 2, 3)));
    EXPECT_TRUE(crate.massGiven);
    EXPECT_FLOAT_EQ(crate.mass, 5.0f);
    EXPECT_EQ(crate.inertiaKind, InertiaKind::Computed);
    EXPECT_TRUE(near(crate.position, VECTOR(1, 2, 3)));
    // The axis [0, 0, 2] is normalised to z. At 90 degrees the quaternion [x, y, z, w] is (0, 0,
    // sin 45°, cos 45°), and both of those equal s.
    const float s = std::sqrt(0.5f);
    EXPECT_TRUE(near(crate.orientation, QUAT(0, 0, s, s)));
    EXPECT_TRUE(near(crate.linearVelocity, VECTOR(1, 0, 0)));
    EXPECT_TRUE(near(crate.angularVelocity, VECTOR(0, 0, 1)));
    EXPECT_FALSE(crate.fixed);
    EXPECT_TRUE(crate.gravity);
    // Ice also gives restitution 0.1, but the body's own 0.5 wins, so body keys override the
    // material one key at a time.
    EXPECT_FLOAT_EQ(crate.friction, 0.02f);    // the material's
    EXPECT_FLOAT_EQ(crate.restitution, 0.5f);  // its own
    EXPECT_TRUE(crate.colorGiven);
    EXPECT_FLOAT_EQ(crate.color[2], 0.5f);

    const BodyDescription& ball = scene.bodies[2];
    EXPECT_EQ(ball.inertiaKind, InertiaKind::Unit);
    EXPECT_FALSE(ball.massGiven);
    // With no mass given, the density takes its default of 1000.
    EXPECT_FLOAT_EQ(ball.density, 1000.0f);
    // Sphere facets default to 16.
    EXPECT_EQ(ball.shape.facets, 16);
    EXPECT_FLOAT_EQ(ball.friction, 1.2f);     // the material's
    // The rubber material gives no restitution, so the default of 0.6 fills it in.
    EXPECT_FLOAT_EQ(ball.restitution, 0.6f);  // the material's default
    EXPECT_FALSE(ball.colorGiven);
    // With no orientation given, the body gets the identity quaternion.
    EXPECT_TRUE(near(ball.orientation, QUAT()));

    const BodyDescription& post = scene.bodies[3];
    EXPECT_EQ(post.shape.kind, ShapeKind::Cylinder);
    EXPECT_EQ(post.shape.facets, 8);
    EXPECT_FLOAT_EQ(post.shape.height, 2.0f);
    EXPECT_FLOAT_EQ(post.density, 500.0f);
    EXPECT_TRUE(post.fixed);
    EXPECT_FALSE(post.gravity);
    // The quaternion [0, 0, 0, 2] is normalised to the identity.
    EXPECT_TRUE(near(post.orientation, QUAT(0, 0, 0, 1)));
    // A body with no material gets friction 0.1 and restitution 0.6.
    EXPECT_FLOAT_EQ(post.friction, 0.1f);
    EXPECT_FLOAT_EQ(post.restitution, 0.6f);

    const BodyDescription& tip = scene.bodies[4];
    EXPECT_EQ(tip.shape.kind, ShapeKind::Cone);
    EXPECT_EQ(tip.inertiaKind, InertiaKind::Given);
    // The three numbers [1, 2, 3] become the diagonal of a 3 x 3 matrix stored row by row.
    const float diagonal[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    EXPECT_TRUE(std::equal(tip.inertia, tip.inertia + 9, diagonal));

    const BodyDescription& rock = scene.bodies[5];
    EXPECT_EQ(rock.shape.points.size(), 4u);
    // A full matrix is stored row by row as written. This one is symmetric and positive definite,
    // so it passes the checks the refusal cases exercise.
    const float matrix[9] = {2, 0.5f, 0, 0.5f, 2, 0, 0, 0, 2};
    EXPECT_TRUE(std::equal(rock.inertia, rock.inertia + 9, matrix));

    const ShapeDescription& model = scene.bodies[6].shape;
    EXPECT_EQ(model.kind, ShapeKind::Model);
    EXPECT_EQ(model.file, "box.3ds");
    // file keeps the text as written, while resolvedFile joins it to the scene file's folder,
    // assets/.
    EXPECT_EQ(model.resolvedFile, "assets/box.3ds");
    EXPECT_FLOAT_EQ(model.scale, 2.0f);

    ASSERT_EQ(scene.joints.size(), 4u);
    const JointDescription& rope = scene.joints[0];
    EXPECT_EQ(rope.kind, JointKind::Rope);
    // Joint ends are stored as indices into bodies: crate is 1 and ball is 2.
    EXPECT_EQ(rope.bodyA, 1);
    EXPECT_EQ(rope.bodyB, 2);
    EXPECT_TRUE(near(rope.anchorA, VECTOR(0, 0, 1)));
    // An anchor that is not given is the zero vector.
    EXPECT_TRUE(near(rope.anchorB, VECTOR()));
    EXPECT_EQ(rope.place.line, 22);
    EXPECT_EQ(rope.place.column, 5);
    EXPECT_EQ(scene.joints[1].kind, JointKind::Rod);
    EXPECT_TRUE(near(scene.joints[1].anchorB, VECTOR(0, 0, -1)));
    const JointDescription& hinge = scene.joints[2];
    EXPECT_EQ(hinge.kind, JointKind::Hinge);
    EXPECT_TRUE(near(hinge.pivot, VECTOR(0, 1, 0)));
    // axisA [0, 3, 0] is normalised to (0, 1, 0). axisB, not given, defaults to z.
    EXPECT_TRUE(near(hinge.axisA, VECTOR(0, 1, 0)));
    EXPECT_TRUE(near(hinge.axisB, VECTOR(0, 0, 1)));
    // Limits are given in degrees and stored in radians: -90 becomes -pi/2 and 45 becomes pi/4.
    EXPECT_NEAR(hinge.lowerLimit, -std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(hinge.upperLimit, std::numbers::pi / 4, 1e-6);
    const JointDescription& wheel = scene.joints[3];
    EXPECT_EQ(wheel.kind, JointKind::Wheel);
    // A wheel's axisA, not given, also defaults to z.
    EXPECT_TRUE(near(wheel.axisA, VECTOR(0, 0, 1)));
    EXPECT_TRUE(near(wheel.axisB, VECTOR(1, 0, 0)));
}

// A file's contacts are the textbook's unless it asks for the engine's own, whose threshold it
// may still set; the solver's tolerance is the file's.
TEST(SceneFile, ContactModelIsPhysicalUnlessTheEnginesIsAsked) {
    // Each case gives a world object and the contact model and tolerance the reader should make of
    // it.
    struct ModelCase {
        const char* world;
        bool coulomb;
        float threshold;  // m/s
        int posePasses;
        float tolerance;  // N s
    };
    // Values from the physical model serve as the expected defaults, so the test follows them if
    // they change.
    const ContactModel physical = ContactModel::physical();
    // Engine contacts turn off Coulomb friction, set posePasses to 0 and set the threshold to 0
    // unless one is given. Physical contacts keep posePasses but take a given threshold, even one
    // set before "contacts". The tolerance falls back to kSceneSolverTolerance.
    const ModelCase cases[] = {
        {"{}", true, physical.restitutionThreshold, physical.posePasses, kSceneSolverTolerance},
        {R"({"contacts": "engine"})", false, 0.0f, 0, kSceneSolverTolerance},
        {R"({"contacts": "engine", "restitutionThreshold": 0.2, "tolerance": 0.001})", false, 0.2f, 0,
         0.001f},
        {R"({"restitutionThreshold": 0, "contacts": "physical", "tolerance": 0})", true, 0.0f,
         physical.posePasses, 0.0f},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.world);
        SceneDescription scene;
        std::string error;
        // world() adds one sphere so that the scene is valid.
        ASSERT_TRUE(readSceneText(world(c.world), "x.json", scene, error)) << error;
        const ContactModel& m = scene.world.contacts;
        EXPECT_EQ(m.coulombFriction, c.coulomb);
        EXPECT_FLOAT_EQ(m.restitutionThreshold, c.threshold);
        EXPECT_EQ(m.posePasses, c.posePasses);
        EXPECT_FLOAT_EQ(scene.world.tolerance, c.tolerance);
    }
}

// A hinge given no limits keeps the default of -0.5 to 0.5 rad (about 28.6 degrees each way).
TEST(SceneFile, HingeLimitsDefault) {
    SceneDescription scene;
    std::string error;
    ASSERT_TRUE(
        readSceneText(joint(R"({"type": "hinge", "bodyA": "a", "bodyB": "wheel"})"), "x.json", scene, error))
        << error;
    // These defaults are in radians.
    EXPECT_FLOAT_EQ(scene.joints[0].lowerLimit, -0.5f);
    EXPECT_FLOAT_EQ(scene.joints[0].upperLimit, 0.5f);
    // With no world object, solver and camera are marked not given, and timeStep and passes are
    // left at 0.
    EXPECT_FALSE(scene.world.solverGiven);
    EXPECT_FALSE(scene.world.cameraGiven);
    EXPECT_FLOAT_EQ(scene.world.timeStep, 0.0f);
    EXPECT_EQ(scene.world.passes, 0);
}
