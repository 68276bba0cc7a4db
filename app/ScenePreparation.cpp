#include "app/ScenePreparation.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/Settings.h"
#include "geometry/ConvexInset.h"
#include "geometry/MassProperties.h"
#include "geometry/ModelLoader.h"
#include "geometry/ModelMeasures.h"
#include "geometry/ShapeCheck.h"
#include "geometry/ShapeMeshes.h"

namespace {

/// Colours of the bodies that name none, taken in turn (RGB).
constexpr float kPalette[][3] = {
    {0.85f, 0.33f, 0.25f}, {0.25f, 0.55f, 0.85f}, {0.95f, 0.75f, 0.25f}, {0.35f, 0.70f, 0.40f},
    {0.65f, 0.40f, 0.80f}, {0.90f, 0.55f, 0.20f}, {0.30f, 0.75f, 0.75f}, {0.80f, 0.80f, 0.80f},
};
constexpr int kPaletteSize = static_cast<int>(sizeof kPalette / sizeof kPalette[0]);
/// Colour of a terrain that names none (RGB).
constexpr float kTerrainColor[3] = {0.45f, 0.55f, 0.40f};
/// Share of a body's colour that its ambient light keeps (1).
constexpr float kAmbientShare = 0.4f;

/// "file:line:column: path: reason".
std::string placed(const SceneDescription& scene, const FilePlace& place, const std::string& path,
                   const std::string& reason) {
    return scene.file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " + path +
           ": " + reason;
}

std::string bodyPath(int index) {
    return "bodies[" + std::to_string(index) + "]";
}

/// The body's colour as a material of the registry, named after the body.
Material* colorMaterial(ResourceRegistry& registry, const BodyDescription& body, int index, bool terrain) {
    const float* rgb = body.colorGiven ? body.color
                       : terrain       ? kTerrainColor
                                       : kPalette[index % kPaletteSize];
    auto m = std::make_unique<Material>();
    m->name = "scene body " + std::to_string(index) + " " + body.name;
    for (int k = 0; k < 3; ++k) {
        m->diffuse[k] = rgb[k];
        m->ambient[k] = rgb[k] * kAmbientShare;
        m->specular[k] = 0.2f;
    }
    m->shininess = 0.2f;
    return registry.registerMaterial(std::move(m));
}

/// The generated mesh of a solid or a terrain kind; false with the reason for a hull that
/// has none.
bool generatedMesh(const ShapeDescription& s, Mesh& mesh, std::string& reason) {
    switch (s.kind) {
        case ShapeKind::Box:
            boxMesh(s.halfExtents, mesh);
            return true;
        case ShapeKind::Sphere:
            sphereMesh(s.radius, s.facets, mesh);
            return true;
        case ShapeKind::Cylinder:
            cylinderMesh(s.radius, s.height, s.facets, mesh);
            return true;
        case ShapeKind::Cone:
            coneMesh(s.radius, s.height, s.facets, mesh);
            return true;
        case ShapeKind::Hull:
            return hullMesh(s.points, mesh, reason);
        case ShapeKind::Plane:
            planeMesh(s.sizeX, s.sizeY, mesh);
            return true;
        case ShapeKind::HeightField:
            heightFieldMesh(s.rows, s.columns, s.heights, s.spacingX, s.spacingY, mesh);
            return true;
        case ShapeKind::Model:
        case ShapeKind::Mesh:
            break;
    }
    return false;
}

/// Turns every triangle of the model round (its corners b and c, and their normals, exchanged).
void reverseWinding(Model& model) {
    for (auto& mesh : model.meshes) {
        const bool cornerNormals = mesh->normals.size() == 3 * mesh->triangles.size();
        for (size_t t = 0; t < mesh->triangles.size(); ++t) {
            std::swap(mesh->triangles[t].b, mesh->triangles[t].c);
            if (cornerNormals) {
                std::swap(mesh->normals[3 * t + 1], mesh->normals[3 * t + 2]);
            }
        }
    }
}

/// Winds a model file's triangles the way the shape build reads them: clockwise seen from
/// outside (a solid's outside, or above for a terrain). Modellers differ in which way round
/// they store faces, and a model read without the built-in scenes' exchange of x and y is
/// mirrored against them, so the direction is measured: a solid's signed volume
/// sum a.(b x c) / 6 is positive when its faces run counter-clockwise from outside, a terrain's
/// faces should face up by their area.
void orientModel(Model& model, bool solid) {
    double measure = 0.0;
    if (solid) {
        measure = buildWoundVolume(model);
    } else {
        forEachTriangle(model, [&measure](const VECTOR& a, const VECTOR& b, const VECTOR& c) {
            // The build's face normal (b - c) x (a - c) faces up for a terrain face read right.
            measure += static_cast<double>(cross(b - c, a - c).z);
        });
    }
    if (measure < 0.0) {
        reverseWinding(model);
    }
}

/// The body's model: the .3ds file scaled as the file says, or the generated mesh. False with
/// the reason (no place) when it cannot be had.
bool loadBodyModel(const ShapeDescription& s, Model& model, ResourceRegistry& registry, std::string& reason) {
    if (s.kind == ShapeKind::Model || s.kind == ShapeKind::Mesh) {
        const float k = s.scale;
        const float scale[16] = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1};
        std::copy(scale, scale + 16, model.loadMatrix);
        if (!loadModel(model, s.resolvedFile, registry, reason)) {
            return false;
        }
        for (const auto& mesh : model.meshes) {
            if (!mesh->triangles.empty()) {
                orientModel(model, s.kind == ShapeKind::Model);
                return true;
            }
        }
        reason = s.file + ": no mesh with a face in the model";
        return false;
    }
    auto mesh = std::make_unique<Mesh>();
    if (!generatedMesh(s, *mesh, reason)) {
        return false;
    }
    Mesh& m = *mesh;
    model.meshes.push_back(std::move(mesh));
    updateMeshBounds(model, m);
    return true;
}

std::vector<const Mesh*> meshesOf(const Model& model) {
    std::vector<const Mesh*> meshes;
    for (const auto& mesh : model.meshes) {
        meshes.push_back(mesh.get());
    }
    return meshes;
}

/// Maps every point of the model (and every normal by the rotation alone), and sets the boxes again.
template <typename PointMap, typename NormalMap>
void remapModel(Model& model, PointMap point, NormalMap normal) {
    model.boxMin = VECTOR(kEmptyBoxCorner, kEmptyBoxCorner, kEmptyBoxCorner);
    model.boxMax = VECTOR(-kEmptyBoxCorner, -kEmptyBoxCorner, -kEmptyBoxCorner);
    for (auto& mesh : model.meshes) {
        for (VECTOR& p : mesh->points) {
            p = point(p);
        }
        for (VECTOR& n : mesh->normals) {
            n = normal(n);
        }
        updateMeshBounds(model, *mesh);
    }
}

/// The refusal of a shape too thin for the skin, with its width when known (else 0).
std::string thinText(float width) {
    char text[128];
    if (width > 0.0f) {
        std::snprintf(text, sizeof text, "%.3g m across, thinner than twice the %.2f m skin",
                      static_cast<double>(width), static_cast<double>(kCollisionSkin));
    } else {
        std::snprintf(text, sizeof text, "thinner than twice the %.2f m skin",
                      static_cast<double>(kCollisionSkin));
    }
    return text;
}

/// The built moving shape's verdict in words, or "" when it is closed and convex.
std::string shapeFault(const ShapeCheck& check, bool generated) {
    if (check.closedConvex()) {
        return "";
    }
    if (check.fault == ShapeFault::Empty || check.fault == ShapeFault::InsideOut) {
        return thinText(0.0f);
    }
    return generated ? "not a closed convex shape: " + check.text
                     : "the model is not one closed convex shape: " + check.text;
}

/// a times k, worked in double.
MATRIX scaledMatrix(const MATRIX& a, double k) {
    MATRIX r;
    for (int i = 0; i < 9; ++i) {
        r.m[i] = static_cast<float>(static_cast<double>(a.m[i]) * k);
    }
    return r;
}

/// A moving body (fixed or not): model centred on its centroid, mass, inertia, shape, pose.
bool prepareMovingBody(const SceneDescription& scene, int index, PreparedBody& out, std::string& error) {
    const BodyDescription& body = scene.bodies[index];
    const std::string path = bodyPath(index) + ".shape";
    MassProperties props;
    const bool hasVolume = massProperties(meshesOf(out.model), props);
    const bool needsVolume = !body.massGiven || body.inertiaKind == InertiaKind::Computed;
    if (!hasVolume && needsVolume) {
        error =
            placed(scene, body.shape.place, path,
                   "encloses no volume, so its mass or inertia cannot be computed (give mass and inertia)");
        return false;
    }
    out.mass = body.massGiven ? body.mass : static_cast<float>(body.density * props.volume);
    if (!(out.mass > 0.0f)) {
        error = placed(scene, body.shape.place, path, "its mass comes out as zero");
        return false;
    }
    switch (body.inertiaKind) {
        case InertiaKind::Computed:
            out.inertia = scaledMatrix(props.inertia, static_cast<double>(out.mass) / props.volume);
            break;
        case InertiaKind::Unit:
            out.inertia = diagonal(out.mass, out.mass, out.mass);
            break;
        case InertiaKind::Given:
            std::copy(body.inertia, body.inertia + 9, out.inertia.m);
            break;
    }
    out.centroid = hasVolume ? props.centroid : VECTOR();
    const VECTOR c = out.centroid;
    remapModel(
        out.model, [c](const VECTOR& p) { return p - c; }, [](const VECTOR& n) { return n; });

    // The shrink takes the skin off every face: a shape thinner than two skins has no inside
    // left, and the build would report it as some other fault.
    const float width = thinnestWidth(out.model);
    if (width > 0.0f && width < kContactDistance) {
        error = placed(scene, body.shape.place, path, thinText(width));
        return false;
    }
    // A model goes through the clean-up and shrink of every model; a generated solid is convex
    // by construction and is inset exactly, which that pipeline cannot do for every solid.
    const bool generated = body.shape.kind != ShapeKind::Model;
    if (generated) {
        std::string reason;
        if (!buildConvexInset(*out.model.meshes.front(), kCollisionSkin, out.shape, reason)) {
            error = placed(scene, body.shape.place, path, reason);
            return false;
        }
    } else {
        out.shape.buildFromMeshes(meshesOf(out.model), true);
    }
    const std::string fault = shapeFault(checkClosedConvex(out.shape), generated);
    if (!fault.empty()) {
        error = placed(scene, body.shape.place, path, fault);
        return false;
    }
    out.spawn.orientation = body.orientation;
    out.spawn.position = body.position + rotate(body.orientation, c);
    return true;
}

/// The terrain: its model in world coordinates under the body's pose, a static shape.
void prepareTerrain(const BodyDescription& body, PreparedBody& out) {
    const QUAT q = body.orientation;
    const VECTOR at = body.position;
    remapModel(
        out.model, [q, at](const VECTOR& p) { return at + rotate(q, p); },
        [q](const VECTOR& n) { return rotate(q, n); });
    out.shape.buildFromMeshes(meshesOf(out.model), false);
    out.mass = body.massGiven ? body.mass : kSceneTerrainMass;
    out.inertia = diagonal(out.mass, out.mass, out.mass);
    out.spawn = TRANSFORM();
}

/// Lowest world z of the body's model at its start pose.
float lowestPoint(const PreparedBody& body) {
    float lowest = kFarAway;
    for (const auto& mesh : body.model.meshes) {
        for (const VECTOR& p : mesh->points) {
            lowest = std::min(lowest, toWorld(body.spawn, p).z);
        }
    }
    return lowest;
}

/// A point of the file's body frame in the engine's: from the centroid for a moving body, in
/// the world for the terrain.
VECTOR engineFramePoint(const BodyDescription& body, const PreparedBody& prepared, const VECTOR& p) {
    if (isStaticShape(body.shape.kind)) {
        return body.position + rotate(body.orientation, p);
    }
    return p - prepared.centroid;
}

}  // namespace

bool prepareScene(const SceneDescription& description, PreparedScene& out, std::string& error) {
    out.description = description;
    out.bodies.clear();
    out.bodies.resize(description.bodies.size());
    out.hasStatic = false;
    out.lowestStaticZ = kFarAway;
    for (size_t i = 0; i < description.bodies.size(); ++i) {
        const int index = static_cast<int>(i);
        const BodyDescription& body = description.bodies[i];
        PreparedBody& prepared = out.bodies[i];
        const bool terrain = isStaticShape(body.shape.kind);
        std::string reason;
        if (!loadBodyModel(body.shape, prepared.model, out.registry, reason)) {
            const bool file = body.shape.kind == ShapeKind::Model || body.shape.kind == ShapeKind::Mesh;
            error = placed(description, body.shape.place, bodyPath(index) + (file ? ".shape.file" : ".shape"),
                           reason);
            return false;
        }
        // Generated meshes have no material of their own; a colour given replaces a model's.
        if (body.colorGiven || (body.shape.kind != ShapeKind::Model && body.shape.kind != ShapeKind::Mesh)) {
            Material* material = colorMaterial(out.registry, body, index, terrain);
            for (auto& mesh : prepared.model.meshes) {
                for (MeshTriangle& t : mesh->triangles) {
                    t.material = material;
                }
            }
        }
        if (terrain) {
            prepareTerrain(body, prepared);
        } else if (!prepareMovingBody(description, index, prepared, error)) {
            return false;
        }
        if (terrain || body.fixed) {
            out.hasStatic = true;
            out.lowestStaticZ = std::min(out.lowestStaticZ, lowestPoint(prepared));
        }
    }
    // Anchors and pivots follow their bodies' centroids into the engine's frames; the
    // terrain's frame is the world, as its pose went into its points.
    for (JointDescription& joint : out.description.joints) {
        const BodyDescription& a = description.bodies[static_cast<size_t>(joint.bodyA)];
        const BodyDescription& b = description.bodies[static_cast<size_t>(joint.bodyB)];
        joint.anchorA = engineFramePoint(a, out.bodies[static_cast<size_t>(joint.bodyA)], joint.anchorA);
        joint.anchorB = engineFramePoint(b, out.bodies[static_cast<size_t>(joint.bodyB)], joint.anchorB);
        joint.pivot = engineFramePoint(b, out.bodies[static_cast<size_t>(joint.bodyB)], joint.pivot);
        if (isStaticShape(a.shape.kind)) {
            joint.axisA = rotate(a.orientation, joint.axisA);
        }
        if (isStaticShape(b.shape.kind)) {
            joint.axisB = rotate(b.orientation, joint.axisB);
        }
    }
    return true;
}
