// make_assets <outdir>: writes every model (.3ds, through lib3ds) and texture (.png, through
// libpng) that the scenes load from assets/. The output is the same byte for byte on every
// run, so the committed assets can be checked against a fresh run.
//
// Shapes are authored here in world coordinates (z up, metres, origin at the body's centre of
// rotation). The scenes load every model through a matrix that exchanges x and y, so a
// point (x, y, z) is written to the file as (y, x, z); that exchange is a reflection, so each
// triangle, counter-clockwise seen from outside in world terms, is written with two corners
// swapped to stay counter-clockwise seen from outside in the file, as .3ds expects.
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

Point operator-(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct MaterialDescription {
    std::string name;     // material name inside the file
    float diffuse[3];     // RGB
    float ambient[3];     // RGB
    float specular[3];    // RGB
    float shininess;      // 0..1
    std::string texture;  // file name of the first texture map, or empty
};

/// Smoothing masks: 0 draws a face flat, a non-zero mask averages normals over the faces
/// that share a point.
constexpr std::uint32_t kFlat = 0;
constexpr std::uint32_t kSmooth = 1;

struct Triangle {
    int a, b, c;              // point indices, counter-clockwise seen from outside (world)
    int material;             // index into the model's materials
    std::uint32_t smoothing;  // kFlat or kSmooth
};

struct MeshDescription {
    std::string name;
    std::vector<Point> points;  // world coordinates
    std::vector<double> u, v;   // texture coordinates per point
    bool textured = false;      // write texture coordinates
    std::vector<Triangle> triangles;

    int add(const Point& p, double pu = 0.0, double pv = 0.0) {
        points.push_back(p);
        u.push_back(pu);
        v.push_back(pv);
        return static_cast<int>(points.size()) - 1;
    }
    /// A convex planar polygon given counter-clockwise seen from outside, as a fan.
    void polygon(const std::vector<int>& corners, int material, std::uint32_t smoothing) {
        for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
            triangles.push_back({corners[0], corners[k], corners[k + 1], material, smoothing});
        }
    }
    /// A convex planar polygon of a solid that holds the origin: its corners, given in
    /// either cyclic order, are turned to face away from the origin.
    void outwardPolygon(std::vector<int> corners, int material, std::uint32_t smoothing) {
        const Point& a = points[static_cast<std::size_t>(corners[0])];
        Point n = cross(points[static_cast<std::size_t>(corners[1])] - a,
                        points[static_cast<std::size_t>(corners[2])] - a);
        if (dot(n, a) < 0.0) {
            std::reverse(corners.begin(), corners.end());
        }
        polygon(corners, material, smoothing);
    }
};

struct ModelDescription {
    std::vector<MaterialDescription> materials;
    std::vector<MeshDescription> meshes;
};

// ---- Shapes ------------------------------------------------------------------------------

/// An axis-aligned box with four points per side (so each side carries its own texture
/// square, repeated once per `tile` metres).
void addBox(MeshDescription& mesh, const Point& lo, const Point& hi, int material, double tile) {
    mesh.textured = true;
    struct Side {
        int axis;    // 0 x, 1 y, 2 z
        bool upper;  // the side at hi
    };
    const Side sides[] = {{0, false}, {0, true}, {1, false}, {1, true}, {2, false}, {2, true}};
    for (const Side& s : sides) {
        int uAxis = (s.axis + 1) % 3;
        int vAxis = (s.axis + 2) % 3;
        std::vector<int> corners;
        const int square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& q : square) {
            double c[3];
            const double l[3] = {lo.x, lo.y, lo.z};
            const double h[3] = {hi.x, hi.y, hi.z};
            c[s.axis] = s.upper ? h[s.axis] : l[s.axis];
            c[uAxis] = q[0] != 0 ? h[uAxis] : l[uAxis];
            c[vAxis] = q[1] != 0 ? h[vAxis] : l[vAxis];
            corners.push_back(mesh.add({c[0], c[1], c[2]}, c[uAxis] / tile, c[vAxis] / tile));
        }
        mesh.outwardPolygon(corners, material, kFlat);
    }
}

struct ProfilePoint {
    double r;  // distance from the axis; 0 for a point on the axis
    double z;  // height along the axis
};

/// A solid of revolution about the z axis: a profile from bottom to top turned through
/// `segments` equal steps, with flat caps where the profile ends off the axis. Side bands
/// share their rings when `shareRings` (one smooth surface, as a sphere), else each band
/// has its own points so that shading breaks at the profile's corners.
void addLathe(MeshDescription& mesh, const std::vector<ProfilePoint>& profile, int segments, int material,
              bool shareRings) {
    auto ringPoint = [&](const ProfilePoint& p, int j) {
        double angle = 2.0 * kPi * static_cast<double>(j % segments) / static_cast<double>(segments);
        return Point{p.r * std::cos(angle), p.r * std::sin(angle), p.z};
    };
    auto makeRing = [&](const ProfilePoint& p) {
        std::vector<int> ring;
        if (p.r == 0.0) {
            ring.assign(static_cast<std::size_t>(segments), mesh.add({0.0, 0.0, p.z}));
        } else {
            for (int j = 0; j < segments; ++j) {
                ring.push_back(mesh.add(ringPoint(p, j)));
            }
        }
        return ring;
    };
    auto at = [&](const std::vector<int>& ring, int j) {
        return ring[static_cast<std::size_t>(j % segments)];
    };

    std::vector<int> shared;
    if (shareRings) {
        shared = makeRing(profile[0]);
    }
    for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
        std::vector<int> lower = shareRings ? shared : makeRing(profile[k]);
        std::vector<int> upper = makeRing(profile[k + 1]);
        for (int j = 0; j < segments; ++j) {
            // Increasing angle runs to the right seen from outside: lower-left, lower-right,
            // upper-right, upper-left is counter-clockwise.
            if (profile[k].r == 0.0) {
                mesh.triangles.push_back({at(lower, j), at(upper, j + 1), at(upper, j), material, kSmooth});
            } else if (profile[k + 1].r == 0.0) {
                mesh.triangles.push_back({at(lower, j), at(lower, j + 1), at(upper, j), material, kSmooth});
            } else {
                mesh.polygon({at(lower, j), at(lower, j + 1), at(upper, j + 1), at(upper, j)}, material,
                             kSmooth);
            }
        }
        shared = upper;
    }
    // Caps: seen from below the angle runs clockwise, so the bottom cap takes the ring
    // backwards.
    if (profile.front().r > 0.0) {
        std::vector<int> cap = makeRing(profile.front());
        std::reverse(cap.begin(), cap.end());
        mesh.polygon(cap, material, kFlat);
    }
    if (profile.back().r > 0.0) {
        mesh.polygon(makeRing(profile.back()), material, kFlat);
    }
}

/// Turns every point about the x axis by -90 degrees, (x, y, z) -> (x, z, -y): a proper
/// rotation, so windings are kept, that lays the z axis along y.
void layAxisAlongY(MeshDescription& mesh) {
    for (Point& p : mesh.points) {
        p = {p.x, p.z, -p.y};
    }
}

MaterialDescription colour(const char* name, float r, float g, float b) {
    return {name, {r, g, b}, {r * 0.5f, g * 0.5f, b * 0.5f}, {0.2f, 0.2f, 0.2f}, 0.3f, ""};
}

MaterialDescription wood() {
    return {"Wood", {0.9f, 0.8f, 0.7f}, {0.45f, 0.4f, 0.35f}, {0.1f, 0.1f, 0.1f}, 0.1f, "wood.png"};
}

ModelDescription box(const Point& half, double tile) {
    ModelDescription m;
    m.materials.push_back(wood());
    m.meshes.push_back({});
    m.meshes[0].name = "box";
    addBox(m.meshes[0], {-half.x, -half.y, -half.z}, half, 0, tile);
    return m;
}

ModelDescription lathe(const char* meshName, MaterialDescription material,
                       const std::vector<ProfilePoint>& profile, int segments, bool shareRings,
                       bool axisAlongY) {
    ModelDescription m;
    m.materials.push_back(material);
    m.meshes.push_back({});
    m.meshes[0].name = meshName;
    addLathe(m.meshes[0], profile, segments, 0, shareRings);
    if (axisAlongY) {
        layAxisAlongY(m.meshes[0]);
    }
    return m;
}

ModelDescription sphere() {
    // Radius 1, 16 segments around and 8 bands from pole to pole.
    constexpr int kBands = 8;
    std::vector<ProfilePoint> profile;
    for (int k = 0; k <= kBands; ++k) {
        double polar = kPi * static_cast<double>(k) / kBands;
        profile.push_back({k == 0 || k == kBands ? 0.0 : std::sin(polar), -std::cos(polar)});
    }
    return lathe("sphere", colour("Marble", 0.85f, 0.85f, 0.95f), profile, 16, true, false);
}

ModelDescription wedge() {
    // A prism along y with a triangular section: base 1.6 wide at z = -0.3 (the ground
    // under the seesaw lies at -0.3), ridge at z = 0.5 where the plank rests.
    ModelDescription m;
    m.materials.push_back(wood());
    m.meshes.push_back({});
    MeshDescription& mesh = m.meshes[0];
    mesh.name = "wedge";
    const double halfLength = 1.0;
    int p[2][3];
    for (int s = 0; s < 2; ++s) {
        double y = s == 0 ? -halfLength : halfLength;
        p[s][0] = mesh.add({-0.8, y, -0.3});
        p[s][1] = mesh.add({0.8, y, -0.3});
        p[s][2] = mesh.add({0.0, y, 0.5});
    }
    mesh.outwardPolygon({p[0][0], p[0][1], p[0][2]}, 0, kFlat);
    mesh.outwardPolygon({p[1][0], p[1][1], p[1][2]}, 0, kFlat);
    for (int k = 0; k < 3; ++k) {
        int n = (k + 1) % 3;
        mesh.outwardPolygon({p[0][k], p[0][n], p[1][n], p[1][k]}, 0, kFlat);
    }
    return m;
}

/// The car's body about its centre of rotation (m): half its length, half its width, its
/// bottom, its roof and how far the roof's front edge stands back from the nose. The wheels
/// stand 1.4 off the centre along x and 1.1 across, their hubs 0.2 below it, 0.7 in radius.
/// The body is longer than the wheelbase, so that what lies in the lane meets its nose before
/// the wheels, which would climb it; taller than a box of the stack, so that it pushes a box
/// square rather than kicking its foot from under it; upright in front, so that it pushes
/// rather than lifts; and low, so that nothing slides under it. It keeps 0.2 m from the
/// wheels' inner faces, more than the two skins of the shrunk shapes.
constexpr double kCarHalfLength = 2.3;
constexpr double kCarHalfWidth = 0.6;
constexpr double kCarBottom = -0.45;
constexpr double kCarRoof = 1.6;
constexpr double kCarNose = 0.2;
/// Height of the body's waist, where the cabin's glass begins, and how far the roof's back
/// edge stands in from the tail (m).
constexpr double kCarWaist = 0.05;
constexpr double kCarTail = 0.7;
/// Inset of the roof from the sides (m).
constexpr double kCarRoofInset = 0.05;

ModelDescription car() {
    // A van: a box body with a cabin of glass whose roof is inset at the sides and the tail.
    ModelDescription m;
    m.materials.push_back(colour("Paint", 0.8f, 0.1f, 0.1f));
    m.materials.push_back(colour("Glass", 0.5f, 0.7f, 0.9f));
    m.meshes.push_back({});
    MeshDescription& mesh = m.meshes[0];
    mesh.name = "car";
    const double bodyX = kCarHalfLength, bodyY = kCarHalfWidth, bottom = kCarBottom, waist = kCarWaist;
    const double roofFront = kCarHalfLength - kCarNose, roofBack = -kCarHalfLength + kCarTail;
    const double roofY = kCarHalfWidth - kCarRoofInset, roof = kCarRoof;
    // b: bottom corners, w: waist corners, t: roof corners; index 0..3 around (-x-y, +x-y,
    // +x+y, -x+y).
    int b[4], w[4], t[4];
    const double sx[4] = {-1, 1, 1, -1};
    const double sy[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        b[i] = mesh.add({sx[i] * bodyX, sy[i] * bodyY, bottom});
        w[i] = mesh.add({sx[i] * bodyX, sy[i] * bodyY, waist});
        t[i] = mesh.add({sx[i] > 0 ? roofFront : roofBack, sy[i] * roofY, roof});
    }
    mesh.outwardPolygon({b[0], b[1], b[2], b[3]}, 0, kFlat);
    mesh.outwardPolygon({t[0], t[1], t[2], t[3]}, 0, kFlat);
    for (int i = 0; i < 4; ++i) {
        int n = (i + 1) % 4;
        mesh.outwardPolygon({b[i], b[n], w[n], w[i]}, 0, kFlat);
        mesh.outwardPolygon({w[i], w[n], t[n], t[i]}, 1, kFlat);
    }
    return m;
}

ModelDescription test1() {
    // A gem: a six-sided point below, a girdle of radius 1.2 and a flat crown above.
    return lathe("test1", colour("Jade", 0.3f, 0.8f, 0.5f), {{0.0, -1.1}, {1.2, 0.0}, {0.6, 0.7}}, 6, false,
                 false);
}

// ---- Terrain -----------------------------------------------------------------------------

/// Extent of the terrain (m). Grid lines run every kFineStep over the middle, where the scene
/// stands, and every kCoarseStep over the banks around it.
constexpr double kTerrainX0 = -48.0;
constexpr double kTerrainX1 = 44.0;
constexpr double kTerrainY0 = -30.0;
constexpr double kTerrainY1 = 44.0;
constexpr double kFineX0 = -30.0;
constexpr double kFineX1 = 26.0;
constexpr double kFineY0 = -14.0;
constexpr double kFineY1 = 28.0;
constexpr double kFineStep = 1.0;
constexpr double kCoarseStep = 2.0;
/// The bank round the edge: a quadratic rise over the last kBankWidth metres to kBankHeight
/// at the edge, so that whatever rolls or is thrown outwards comes back.
constexpr double kBankWidth = 16.0;
constexpr double kBankHeight = 10.0;
/// Metres per repeat of the checker texture.
constexpr double kCheckerTile = 4.0;

/// The car's lane along y = kLaneY: a flat floor kLaneHalfWidth to either side of its middle
/// between two low ridges kRidgeHeight high with 45-degree flanks. A wheel drifting out of
/// the lane meets a flank and is turned back, so the car keeps heading along the lane after
/// what it meets has turned it a little. The ridges run from kRidgeX0 to kRidgeX1 with ramps
/// kRidgeRamp long at both ends; past kRidgeX1 the ground is open for the box stack and what
/// falls off it, and low ridges let a fallen box slide out of the lane.
constexpr double kLaneY = 15.0;
constexpr double kLaneHalfWidth = 2.5;
constexpr double kRidgeHeight = 0.6;
constexpr double kRidgeX0 = -28.0;
constexpr double kRidgeX1 = -7.0;
constexpr double kRidgeRamp = 2.0;
/// The ravine under the rope bridge of dominoes (x = 7, y = 6.5 to 20): kRavineDepth deep
/// between kRavineX0 and kRavineX1 and between kRavineY0 and kRavineY1, its walls kRavineWall
/// wide.
constexpr double kRavineX0 = 5.0;
constexpr double kRavineX1 = 10.0;
constexpr double kRavineY0 = 4.0;
constexpr double kRavineY1 = 23.0;
constexpr double kRavineWall = 1.0;
constexpr double kRavineDepth = 5.0;

struct Rect {
    double x0, x1, y0, y1;
};

/// 1 inside [a + ramp, b - ramp], falling linearly to 0 at a and b.
double plateau(double s, double a, double b, double ramp) {
    return std::clamp(std::min(s - a, b - s) / ramp, 0.0, 1.0);
}

double distanceToRect(double x, double y, const Rect& r) {
    double dx = std::max({r.x0 - x, 0.0, x - r.x1});
    double dy = std::max({r.y0 - y, 0.0, y - r.y1});
    return std::sqrt(dx * dx + dy * dy);
}

double terrainHeight(double x, double y) {
    double ravine = -kRavineDepth * plateau(x, kRavineX0, kRavineX1, kRavineWall) *
                    plateau(y, kRavineY0, kRavineY1, kRavineWall);
    // Shallow flat dip under the seesaw: the wedge's base lies at -0.3.
    double dip = -0.3 * plateau(x, 10.0, 21.0, 1.0) * plateau(y, 1.0, 7.5, 1.0);
    // Gentle relief, faded out within 3 m of the flat places: the car's lane and the box
    // stack, the spinning top, the ravine and the seesaw.
    const Rect flat[] = {
        {-30.0, 1.0, 10.0, 20.0}, {-3.0, 3.0, 4.0, 10.0}, {3.0, 11.0, 3.0, 24.0}, {10.0, 22.0, 0.0, 8.5}};
    double nearest = 1e9;
    for (const Rect& r : flat) {
        nearest = std::min(nearest, distanceToRect(x, y, r));
    }
    double fade = std::clamp(nearest / 3.0, 0.0, 1.0);
    double relief = 0.6 * std::sin(0.35 * x + 0.4) * std::sin(0.3 * y + 1.1) * fade;
    double ridges =
        kRidgeHeight *
        plateau(std::fabs(y - kLaneY), kLaneHalfWidth, kLaneHalfWidth + 2.0 * kRidgeHeight, kRidgeHeight) *
        plateau(x, kRidgeX0, kRidgeX1, kRidgeRamp);
    double toEdge = std::min({x - kTerrainX0, kTerrainX1 - x, y - kTerrainY0, kTerrainY1 - y});
    double rise = std::clamp(1.0 - toEdge / kBankWidth, 0.0, 1.0);
    return ravine + dip + relief + ridges + kBankHeight * rise * rise;
}

/// Grid lines from `from` to `to`: every kCoarseStep outside [fine0, fine1], every kFineStep
/// inside.
std::vector<double> gridLines(double from, double to, double fine0, double fine1) {
    std::vector<double> lines;
    for (double v = from; v < fine0; v += kCoarseStep) {
        lines.push_back(v);
    }
    for (double v = fine0; v < fine1; v += kFineStep) {
        lines.push_back(v);
    }
    for (double v = fine1; v <= to; v += kCoarseStep) {
        lines.push_back(v);
    }
    return lines;
}

ModelDescription terrain() {
    ModelDescription m;
    m.materials.push_back(
        {"Grass", {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, "checker.png"});
    m.meshes.push_back({});
    MeshDescription& mesh = m.meshes[0];
    mesh.name = "terrain";
    mesh.textured = true;
    const std::vector<double> xs = gridLines(kTerrainX0, kTerrainX1, kFineX0, kFineX1);
    const std::vector<double> ys = gridLines(kTerrainY0, kTerrainY1, kFineY0, kFineY1);
    const int columns = static_cast<int>(xs.size());
    for (double y : ys) {
        for (double x : xs) {
            mesh.add({x, y, terrainHeight(x, y)}, x / kCheckerTile, y / kCheckerTile);
        }
    }
    for (int j = 0; j + 1 < static_cast<int>(ys.size()); ++j) {
        for (int i = 0; i + 1 < columns; ++i) {
            int v00 = j * columns + i;
            int v10 = v00 + 1;
            int v01 = v00 + columns;
            int v11 = v01 + 1;
            // Counter-clockwise seen from above.
            mesh.triangles.push_back({v00, v10, v11, 0, kSmooth});
            mesh.triangles.push_back({v00, v11, v01, 0, kSmooth});
        }
    }
    return m;
}

// ---- Writers -----------------------------------------------------------------------------

void setColour(Lib3dsRgba to, const float from[3]) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 1.0f;
}

bool save3ds(const ModelDescription& spec, const std::string& path) {
    Lib3dsFile* file = lib3ds_file_new();
    file->mesh_version = 3;
    for (const MaterialDescription& ms : spec.materials) {
        Lib3dsMaterial* mat = lib3ds_material_new();
        std::snprintf(mat->name, sizeof mat->name, "%s", ms.name.c_str());
        setColour(mat->ambient, ms.ambient);
        setColour(mat->diffuse, ms.diffuse);
        setColour(mat->specular, ms.specular);
        mat->shininess = ms.shininess;
        std::snprintf(mat->texture1_map.name, sizeof mat->texture1_map.name, "%s", ms.texture.c_str());
        lib3ds_file_insert_material(file, mat);
    }
    for (const MeshDescription& ms : spec.meshes) {
        Lib3dsMesh* mesh = lib3ds_mesh_new(ms.name.c_str());
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                mesh->matrix[c][r] = r == c ? 1.0f : 0.0f;
            }
        }
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(ms.points.size()));
        for (std::size_t i = 0; i < ms.points.size(); ++i) {
            // The x/y exchange of the import (see the top of this file).
            mesh->pointL[i].pos[0] = static_cast<float>(ms.points[i].y);
            mesh->pointL[i].pos[1] = static_cast<float>(ms.points[i].x);
            mesh->pointL[i].pos[2] = static_cast<float>(ms.points[i].z);
        }
        if (ms.textured) {
            lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(ms.points.size()));
            for (std::size_t i = 0; i < ms.points.size(); ++i) {
                mesh->texelL[i][0] = static_cast<float>(ms.u[i]);
                mesh->texelL[i][1] = static_cast<float>(ms.v[i]);
            }
        }
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(ms.triangles.size()));
        for (std::size_t i = 0; i < ms.triangles.size(); ++i) {
            const Triangle& t = ms.triangles[i];
            Lib3dsFace& f = mesh->faceL[i];
            f.points[0] = static_cast<Lib3dsWord>(t.a);
            f.points[1] = static_cast<Lib3dsWord>(t.c);
            f.points[2] = static_cast<Lib3dsWord>(t.b);
            f.flags = LIB3DS_FACE_FLAG_VIS_AC | LIB3DS_FACE_FLAG_VIS_BC | LIB3DS_FACE_FLAG_VIS_AB;
            f.smoothing = t.smoothing;
            std::snprintf(f.material, sizeof f.material, "%s",
                          spec.materials[static_cast<std::size_t>(t.material)].name.c_str());
        }
        lib3ds_file_insert_mesh(file, mesh);
    }
    bool ok = lib3ds_file_save(file, path.c_str()) != 0;
    lib3ds_file_free(file);
    return ok;
}

bool savePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i) {
        rows[static_cast<std::size_t>(i)] =
            const_cast<png_bytep>(rgb.data()) + static_cast<std::size_t>(i) * width * 3;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

unsigned char channel(double value) {
    return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
}

/// Two greens in squares of 32 pixels: one texture repeat holds 2 x 2 squares.
bool writeChecker(const std::string& path) {
    constexpr int kSide = 64;
    constexpr int kSquare = 32;
    std::vector<unsigned char> rgb;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            bool light = ((x / kSquare) + (y / kSquare)) % 2 == 0;
            rgb.push_back(light ? 120 : 86);
            rgb.push_back(light ? 176 : 140);
            rgb.push_back(light ? 96 : 70);
        }
    }
    return savePng(path, kSide, kSide, rgb);
}

/// Wood grain: bands along x, bent by two waves, dark at the end of each growth ring.
bool writeWood(const std::string& path) {
    constexpr int kSide = 128;
    std::vector<unsigned char> rgb;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Whole numbers of rings and waves across the image, so that it tiles.
            double sx = 2.0 * kPi * x / kSide;
            double sy = 2.0 * kPi * y / kSide;
            double t = 12.0 * y / kSide + 1.5 * std::sin(sx) + 0.4 * std::sin(3.0 * sx + 2.0 * sy);
            double ring = t - std::floor(t);
            double dark = ring * ring * ring;
            rgb.push_back(channel(210.0 - 90.0 * dark));
            rgb.push_back(channel(160.0 - 80.0 * dark));
            rgb.push_back(channel(105.0 - 60.0 * dark));
        }
    }
    return savePng(path, kSide, kSide, rgb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_assets <outdir>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    struct Entry {
        const char* file;
        ModelDescription model;
    };
    const Entry models[] = {
        {"terrain.3ds", terrain()},
        {"box.3ds", box({1.0, 1.0, 1.0}, 2.0)},
        {"domino.3ds", box({0.75, 0.75, 0.25}, 1.5)},
        // A plank 1 m thick: its inner shape, 0.7 m after the skins, stays thick enough that the
        // heavy cone, landing at some 18 m/s, is caught by a contact rather than sinking in
        // (a thin plank stuck in the cone and the light cone was never thrown).
        {"plank.3ds", box({4.5, 1.0, 0.5}, 2.0)},
        {"wedge.3ds", wedge()},
        {"car.3ds", car()},
        {"wheel.3ds",
         lathe("wheel", colour("Rubber", 0.15f, 0.15f, 0.15f), {{0.7, -0.3}, {0.7, 0.3}}, 16, false, true)},
        {"sphere.3ds", sphere()},
        {"cone3.3ds",
         lathe("cone", colour("Cone", 0.95f, 0.55f, 0.1f), {{0.8, -0.4}, {0.0, 1.2}}, 12, false, false)},
        {"segment.3ds",
         lathe("segment", colour("Steel", 0.6f, 0.6f, 0.65f), {{0.4, -1.5}, {0.4, 1.5}}, 8, false, false)},
        {"cylinder.3ds",
         lathe("cylinder", colour("Drum", 0.2f, 0.4f, 0.9f), {{0.7, -0.9}, {0.7, 0.9}}, 12, false, false)},
        {"top.3ds", lathe("top", colour("Top", 0.9f, 0.8f, 0.1f),
                          {{0.0, -1.0}, {1.0, 0.0}, {1.0, 0.2}, {0.35, 0.6}}, 12, false, false)},
        {"test1.3ds", test1()},
    };
    bool ok = true;
    for (const Entry& e : models) {
        if (!save3ds(e.model, dir + e.file)) {
            std::fprintf(stderr, "make_assets: cannot write %s%s\n", dir.c_str(), e.file);
            ok = false;
        }
    }
    if (!writeChecker(dir + "checker.png") || !writeWood(dir + "wood.png")) {
        std::fprintf(stderr, "make_assets: cannot write the textures in %s\n", dir.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
