// A body: its name, shape, mass, pose, motion and surface, and the named materials it may take
// its surface from. The static body (a plane, height field or mesh: the terrain) never moves,
// so it refuses the keys that only matter to a body that does and keeps its mass only for show.
#include <cmath>
#include <numbers>
#include <vector>

#include "app/SceneReaders.h"

namespace {

using Json = nlohmann::json;

/// Mass of the static body when it gives none (kg): the terrain's in the built-in scenes.
constexpr float kStaticBodyMass = 1000.0f;
/// Relative tolerance of an inertia tensor's symmetry, and of the leading minors that show it
/// positive definite (Sylvester's criterion), against the products of its diagonal entries.
constexpr double kInertiaTolerance = 1e-6;

const NumberRange kFriction{0.0, 10.0, false, false, "must be a number in [0, 10]"};
const NumberRange kUnitInterval{0.0, 1.0, false, false, "must be a number in [0, 1]"};

constexpr const char* kInertiaForms = "must be \"computed\", \"unit\", [ix, iy, iz] or a 3 x 3 matrix";
constexpr const char* kOrientationForms =
    "must be a quaternion [x, y, z, w] or {\"axis\": [x, y, z], \"degrees\": angle}";

/// A symmetric, positive definite tensor from the rows of a 3 x 3 matrix (row-major into out).
void readInertiaMatrix(const SceneChecker& checker, const Json& rows, const std::string& path, float out[9]) {
    double a[3][3];
    double scale = 0.0;
    for (int i = 0; i < 3; ++i) {
        const std::string rowPath = path + "[" + std::to_string(i) + "]";
        const std::vector<float> row =
            checker.numbers(rows[i], rowPath, 3, kAnyNumber, "must be an array of 3 numbers");
        for (int j = 0; j < 3; ++j) {
            a[i][j] = row[j];
            scale = std::max(scale, std::fabs(a[i][j]));
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (std::fabs(a[i][j] - a[j][i]) > kInertiaTolerance * scale) {
                checker.fail(path, "must be symmetric");
            }
            a[i][j] = a[j][i] = 0.5 * (a[i][j] + a[j][i]);
        }
    }
    // Sylvester's criterion: every leading minor positive. Each minor is held against the
    // product of its diagonal entries, its value for a diagonal tensor, so that the test does
    // not depend on the unit and a tensor whose ratio of principal moments is large still passes.
    const double minor1 = a[0][0];
    const double minor2 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const double minor3 = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                          a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                          a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    const bool diagonalPositive = a[0][0] > 0.0 && a[1][1] > 0.0 && a[2][2] > 0.0;
    if (!diagonalPositive || minor1 <= kInertiaTolerance * scale ||
        minor2 <= kInertiaTolerance * a[0][0] * a[1][1] ||
        minor3 <= kInertiaTolerance * a[0][0] * a[1][1] * a[2][2]) {
        checker.fail(path, "must be positive definite");
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out[3 * i + j] = static_cast<float>(a[i][j]);
        }
    }
}

void readInertia(const ObjectReader& body, BodyDescription& out) {
    const Json* value = body.find("inertia");
    if (value == nullptr) {
        return;
    }
    const std::string path = body.pathOf("inertia");
    if (value->is_string()) {
        const std::string& form = value->get_ref<const std::string&>();
        if (form != "computed" && form != "unit") {
            body.fail("inertia", kInertiaForms);
        }
        out.inertiaKind = form == "unit" ? InertiaKind::Unit : InertiaKind::Computed;
        return;
    }
    if (!value->is_array() || value->size() != 3) {
        body.fail("inertia", kInertiaForms);
    }
    out.inertiaKind = InertiaKind::Given;
    if ((*value)[0].is_array()) {
        readInertiaMatrix(body.checker(), *value, path, out.inertia);
        return;
    }
    const std::vector<float> d =
        body.checker().numbers(*value, path, 3, kPositive, "must be [ix, iy, iz] with each > 0");
    out.inertia[0] = d[0];
    out.inertia[4] = d[1];
    out.inertia[8] = d[2];
}

QUAT readOrientation(const ObjectReader& body) {
    const Json* value = body.find("orientation");
    if (value == nullptr) {
        return QUAT();
    }
    const SceneChecker& checker = body.checker();
    const std::string path = body.pathOf("orientation");
    if (value->is_array()) {
        const std::vector<float> q = checker.numbers(*value, path, 4, kAnyNumber, kOrientationForms);
        double length = 0.0;
        for (float c : q) {
            length += static_cast<double>(c) * c;
        }
        length = std::sqrt(length);
        if (length < SceneChecker::kMinDirectionLength) {
            checker.fail(path, "must not be of zero length");
        }
        return QUAT(static_cast<float>(q[0] / length), static_cast<float>(q[1] / length),
                    static_cast<float>(q[2] / length), static_cast<float>(q[3] / length));
    }
    if (!value->is_object()) {
        checker.fail(path, kOrientationForms);
    }
    const ObjectReader turn(checker, *value, path);
    turn.allowKeys({"axis", "degrees"});
    const VECTOR axis = checker.direction(turn.require("axis"), turn.pathOf("axis"));
    const double half = 0.5 * turn.requiredNumber("degrees") * std::numbers::pi / 180.0;
    const auto s = static_cast<float>(std::sin(half));
    return QUAT(axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(half)));
}

/// Mass, inertia and motion of a body that moves (or may be fixed, but is no terrain).
void readMovingBody(const ObjectReader& body, BodyDescription& out) {
    if (body.has("mass") && body.has("density")) {
        body.fail("density", "give mass or density, not both");
    }
    out.massGiven = body.has("mass");
    out.mass = body.number("mass", out.mass, kPositive);
    out.density = body.number("density", out.density, kPositive);
    readInertia(body, out);
    out.linearVelocity = body.vector3("linearVelocity", out.linearVelocity);
    out.angularVelocity = body.vector3("angularVelocity", out.angularVelocity);
    out.force = body.vector3("force", out.force);
    out.torque = body.vector3("torque", out.torque);
    out.fixed = body.boolean("fixed", out.fixed);
    out.gravity = body.boolean("gravity", out.gravity);
}

void readStaticBody(const ObjectReader& body, BodyDescription& out) {
    body.refuseKeys({"density", "inertia", "linearVelocity", "angularVelocity", "force", "torque", "gravity"},
                    "not for the static body (it never moves)");
    out.massGiven = true;
    out.mass = body.number("mass", kStaticBodyMass, kPositive);
    out.fixed = true;
    if (!body.boolean("fixed", true)) {
        body.fail("fixed", "the static body is always fixed");
    }
}

/// Friction and restitution: the named material's, then the body's own.
void readSurface(const ObjectReader& body, const MaterialTable& materials, BodyDescription& out) {
    if (const Json* name = body.find("material")) {
        const std::string material = body.checker().string(*name, body.pathOf("material"));
        const auto found = materials.find(material);
        if (found == materials.end()) {
            std::vector<std::string_view> names;
            for (const auto& [known, unused] : materials) {
                names.push_back(known);
            }
            body.fail("material", "unknown material " + inQuotes(material) + suggestion(material, names));
        }
        out.friction = found->second.friction;
        out.restitution = found->second.restitution;
    }
    out.friction = body.number("friction", out.friction, kFriction);
    out.restitution = body.number("restitution", out.restitution, kUnitInterval);
}

}  // namespace

MaterialTable readMaterials(const ObjectReader& materials) {
    MaterialTable table;
    for (const auto& [name, value] : materials.json().items()) {
        if (name.empty()) {
            materials.checker().failAtKey(materials.pathOf(name), "a material needs a name");
        }
        const ObjectReader material(materials.checker(), value, materials.pathOf(name));
        material.allowKeys({"friction", "restitution"});
        MaterialDescription& entry = table[name];
        entry.friction = material.number("friction", entry.friction, kFriction);
        entry.restitution = material.number("restitution", entry.restitution, kUnitInterval);
    }
    return table;
}

BodyDescription readBody(const SceneChecker& checker, const Json& value, const std::string& path,
                         const MaterialTable& materials, const std::filesystem::path& folder) {
    const ObjectReader body(checker, value, path);
    body.allowKeys({"name", "shape", "mass", "density", "inertia", "position", "orientation",
                    "linearVelocity", "angularVelocity", "force", "torque", "fixed", "gravity", "material",
                    "friction", "restitution", "color"});
    BodyDescription out;
    out.place = body.place();
    out.name = body.name("name");
    out.shape = readShape(ObjectReader(checker, body.require("shape"), body.pathOf("shape")), folder);
    if (isStaticShape(out.shape.kind)) {
        readStaticBody(body, out);
    } else {
        readMovingBody(body, out);
    }
    out.position = body.vector3("position", out.position);
    out.orientation = readOrientation(body);
    readSurface(body, materials, out);
    if (const Json* color = body.find("color")) {
        const NumberRange channel{0.0, 1.0, false, false, "must be [r, g, b] with each in [0, 1]"};
        const std::vector<float> rgb =
            checker.numbers(*color, body.pathOf("color"), 3, channel, channel.reason);
        out.colorGiven = true;
        std::copy(rgb.begin(), rgb.end(), out.color);
    }
    return out;
}
