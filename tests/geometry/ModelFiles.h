// Small .3ds model files for the tests of the user's own models: closed convex solids (cube,
// tetrahedron, a sphere of 200 triangles) and faulty ones (an L-shaped prism, which bends
// inwards, a box without its lid, which is open, and a file without any mesh). Triangles are
// wound counter-clockwise seen from outside, as .3ds files have them.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/ImportFixtures.h"

namespace modelfiles {

using Point = std::array<float, 3>;
using Corner2 = std::array<float, 2>;

/// Each triangle turned, where needed, to be counter-clockwise seen from outside a convex
/// solid: its normal (b - a) x (c - a) pointing away from the centroid of all points.
inline fixtures::TestMesh convexMesh(const std::vector<Point>& points,
                                     std::vector<std::array<int, 3>> triangles) {
    Point centre = {0, 0, 0};
    for (const Point& p : points) {
        for (int k = 0; k < 3; ++k) {
            centre[k] += p[k] / static_cast<float>(points.size());
        }
    }
    fixtures::TestMesh mesh;
    mesh.points = points;
    for (auto& t : triangles) {
        const Point& a = points[t[0]];
        const Point& b = points[t[1]];
        const Point& c = points[t[2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        float outward = 0.0f;
        for (int k = 0; k < 3; ++k) {
            outward += n[k] * ((a[k] + b[k] + c[k]) / 3.0f - centre[k]);
        }
        if (outward < 0.0f) {
            std::swap(t[1], t[2]);
        }
        mesh.faces.push_back({t[0], t[1], t[2], ""});
    }
    return mesh;
}

/// A prism from z0 to z1 over a polygon given counter-clockwise seen from +z, its caps made
/// of the given triangles of polygon corners (counter-clockwise from +z); the lid (the cap at
/// z1) only when withLid.
inline fixtures::TestMesh prism(const std::vector<Corner2>& polygon,
                                const std::vector<std::array<int, 3>>& cap, float z0, float z1,
                                bool withLid = true) {
    fixtures::TestMesh mesh;
    const int n = static_cast<int>(polygon.size());
    for (const Corner2& c : polygon) {
        mesh.points.push_back({c[0], c[1], z0});
    }
    for (const Corner2& c : polygon) {
        mesh.points.push_back({c[0], c[1], z1});
    }
    for (const auto& t : cap) {
        mesh.faces.push_back({t[0], t[2], t[1], ""});  // the bottom, seen from below
        if (withLid) {
            mesh.faces.push_back({t[0] + n, t[1] + n, t[2] + n, ""});
        }
    }
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        mesh.faces.push_back({i, j, j + n, ""});
        mesh.faces.push_back({i, j + n, i + n, ""});
    }
    return mesh;
}

/// A cube of side 2 half about the origin (with its lid).
inline fixtures::TestMesh cube(float half = 1.0f, bool withLid = true) {
    return prism({{{-half, -half}}, {{half, -half}}, {{half, half}}, {{-half, half}}}, {{0, 1, 2}, {0, 2, 3}},
                 -half, half, withLid);
}

/// Two cubes of side 2 in one mesh, 3 m apart along x: each closed and convex, together two pieces.
inline fixtures::TestMesh twoCubes() {
    fixtures::TestMesh mesh = cube();
    const fixtures::TestMesh second = cube();
    const int offset = static_cast<int>(mesh.points.size());
    for (std::array<float, 3> p : second.points) {
        p[0] += 3.0f;
        mesh.points.push_back(p);
    }
    for (const fixtures::TestFace& f : second.faces) {
        mesh.faces.push_back({f.a + offset, f.b + offset, f.c + offset, f.material});
    }
    mesh.texels.insert(mesh.texels.end(), second.texels.begin(), second.texels.end());
    return mesh;
}

/// The mesh with every triangle turned round: wound clockwise seen from outside.
inline fixtures::TestMesh reversed(fixtures::TestMesh mesh) {
    for (fixtures::TestFace& f : mesh.faces) {
        std::swap(f.b, f.c);
    }
    return mesh;
}

/// A box of the given half extents about the origin.
inline fixtures::TestMesh box(float hx, float hy, float hz) {
    return prism({{{-hx, -hy}}, {{hx, -hy}}, {{hx, hy}}, {{-hx, hy}}}, {{0, 1, 2}, {0, 2, 3}}, -hz, hz);
}

/// The cube of side 2 without its top side: four edges lie in one face only.
inline fixtures::TestMesh openBox() {
    return cube(1.0f, false);
}

/// An L of two 1 x 2 arms, 1 thick: its inner corner edge bends inwards.
inline fixtures::TestMesh lShape() {
    // Fanned from the inner corner (index 3), the only corner that sees the whole L.
    return prism({{{0, 0}}, {{2, 0}}, {{2, 1}}, {{1, 1}}, {{1, 2}}, {{0, 2}}},
                 {{3, 4, 5}, {3, 5, 0}, {3, 0, 1}, {3, 1, 2}}, 0, 1);
}

inline fixtures::TestMesh tetrahedron() {
    return convexMesh({{{1, 1, 1}}, {{1, -1, -1}}, {{-1, 1, -1}}, {{-1, -1, 1}}},
                      {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}});
}

/// A UV sphere of radius 1.5: 10 sectors and 11 bands, so 2 x 10 pole triangles and
/// 9 x 10 planar quads of two triangles: 200 triangles over 102 points.
inline fixtures::TestMesh sphere200() {
    constexpr int kSectors = 10;
    constexpr int kBands = 11;
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kRadius = 1.5;
    std::vector<Point> points = {{0, 0, static_cast<float>(-kRadius)}};
    for (int r = 1; r < kBands; ++r) {
        double lat = -kPi / 2 + kPi * r / kBands;
        for (int s = 0; s < kSectors; ++s) {
            double lon = 2.0 * kPi * s / kSectors;
            points.push_back({static_cast<float>(kRadius * std::cos(lat) * std::cos(lon)),
                              static_cast<float>(kRadius * std::cos(lat) * std::sin(lon)),
                              static_cast<float>(kRadius * std::sin(lat))});
        }
    }
    points.push_back({0, 0, static_cast<float>(kRadius)});
    const int top = static_cast<int>(points.size()) - 1;
    auto at = [](int ring, int s) { return 1 + (ring - 1) * kSectors + s % kSectors; };
    std::vector<std::array<int, 3>> triangles;
    for (int s = 0; s < kSectors; ++s) {
        triangles.push_back({0, at(1, s), at(1, s + 1)});
        triangles.push_back({top, at(kBands - 1, s), at(kBands - 1, s + 1)});
    }
    for (int r = 1; r + 1 < kBands; ++r) {
        for (int s = 0; s < kSectors; ++s) {
            triangles.push_back({at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            triangles.push_back({at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
    }
    return convexMesh(points, triangles);
}

/// Writes one mesh as a model file; false when lib3ds cannot write it.
inline bool write(const std::string& path, const fixtures::TestMesh& mesh) {
    return fixtures::writeModel(path, {}, {mesh});
}

/// A model file with a material and no mesh.
inline bool writeWithoutMesh(const std::string& path) {
    return fixtures::writeModel(path, {{"Paint", "", {0, 1, 0}}}, {});
}

}  // namespace modelfiles
