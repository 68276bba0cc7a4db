#include "geometry/MassProperties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "geometry/Model.h"

namespace {

using Sym = std::array<double, 6>;  // symmetric 3x3 as xx, yy, zz, xy, xz, yz

/// Whether the triangle's three corners name points of the mesh.
bool validCorners(const Mesh& mesh, const MeshTriangle& t) {
    const int n = static_cast<int>(mesh.points.size());
    return t.a >= 0 && t.b >= 0 && t.c >= 0 && t.a < n && t.b < n && t.c < n;
}

/// Adds w v v^T to m.
void addOuter(Sym& m, const double v[3], double w) {
    m[0] += w * v[0] * v[0];
    m[1] += w * v[1] * v[1];
    m[2] += w * v[2] * v[2];
    m[3] += w * v[0] * v[1];
    m[4] += w * v[0] * v[2];
    m[5] += w * v[1] * v[2];
}

}  // namespace

bool massProperties(const std::vector<const Mesh*>& meshes, MassProperties& out) {
    // The box of the points the triangles use: its centre is the reference point of the sums,
    // its largest side the scale of the flatness test.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double lo[3] = {kNone, kNone, kNone};
    double hi[3] = {-kNone, -kNone, -kNone};
    for (const Mesh* mesh : meshes) {
        if (mesh == nullptr) {
            continue;
        }
        for (const MeshTriangle& t : mesh->triangles) {
            if (!validCorners(*mesh, t)) {
                continue;
            }
            for (int i : {t.a, t.b, t.c}) {
                const VECTOR& p = mesh->points[i];
                const double q[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], q[k]);
                    hi[k] = std::max(hi[k], q[k]);
                }
            }
        }
    }
    const double ref[3] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
    const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.0});

    // Six times the volume, 24 times the first moment, 120 times the second moment, each of
    // the tetrahedra (ref, a, b, c) summed.
    double volume6 = 0.0;
    double moment24[3] = {0.0, 0.0, 0.0};
    Sym second120{};
    for (const Mesh* mesh : meshes) {
        if (mesh == nullptr) {
            continue;
        }
        for (const MeshTriangle& t : mesh->triangles) {
            if (!validCorners(*mesh, t)) {
                continue;
            }
            double c[3][3];
            for (int j = 0; j < 3; ++j) {
                const VECTOR& p = mesh->points[j == 0 ? t.a : (j == 1 ? t.b : t.c)];
                c[j][0] = p.x - ref[0];
                c[j][1] = p.y - ref[1];
                c[j][2] = p.z - ref[2];
            }
            const double det = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) -
                               c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
                               c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
            const double s[3] = {c[0][0] + c[1][0] + c[2][0], c[0][1] + c[1][1] + c[2][1],
                                 c[0][2] + c[1][2] + c[2][2]};
            volume6 += det;
            for (int k = 0; k < 3; ++k) {
                moment24[k] += det * s[k];
            }
            for (int j = 0; j < 3; ++j) {
                addOuter(second120, c[j], det);
            }
            addOuter(second120, s, det);
        }
    }
    // A mesh wound the other way bounds the same solid: every sum carries det's sign.
    const double sign = volume6 < 0.0 ? -1.0 : 1.0;
    const double volume = sign * volume6 / 6.0;
    if (!(volume > kMinVolumeFraction * extent * extent * extent)) {
        return false;
    }
    double g[3];
    for (int k = 0; k < 3; ++k) {
        g[k] = sign * moment24[k] / 24.0 / volume;
    }
    // The second moment about the centroid (parallel axes), then I = trace(C) 1 - C.
    Sym cov;
    for (int k = 0; k < 6; ++k) {
        cov[k] = sign * second120[k] / 120.0;
    }
    addOuter(cov, g, -volume);
    const double trace = cov[0] + cov[1] + cov[2];
    const float xx = static_cast<float>(trace - cov[0]);
    const float yy = static_cast<float>(trace - cov[1]);
    const float zz = static_cast<float>(trace - cov[2]);
    const float xy = static_cast<float>(-cov[3]);
    const float xz = static_cast<float>(-cov[4]);
    const float yz = static_cast<float>(-cov[5]);

    out.volume = volume;
    out.centroid = VECTOR(static_cast<float>(g[0] + ref[0]), static_cast<float>(g[1] + ref[1]),
                          static_cast<float>(g[2] + ref[2]));
    out.inertia = MATRIX(xx, xy, xz, xy, yy, yz, xz, yz, zz);
    return true;
}
