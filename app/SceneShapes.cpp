// A body's shape: its type, then the keys of that type. What is checked here is what the file
// says (sizes positive, counts within bounds, model files present); whether the points make a
// solid or the .3ds file holds a model is for the builder to find out.
#include <string_view>
#include <system_error>
#include <vector>

#include "app/SceneReaders.h"
#include "geometry/ShapeMeshes.h"

namespace {

using Json = nlohmann::json;

/// Facets around the z axis of a sphere, cylinder or cone: as many as a moving shape's build
/// keeps apart.
constexpr int kMinFacets = kMinShapeFacets;
constexpr int kMaxFacets = kMaxShapeFacets;
/// Points of a hull.
constexpr size_t kMinHullPoints = 4;
// The refusal text in readHull spells out "4 to 1024", so changing either bound means changing
// that text too.
constexpr size_t kMaxHullPoints = 1024;
/// Rows of a height field, and heights per row.
constexpr size_t kMinHeightCount = 2;
// The two refusal texts in readHeightField spell out "2 to 257", so they must follow any change
// here.
constexpr size_t kMaxHeightCount = 257;
/// Largest extent of a plane along x or y (m).
constexpr double kMaxPlaneSize = 10000.0;

// Pairs a file's "type" string with its ShapeKind.
struct ShapeType {
    std::string_view name;
    ShapeKind kind;
};

// Holds each ShapeKind once. The table's order is the order in which names reach suggestion, and
// the fallback list in shapeKind repeats these names.
constexpr ShapeType kShapeTypes[] = {
    {"box", ShapeKind::Box},           {"sphere", ShapeKind::Sphere},
    {"cylinder", ShapeKind::Cylinder}, {"cone", ShapeKind::Cone},
    {"hull", ShapeKind::Hull},         {"model", ShapeKind::Model},
    {"plane", ShapeKind::Plane},       {"heightField", ShapeKind::HeightField},
    {"mesh", ShapeKind::Mesh},
};

// Reads the required "type" string and searches the table in order. Every name passed is
// collected, so on a miss the list holds all nine for the suggestion.
ShapeKind shapeKind(const ObjectReader& shape) {
    const std::string type = shape.checker().string(shape.require("type"), shape.pathOf("type"));
    std::vector<std::string_view> names;
    for (const ShapeType& t : kShapeTypes) {
        if (t.name == type) {
            return t.kind;
        }
        names.push_back(t.name);
    }
    // When suggestion offers nothing close, the refusal names every type instead.
    std::string hint = suggestion(type, names);
    if (hint.empty()) {
        hint = " (box, sphere, cylinder, cone, hull, model, plane, heightField or mesh)";
    }
    shape.fail("type", "unknown shape type " + inQuotes(type) + hint);
}

// Only the count is checked here. Each point is read as three numbers, and its error path gets its
// index: the path of "points" followed by "[3]" for the fourth point.
void readHull(const ObjectReader& shape, ShapeDescription& out) {
    const Json& points = shape.require("points");
    const std::string path = shape.pathOf("points");
    // The is_array test comes first, so size() is only weighed for an array.
    if (!points.is_array() || points.size() < kMinHullPoints || points.size() > kMaxHullPoints) {
        shape.fail("points", "must be an array of 4 to 1024 points [x, y, z]");
    }
    for (size_t i = 0; i < points.size(); ++i) {
        out.points.push_back(shape.checker().vector3(points[i], path + "[" + std::to_string(i) + "]"));
    }
}

/// A model's or mesh's file: kept as written, and resolved against the scene's folder.
void readModelFile(const ObjectReader& shape, const std::filesystem::path& folder, ShapeDescription& out) {
    // out.file is kept as written for messages, such as the builder's "no mesh with a face"
    // reason; out.resolvedFile is the path that is opened.
    out.file = shape.name("file");
    out.resolvedFile = (folder / out.file).string();
    // With the error_code overload, status does not throw. A path it cannot examine has no known
    // type, so exists is false and the path is reported as missing.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(out.resolvedFile, error);
    if (!std::filesystem::exists(status)) {
        shape.fail("file", "no such file: " + printable(out.resolvedFile));
    }
    // A directory or another non-regular entry at the path is refused here rather than left to the
    // model loader.
    if (!std::filesystem::is_regular_file(status)) {
        shape.fail("file", "not a regular file: " + printable(out.resolvedFile));
    }
    // Optional, and it keeps the description's default when absent. It must be positive, since it
    // becomes the diagonal of the load matrix.
    out.scale = shape.number("scale", out.scale, kPositive);
}

void readPlane(const ObjectReader& shape, ShapeDescription& out) {
    // The range's own reason string doubles as the refusal text passed to numbers.
    const NumberRange size{0.0, kMaxPlaneSize, true, false, "must be [x, y] with each in (0, 10000]"};
    const std::vector<float> xy =
        shape.checker().numbers(shape.require("size"), shape.pathOf("size"), 2, size, size.reason);
    out.sizeX = xy[0];
    out.sizeY = xy[1];
}

// Heights are stored row after row in one flat list: 3 rows of 4 gives rows 3, columns 4 and 12
// values.
void readHeightField(const ObjectReader& shape, ShapeDescription& out) {
    const SceneChecker& checker = shape.checker();
    const Json& heights = shape.require("heights");
    const std::string path = shape.pathOf("heights");
    if (!heights.is_array() || heights.size() < kMinHeightCount || heights.size() > kMaxHeightCount) {
        shape.fail("heights", "must be an array of 2 to 257 rows of heights");
    }
    out.rows = static_cast<int>(heights.size());
    for (size_t r = 0; r < heights.size(); ++r) {
        const Json& row = heights[r];
        const std::string rowPath = path + "[" + std::to_string(r) + "]";
        if (!row.is_array() || row.size() < kMinHeightCount || row.size() > kMaxHeightCount) {
            checker.fail(rowPath, "must be an array of 2 to 257 heights");
        }
        // The first row fixes the column count that every later row must match.
        if (r == 0) {
            out.columns = static_cast<int>(row.size());
        } else if (row.size() != static_cast<size_t>(out.columns)) {
            checker.fail(rowPath,
                         "must have " + std::to_string(out.columns) + " heights, as the first row has");
        }
        for (size_t c = 0; c < row.size(); ++c) {
            out.heights.push_back(checker.number(row[c], rowPath + "[" + std::to_string(c) + "]"));
        }
    }
    // Spacing is optional; without it spacingX and spacingY keep the description's defaults.
    if (const Json* spacing = shape.find("spacing")) {
        const std::vector<float> d = checker.numbers(*spacing, shape.pathOf("spacing"), 2, kPositive,
                                                     "must be [dx, dy] with each > 0");
        out.spacingX = d[0];
        out.spacingY = d[1];
    }
}

}  // namespace

// The place is taken first so that the builder can point its later refusals at this object. Each
// kind allows only its own keys, so "radius" on a box is refused.
ShapeDescription readShape(const ObjectReader& shape, const std::filesystem::path& folder) {
    ShapeDescription out;
    out.place = shape.place();
    out.kind = shapeKind(shape);
    switch (out.kind) {
        case ShapeKind::Box:
            shape.allowKeys({"type", "halfExtents"});
            {
                const std::vector<float> h =
                    shape.checker().numbers(shape.require("halfExtents"), shape.pathOf("halfExtents"), 3,
                                            kPositive, "must be [x, y, z] with each > 0");
                out.halfExtents = VECTOR(h[0], h[1], h[2]);
            }
            break;
        case ShapeKind::Sphere:
            shape.allowKeys({"type", "radius", "facets"});
            // Radius and height must be given; facets may be left out and, when given, must lie
            // within the build's facet bounds.
            out.radius = shape.requiredNumber("radius", kPositive);
            out.facets = shape.integer("facets", out.facets, kMinFacets, kMaxFacets);
            break;
        case ShapeKind::Cylinder:
        case ShapeKind::Cone:
            shape.allowKeys({"type", "radius", "height", "facets"});
            out.radius = shape.requiredNumber("radius", kPositive);
            out.height = shape.requiredNumber("height", kPositive);
            out.facets = shape.integer("facets", out.facets, kMinFacets, kMaxFacets);
            break;
        case ShapeKind::Hull:
            shape.allowKeys({"type", "points"});
            readHull(shape, out);
            break;
        case ShapeKind::Model:
        case ShapeKind::Mesh:
            shape.allowKeys({"type", "file", "scale"});
            readModelFile(shape, folder, out);
            break;
        case ShapeKind::Plane:
            shape.allowKeys({"type", "size"});
            readPlane(shape, out);
            break;
        case ShapeKind::HeightField:
            shape.allowKeys({"type", "heights", "spacing"});
            readHeightField(shape, out);
            break;
    }
    return out;
}
