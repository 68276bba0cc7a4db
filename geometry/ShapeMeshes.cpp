#include "geometry/ShapeMeshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Settings.h"
#include "geometry/Model.h"

namespace {

/// Writes points and triangles into a mesh. Corners are handed over counter-clockwise seen
/// from outside, the usual right-hand order whose (b - a) x (c - a) points out, and stored
/// as (a, c, b): clockwise, which the shape build's face rule (B - C) x (A - C) turns into the
/// outward normal (see the file comment of ShapeMeshes.h).
class MeshWriter {
  public:
    explicit MeshWriter(Mesh& target) : mesh(target) { mesh = Mesh(); }

    int point(double x, double y, double z) {
        mesh.points.emplace_back(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        return static_cast<int>(mesh.points.size()) - 1;
    }

    /// A triangle with the given normal at each corner (na at a, ...).
    void triangle(int a, int b, int c, const VECTOR& na, const VECTOR& nb, const VECTOR& nc) {
        mesh.triangles.push_back({a, c, b, nullptr});
        mesh.normals.push_back(na);
        mesh.normals.push_back(nc);
        mesh.normals.push_back(nb);
    }

    /// A flat triangle: its own normal at all three corners.
    void flatTriangle(int a, int b, int c) {
        const VECTOR n = faceNormal(mesh.points[a], mesh.points[b], mesh.points[c]);
        triangle(a, b, c, n, n, n);
    }

    /// A flat triangle whose normal is known exactly.
    void flatTriangle(int a, int b, int c, const VECTOR& n) { triangle(a, b, c, n, n, n); }

    /// The planar quad a, b, c, d as the triangles (a, b, c) and (a, c, d).
    void quad(int a, int b, int c, int d, const VECTOR& n) {
        flatTriangle(a, b, c, n);
        flatTriangle(a, c, d, n);
    }

    /// The mesh's box from its points; called once the points are complete.
    void finish() {
        mesh.boxMin = VECTOR(kEmptyBoxCorner, kEmptyBoxCorner, kEmptyBoxCorner);
        mesh.boxMax = VECTOR(-kEmptyBoxCorner, -kEmptyBoxCorner, -kEmptyBoxCorner);
        for (const VECTOR& p : mesh.points) {
            mesh.boxMin = VECTOR(std::min(mesh.boxMin.x, p.x), std::min(mesh.boxMin.y, p.y),
                                 std::min(mesh.boxMin.z, p.z));
            mesh.boxMax = VECTOR(std::max(mesh.boxMax.x, p.x), std::max(mesh.boxMax.y, p.y),
                                 std::max(mesh.boxMax.z, p.z));
        }
    }

    /// Unit normal of the counter-clockwise corners a, b, c, taken in double.
    static VECTOR faceNormal(const VECTOR& a, const VECTOR& b, const VECTOR& c) {
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len == 0.0) {
            return VECTOR();
        }
        return VECTOR(static_cast<float>(nx / len), static_cast<float>(ny / len),
                      static_cast<float>(nz / len));
    }

  private:
    Mesh& mesh;
};

/// Angle of facet corner s of n around z (radians).
double facetAngle(int s, int n) {
    return 2.0 * std::numbers::pi * s / n;
}

/// The ring of n points at height z and the given radius, corner s at facetAngle(s, n);
/// returns the index of its first point.
int ring(MeshWriter& w, double radius, double z, int n) {
    int first = -1;
    for (int s = 0; s < n; ++s) {
        const double a = facetAngle(s, n);
        const int p = w.point(radius * std::cos(a), radius * std::sin(a), z);
        first = s == 0 ? p : first;
    }
    return first;
}

/// A flat polygon cap over the ring starting at `first`, as a fan from its first corner,
/// facing +z (up) or -z.
void cap(MeshWriter& w, int first, int n, bool up) {
    const VECTOR normal(0.0f, 0.0f, up ? 1.0f : -1.0f);
    for (int s = 1; s + 1 < n; ++s) {
        // The ring runs counter-clockwise seen from above.
        if (up) {
            w.flatTriangle(first, first + s, first + s + 1, normal);
        } else {
            w.flatTriangle(first, first + s + 1, first + s, normal);
        }
    }
}

/// The two triangles of each grid cell of a (rows x columns) point grid whose index is
/// r columns + c, column index along +x and row index along +y, facing up.
void gridCells(MeshWriter& w, int rows, int columns) {
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            const int v00 = r * columns + c;
            const int v10 = v00 + 1;
            const int v01 = v00 + columns;
            const int v11 = v01 + 1;
            w.flatTriangle(v00, v10, v11);
            w.flatTriangle(v00, v11, v01);
        }
    }
}

}  // namespace

void boxMesh(const VECTOR& halfExtents, Mesh& out) {
    MeshWriter w(out);
    // Corner i has the + side of x, y, z where bit 0, 1, 2 of i is set.
    for (int i = 0; i < 8; ++i) {
        w.point((i & 1) ? halfExtents.x : -halfExtents.x, (i & 2) ? halfExtents.y : -halfExtents.y,
                (i & 4) ? halfExtents.z : -halfExtents.z);
    }
    // Each side's corners counter-clockwise seen from outside.
    w.quad(0, 2, 3, 1, VECTOR(0, 0, -1));
    w.quad(4, 5, 7, 6, VECTOR(0, 0, 1));
    w.quad(0, 1, 5, 4, VECTOR(0, -1, 0));
    w.quad(3, 2, 6, 7, VECTOR(0, 1, 0));
    w.quad(2, 0, 4, 6, VECTOR(-1, 0, 0));
    w.quad(1, 3, 7, 5, VECTOR(1, 0, 0));
    w.finish();
}

void sphereMesh(float radius, int facets, Mesh& out) {
    const int n = std::max(kMinShapeFacets, facets);
    const int bands = std::max(kMinSphereBands, n / 2);
    MeshWriter w(out);
    const double r = radius;
    // The south pole, the rings between the bands from south to north, the north pole.
    const int south = w.point(0.0, 0.0, -r);
    std::vector<int> rings;
    for (int k = 1; k < bands; ++k) {
        const double latitude = std::numbers::pi * (static_cast<double>(k) / bands - 0.5);
        rings.push_back(ring(w, r * std::cos(latitude), r * std::sin(latitude), n));
    }
    const int north = w.point(0.0, 0.0, r);
    // Every point lies on the sphere, so its smooth normal is its direction from the centre.
    const Mesh& m = out;
    auto normal = [&m](int p) { return normalise(m.points[p]); };
    auto at = [n](int first, int s) { return first + s % n; };
    for (int s = 0; s < n; ++s) {
        const int a = at(rings.front(), s), b = at(rings.front(), s + 1);
        w.triangle(south, b, a, normal(south), normal(b), normal(a));
        const int c = at(rings.back(), s), d = at(rings.back(), s + 1);
        w.triangle(north, c, d, normal(north), normal(c), normal(d));
    }
    for (size_t k = 0; k + 1 < rings.size(); ++k) {
        for (int s = 0; s < n; ++s) {
            // Lower ring left to right, then the upper ring right to left.
            const int l0 = at(rings[k], s), l1 = at(rings[k], s + 1);
            const int u1 = at(rings[k + 1], s + 1), u0 = at(rings[k + 1], s);
            w.triangle(l0, l1, u1, normal(l0), normal(l1), normal(u1));
            w.triangle(l0, u1, u0, normal(l0), normal(u1), normal(u0));
        }
    }
    w.finish();
}

void cylinderMesh(float radius, float height, int facets, Mesh& out) {
    const int n = std::max(kMinShapeFacets, facets);
    MeshWriter w(out);
    const double half = 0.5 * height;
    const int bottom = ring(w, radius, -half, n);
    const int top = ring(w, radius, half, n);
    for (int s = 0; s < n; ++s) {
        const int t = (s + 1) % n;
        // The side's normal is the radial direction of each corner.
        const VECTOR ns(static_cast<float>(std::cos(facetAngle(s, n))),
                        static_cast<float>(std::sin(facetAngle(s, n))), 0.0f);
        const VECTOR nt(static_cast<float>(std::cos(facetAngle(t, n))),
                        static_cast<float>(std::sin(facetAngle(t, n))), 0.0f);
        w.triangle(bottom + s, bottom + t, top + t, ns, nt, nt);
        w.triangle(bottom + s, top + t, top + s, ns, nt, ns);
    }
    cap(w, bottom, n, false);
    cap(w, top, n, true);
    w.finish();
}

void coneMesh(float radius, float height, int facets, Mesh& out) {
    const int n = std::max(kMinShapeFacets, facets);
    MeshWriter w(out);
    const double half = 0.5 * height;
    const int base = ring(w, radius, -half, n);
    const int apex = w.point(0.0, 0.0, half);
    // The smooth cone's normal at angle a: (h cos a, h sin a, r) over its length.
    const double slant =
        std::sqrt(static_cast<double>(height) * height + static_cast<double>(radius) * radius);
    auto side = [&](double a) {
        return VECTOR(static_cast<float>(height * std::cos(a) / slant),
                      static_cast<float>(height * std::sin(a) / slant), static_cast<float>(radius / slant));
    };
    for (int s = 0; s < n; ++s) {
        const int t = (s + 1) % n;
        // The apex has no one normal: each triangle takes the one between its two base corners.
        const double middle = 0.5 * (facetAngle(s, n) + facetAngle(s + 1, n));
        w.triangle(base + s, base + t, apex, side(facetAngle(s, n)), side(facetAngle(t, n)), side(middle));
    }
    cap(w, base, n, false);
    w.finish();
}

void planeMesh(float sizeX, float sizeY, Mesh& out) {
    // Cells per side: enough that none is longer than kPlaneCellSize, within [1, kMaxPlaneCells].
    // (A size that is not a number gets one cell.)
    auto cellsAlong = [](float size) {
        const double cells = std::ceil(static_cast<double>(size) / kPlaneCellSize);
        if (cells >= kMaxPlaneCells) {
            return kMaxPlaneCells;
        }
        return cells >= 1.0 ? static_cast<int>(cells) : 1;
    };
    const int cellsX = cellsAlong(sizeX);
    const int cellsY = cellsAlong(sizeY);
    MeshWriter w(out);
    for (int j = 0; j <= cellsY; ++j) {
        for (int i = 0; i <= cellsX; ++i) {
            w.point(sizeX * (static_cast<double>(i) / cellsX - 0.5),
                    sizeY * (static_cast<double>(j) / cellsY - 0.5), 0.0);
        }
    }
    gridCells(w, cellsY + 1, cellsX + 1);
    w.finish();
}

void heightFieldMesh(int rows, int columns, const std::vector<float>& heights, float spacingX, float spacingY,
                     Mesh& out) {
    MeshWriter w(out);
    if (rows < 2 || columns < 2 ||
        heights.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns)) {
        w.finish();
        return;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            w.point((c - 0.5 * (columns - 1)) * spacingX, (r - 0.5 * (rows - 1)) * spacingY,
                    heights[static_cast<size_t>(r) * columns + c]);
        }
    }
    gridCells(w, rows, columns);
    w.finish();
}
