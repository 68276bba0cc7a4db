// Convex solids built in code as triangle meshes for the polyhedron tests, each triangle
// wound clockwise seen from outside (the face-normal rule then gives the outward normal),
// and a helper that captures what a call prints.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/Model.h"
#include "geometry/Polyhedron.h"

namespace solids {

inline constexpr double kPi = 3.14159265358979323846;

/// A mesh of the given points and corner triples. Each triangle is turned, where needed, so
/// that the normal rule (B - C) x (A - C) points away from the centroid of all points
/// (inside every convex solid built here).
inline Mesh mesh(const std::vector<VECTOR>& points, const std::vector<std::array<int, 3>>& triangles) {
    Mesh m;
    m.points = points;
    VECTOR centre;
    for (const VECTOR& p : points) {
        centre += p;
    }
    centre *= 1.0f / static_cast<float>(points.size());
    for (const auto& t : triangles) {
        MeshTriangle tri;
        tri.a = t[0];
        tri.b = t[1];
        tri.c = t[2];
        const VECTOR& a = points[t[0]];
        const VECTOR& b = points[t[1]];
        const VECTOR& c = points[t[2]];
        VECTOR n = cross(b - c, a - c);
        VECTOR mid = (a + b + c) * (1.0f / 3.0f);
        if (dot(n, mid - centre) < 0.0f) {
            std::swap(tri.b, tri.c);
        }
        m.triangles.push_back(tri);
    }
    return m;
}

/// Both triangles (q0, q1, q2) and (q0, q2, q3) of each quad.
inline std::vector<std::array<int, 3>> splitQuads(const std::vector<std::array<int, 4>>& quads) {
    std::vector<std::array<int, 3>> triangles;
    for (const auto& q : quads) {
        triangles.push_back({q[0], q[1], q[2]});
        triangles.push_back({q[0], q[2], q[3]});
    }
    return triangles;
}

/// Axis-aligned cube of half-size h about the origin: 12 triangles, two per side.
inline Mesh cube(float h) {
    std::vector<VECTOR> points;
    for (int i = 0; i < 8; ++i) {
        points.emplace_back((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    }
    return mesh(
        points,
        splitQuads({{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}}));
}

/// Cylinder along z: the side as quads, each cap a fan from its first rim point.
inline Mesh cylinder(int segments, float radius, float halfHeight) {
    std::vector<VECTOR> points;
    for (int i = 0; i < segments; ++i) {
        double a = 2.0 * kPi * i / segments;
        float x = static_cast<float>(radius * std::cos(a));
        float y = static_cast<float>(radius * std::sin(a));
        points.emplace_back(x, y, -halfHeight);
        points.emplace_back(x, y, halfHeight);
    }
    std::vector<std::array<int, 4>> quads;
    for (int i = 0; i < segments; ++i) {
        int j = (i + 1) % segments;
        quads.push_back({2 * i, 2 * j, 2 * j + 1, 2 * i + 1});
    }
    std::vector<std::array<int, 3>> triangles = splitQuads(quads);
    for (int i = 1; i + 1 < segments; ++i) {
        triangles.push_back({0, 2 * i, 2 * (i + 1)});
        triangles.push_back({1, 2 * i + 1, 2 * (i + 1) + 1});
    }
    return mesh(points, triangles);
}

/// UV sphere: `segments` around z, `rings` bands from pole to pole; triangle fans at the
/// poles, two triangles per planar quad elsewhere.
inline Mesh uvSphere(int segments, int rings, float radius) {
    std::vector<VECTOR> points;
    points.emplace_back(0.0f, 0.0f, -radius);
    for (int r = 1; r < rings; ++r) {
        double lat = -kPi / 2 + kPi * r / rings;
        for (int s = 0; s < segments; ++s) {
            double lon = 2.0 * kPi * s / segments;
            points.emplace_back(static_cast<float>(radius * std::cos(lat) * std::cos(lon)),
                                static_cast<float>(radius * std::cos(lat) * std::sin(lon)),
                                static_cast<float>(radius * std::sin(lat)));
        }
    }
    points.emplace_back(0.0f, 0.0f, radius);
    const int top = static_cast<int>(points.size()) - 1;
    auto at = [segments](int ring, int s) { return 1 + (ring - 1) * segments + (s % segments); };
    std::vector<std::array<int, 3>> triangles;
    for (int s = 0; s < segments; ++s) {
        triangles.push_back({0, at(1, s), at(1, s + 1)});
        triangles.push_back({top, at(rings - 1, s), at(rings - 1, s + 1)});
    }
    std::vector<std::array<int, 4>> quads;
    for (int r = 1; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            quads.push_back({at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
        }
    }
    for (const auto& t : splitQuads(quads)) {
        triangles.push_back(t);
    }
    return mesh(points, triangles);
}

/// A wedge (triangular prism) lying along y: a ridge at z = 0.6 over a 2 x 2 base at
/// z = -0.4, so the origin is inside.
inline Mesh wedge() {
    std::vector<VECTOR> points = {{-1, -1, -0.4f}, {1, -1, -0.4f}, {0, -1, 0.6f},
                                  {-1, 1, -0.4f},  {1, 1, -0.4f},  {0, 1, 0.6f}};
    std::vector<std::array<int, 3>> triangles = {{0, 1, 2}, {3, 4, 5}};
    for (const auto& t : splitQuads({{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}})) {
        triangles.push_back(t);
    }
    return mesh(points, triangles);
}

/// The welded triangle soup of one mesh, as buildFromMeshes makes it before any clean-up.
inline void addTriangles(Polyhedron& p, const Mesh& m) {
    for (const MeshTriangle& t : m.triangles) {
        p.addPolygon({m.points[t.a], m.points[t.b], m.points[t.c]});
    }
}

/// Everything `fn` prints to standard output.
template <typename Fn>
std::string printed(Fn&& fn) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace solids
