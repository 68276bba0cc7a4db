// The scene file's top level, world and joints, and the reading of the file itself. The text is
// parsed with the place of every value noted (JsonPlaces), then read object by object through
// the checked reads of SceneChecker; the first value that does not fit ends the reading with a
// SceneFault, which becomes the one-line message.
#include "app/SceneFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <vector>

#include "app/JsonPlaces.h"
#include "app/SceneReaders.h"
#include "core/World.h"

namespace {

using Json = nlohmann::json;

/// Largest scene file read (bytes): far above any scene the world can hold, and small enough
/// that the places of all its values fit in memory.
constexpr long kMaxSceneFileBytes = 32L << 20;
/// Bounds of the solver pass limit.
constexpr int kMinPasses = 1;
constexpr int kMaxPasses = 100;
/// Bounds of the fixed step a scene may ask for (s): those the frame loop clamps every step to,
/// so that the step asked for is the step taken.
constexpr double kMinTimeStep = 0.001;
constexpr double kMaxTimeStep = 1.0 / 45.0;
/// Bound of a hinge limit, either way (degrees).
constexpr double kMaxLimitDegrees = 180.0;

/// Body names to their index in the file.
using BodyIndex = std::map<std::string, int, std::less<>>;

const NumberRange kTimeStep{kMinTimeStep, kMaxTimeStep, false, false, "must be a number in [0.001, 1/45]"};

/// The solver's tolerance (N s): 0 runs every pass.
const NumberRange kTolerance{0.0, 1.0, false, false, "must be an impulse in [0, 1] N s"};
/// A closing speed below which contacts do not bounce (m/s).
const NumberRange kRestitutionThreshold{0.0, 100.0, false, false, "must be a speed in [0, 100] m/s"};

// Turns the fault's byte offset into a line and column through places, and leaves out the path
// part when the fault's path is empty. The whole line goes through printable before it is
// returned.
std::string formatFault(const std::string& file, const JsonPlaces& places, const SceneFault& fault) {
    const TextPosition at = places.position(fault.offset);
    std::string line = file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
    if (!fault.path.empty()) {
        line += fault.path + ": ";
    }
    return printable(line + fault.reason);
}

// allowKeys comes first, so a misspelt key is refused before any value is read. Each read gets the
// field's current value as its default, so an absent key keeps WorldDescription's default.
void readWorld(const ObjectReader& world, WorldDescription& out) {
    world.allowKeys({"gravity", "timeStep", "solver", "passes", "tolerance", "gyroscopic", "contacts",
                     "restitutionThreshold", "camera"});
    out.gravity = world.vector3("gravity", out.gravity);
    out.timeStep = world.number("timeStep", out.timeStep, kTimeStep);
    if (const Json* solver = world.find("solver")) {
        const std::string mode = world.checker().string(*solver, world.pathOf("solver"));
        if (mode != "cold" && mode != "warm") {
            world.fail("solver", "must be \"cold\" or \"warm\"");
        }
        // solverGiven is set only when the key is present, which lets an absent solver fall back
        // to what the command line asks for.
        out.solverGiven = true;
        out.solver = mode == "warm" ? SolverMode::Warm : SolverMode::Cold;
    }
    out.passes = world.integer("passes", out.passes, kMinPasses, kMaxPasses);
    out.tolerance = world.number("tolerance", out.tolerance, kTolerance);
    out.gyroscopic = world.boolean("gyroscopic", out.gyroscopic);
    if (const Json* contacts = world.find("contacts")) {
        const std::string model = world.checker().string(*contacts, world.pathOf("contacts"));
        if (model != "physical" && model != "engine") {
            world.fail("contacts", "must be \"physical\" or \"engine\"");
        }
        // "engine" takes a default-constructed ContactModel and "physical" takes
        // ContactModel::physical().
        out.contacts = model == "physical" ? ContactModel::physical() : ContactModel();
    }
    // This is read after contacts so that a given threshold overrides the chosen model's own, and
    // an absent one keeps that model's value. If the two reads were swapped, a later contacts key
    // would overwrite the threshold.
    out.contacts.restitutionThreshold =
        world.number("restitutionThreshold", out.contacts.restitutionThreshold, kRestitutionThreshold);
    if (const Json* value = world.find("camera")) {
        const ObjectReader camera(world.checker(), *value, world.pathOf("camera"));
        camera.allowKeys({"eye", "target"});
        // cameraGiven is set as soon as the object is present, even when it names neither eye nor
        // target and both keep their defaults.
        out.cameraGiven = true;
        out.eye = camera.vector3("eye", out.eye);
        out.target = camera.vector3("target", out.target);
        // An eye at its target leaves no direction to look along, so the two must differ.
        if (out.eye == out.target) {
            camera.failHere("eye and target must differ");
        }
    }
}

/// Reads bodies, refusing more than the world holds, a name given twice and a second terrain.
void readBodies(const ObjectReader& top, const MaterialTable& materials, const std::filesystem::path& folder,
                SceneDescription& scene, BodyIndex& names) {
    const Json& bodies = top.require("bodies");
    if (!bodies.is_array() || bodies.empty()) {
        top.fail("bodies", "must be an array of at least one body");
    }
    // The count is checked before any body is read, so an oversized scene fails on the array
    // itself and not partway through.
    if (bodies.size() > static_cast<size_t>(World::kMaxBodies)) {
        top.fail("bodies", std::to_string(bodies.size()) + " bodies, the world holds " +
                               std::to_string(World::kMaxBodies));
    }
    bool staticBodySeen = false;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const std::string path = "bodies[" + std::to_string(i) + "]";
        // readBody checks the whole body first, so a fault inside a body is reported before a
        // duplicate name.
        BodyDescription body = readBody(top.checker(), bodies[i], path, materials, folder);
        // On a duplicate, emplace keeps the first index. A bodies[4] named like bodies[1] then
        // reports "(also bodies[1])".
        const auto [found, inserted] = names.emplace(body.name, static_cast<int>(i));
        if (!inserted) {
            top.checker().fail(path + ".name", "duplicate name " + inQuotes(body.name) + " (also bodies[" +
                                                   std::to_string(found->second) + "])");
        }
        // Only the second static shape fails, so one terrain may come anywhere in the list.
        if (isStaticShape(body.shape.kind)) {
            if (staticBodySeen) {
                top.checker().fail(path + ".shape",
                                   "only one static body (plane, height field or mesh) per scene");
            }
            staticBodySeen = true;
        }
        scene.bodies.push_back(std::move(body));
    }
}

struct JointType {
    std::string_view name;
    JointKind kind;
};

// The order here is the order of the names handed to suggestion.
constexpr JointType kJointTypes[] = {{"rope", JointKind::Rope},
                                     {"rod", JointKind::Rod},
                                     {"hinge", JointKind::Hinge},
                                     {"wheel", JointKind::Wheel}};

// The type is matched by a linear search. With no match, fail ends the reading by throwing, so no
// value is returned after it. The message gets a suggestion when one is found and the full list of
// types otherwise.
JointKind jointKind(const ObjectReader& joint) {
    const std::string type = joint.checker().string(joint.require("type"), joint.pathOf("type"));
    std::vector<std::string_view> names;
    for (const JointType& t : kJointTypes) {
        if (t.name == type) {
            return t.kind;
        }
        names.push_back(t.name);
    }
    const std::string hint = suggestion(type, names);
    joint.fail("type", "unknown joint type " + inQuotes(type) +
                           (hint.empty() ? " (rope, rod, hinge or wheel)" : hint));
}

/// The index of the body a joint names.
int jointBody(const ObjectReader& joint, std::string_view key, const BodyIndex& names) {
    // The list of known names for the suggestion comes from the map, so it is in sorted order
    // rather than file order.
    const std::string name = joint.name(key);
    const auto found = names.find(name);
    if (found == names.end()) {
        std::vector<std::string_view> known;
        for (const auto& [n, index] : names) {
            known.push_back(n);
        }
        joint.fail(key, "unknown body " + inQuotes(name) + suggestion(name, known));
    }
    return found->second;
}

// The kind is read first because the allowed keys depend on it. Every vector is then read whatever
// the kind, since a key that is not allowed has already been refused. A key that is allowed but
// absent keeps the default, so a hinge keeps anchorA's default.
JointDescription readJoint(const ObjectReader& joint, const SceneDescription& scene, const BodyIndex& names) {
    JointDescription out;
    out.place = joint.place();
    out.kind = jointKind(joint);
    switch (out.kind) {
        case JointKind::Rope:
        case JointKind::Rod:
            joint.allowKeys({"type", "bodyA", "bodyB", "anchorA", "anchorB"});
            break;
        case JointKind::Hinge:
            joint.allowKeys({"type", "bodyA", "bodyB", "pivot", "axisA", "axisB", "limits"});
            break;
        case JointKind::Wheel:
            joint.allowKeys({"type", "bodyA", "bodyB", "pivot", "axisA", "axisB"});
            break;
    }
    out.bodyA = jointBody(joint, "bodyA", names);
    out.bodyB = jointBody(joint, "bodyB", names);
    if (out.bodyA == out.bodyB) {
        joint.fail("bodyB", "must differ from bodyA");
    }
    // The indices come from names, which readBodies filled in step with scene.bodies. Each one
    // therefore indexes a body that has already been read.
    if (scene.bodies[out.bodyA].fixed && scene.bodies[out.bodyB].fixed) {
        joint.failHere("joins two fixed bodies");
    }
    out.anchorA = joint.vector3("anchorA", out.anchorA);
    out.anchorB = joint.vector3("anchorB", out.anchorB);
    out.pivot = joint.vector3("pivot", out.pivot);
    if (const Json* axis = joint.find("axisA")) {
        // direction is used where vector3 is used elsewhere, because the axes must be unit
        // vectors.
        out.axisA = joint.checker().direction(*axis, joint.pathOf("axisA"));
    }
    if (const Json* axis = joint.find("axisB")) {
        out.axisB = joint.checker().direction(*axis, joint.pathOf("axisB"));
    }
    if (const Json* limits = joint.find("limits")) {
        const NumberRange degrees{-kMaxLimitDegrees, kMaxLimitDegrees, false, false,
                                  "must be [lower, upper] in degrees with -180 <= lower < upper <= 180"};
        const std::vector<float> d =
            joint.checker().numbers(*limits, joint.pathOf("limits"), 2, degrees, degrees.reason);
        constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
        out.lowerLimit = static_cast<float>(d[0] * kRadiansPerDegree);
        out.upperLimit = static_cast<float>(d[1] * kRadiansPerDegree);
        // Checked in radians: two tiny angles may differ in degrees and not once converted.
        if (!(out.lowerLimit < out.upperLimit)) {
            joint.fail("limits", degrees.reason);
        }
    }
    return out;
}

void readJoints(const ObjectReader& top, SceneDescription& scene, const BodyIndex& names) {
    // Joints are optional: without the key the scene has none.
    const Json* joints = top.find("joints");
    if (joints == nullptr) {
        return;
    }
    if (!joints->is_array()) {
        top.fail("joints", "must be an array of joints");
    }
    if (joints->size() > static_cast<size_t>(World::kMaxConstraints)) {
        top.fail("joints", std::to_string(joints->size()) + " joints, the world holds " +
                               std::to_string(World::kMaxConstraints));
    }
    for (size_t i = 0; i < joints->size(); ++i) {
        const std::string path = "joints[" + std::to_string(i) + "]";
        // readJoint is given the scene with all its bodies already read, so readBodies must run
        // before readJoints.
        scene.joints.push_back(readJoint(ObjectReader(top.checker(), (*joints)[i], path), scene, names));
    }
}

// The order of reads matters. Materials come before bodies, which name them. Bodies come before
// joints, which name bodies. $schema is only checked to be a string and is then dropped.
SceneDescription readScene(const SceneChecker& checker, const Json& root, const std::string& file) {
    const ObjectReader top(checker, root, "");
    top.allowKeys({"$schema", "description", "world", "materials", "bodies", "joints"});
    SceneDescription scene;
    scene.file = file;
    if (const Json* schema = top.find("$schema")) {
        checker.string(*schema, "$schema");
    }
    if (const Json* description = top.find("description")) {
        scene.description = checker.string(*description, "description");
    }
    if (const Json* world = top.find("world")) {
        readWorld(ObjectReader(checker, *world, "world"), scene.world);
    }
    MaterialTable materials;
    if (const Json* table = top.find("materials")) {
        materials = readMaterials(ObjectReader(checker, *table, "materials"));
    }
    BodyIndex names;
    // Model paths resolve against the scene file's folder. For a bare "x.json" that folder is
    // empty, so the paths stay relative to the working directory.
    readBodies(top, materials, std::filesystem::path(file).parent_path(), scene, names);
    readJoints(top, scene, names);
    return scene;
}

}  // namespace

bool readSceneText(std::string_view text, const std::string& file, SceneDescription& out,
                   std::string& error) {
    JsonPlaces places;
    Json root;
    JsonParseFailure failure;
    if (!places.parse(text, root, failure)) {
        // A parse failure is formatted the same way as a checking fault, so both give the same
        // one-line form.
        error = formatFault(file, places, SceneFault{failure.offset, failure.path, failure.reason});
        return false;
    }
    try {
        // readScene builds a fresh description, and out is assigned only when it returns. A thrown
        // fault leaves out untouched.
        out = readScene(SceneChecker(places), root, file);
    } catch (const SceneFault& fault) {
        error = formatFault(file, places, fault);
        return false;
    }
    return true;
}

bool readSceneFile(const std::string& path, SceneDescription& out, std::string& error) {
    const auto fail = [&](const std::string& reason) {
        error = printable(path + ": " + reason);
        return false;
    };
    std::error_code ignored;
    // A directory is refused by name with EISDIR before it is opened. The error code is ignored,
    // so a path that cannot be checked goes on to fopen and fails there.
    if (std::filesystem::is_directory(path, ignored)) {
        return fail(std::strerror(EISDIR));
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return fail(std::strerror(errno));
    }
    std::string text;
    char buffer[1 << 16];
    size_t n = 0;
    // Reading stops after the first chunk that takes the text past the limit. At most the limit
    // plus one 64 KiB chunk is held. A file of exactly 32 MiB still ends with a read of zero bytes
    // and is accepted.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 &&
           text.size() <= static_cast<size_t>(kMaxSceneFileBytes)) {
        text.append(buffer, n);
    }
    // errno may be zero after a failed read, so EIO is used to give the message a reason.
    const int readError = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(f);
    if (readError != 0) {
        return fail(std::strerror(readError));
    }
    if (text.size() > static_cast<size_t>(kMaxSceneFileBytes)) {
        // kMaxSceneFileBytes >> 20 gives the limit in MiB, here 32.
        return fail("larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MiB");
    }
    return readSceneText(text, path, out, error);
}
