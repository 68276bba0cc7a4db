#include "TestModels.h"

namespace {

/// One face of the cube: outward normal n and two axes u, w across it with u x w = n.
struct CubeFace {
    VECTOR n;
    VECTOR u;
    VECTOR w;
};
const CubeFace kCubeFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

/// The face's corners, counter-clockwise seen from outside.
std::vector<VECTOR> faceCorners(const CubeFace& f, float h) {
    VECTOR c = f.n * h;
    return {c - f.u * h - f.w * h, c + f.u * h - f.w * h, c + f.u * h + f.w * h, c - f.u * h + f.w * h};
}

}  // namespace

std::unique_ptr<Mesh> cubeMesh(float h, Material* m) {
    auto mesh = std::make_unique<Mesh>();
    const TexCoord uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const CubeFace& f : kCubeFaces) {
        const int base = static_cast<int>(mesh->points.size());
        std::vector<VECTOR> corners = faceCorners(f, h);
        for (int k = 0; k < 4; ++k) {
            mesh->points.push_back(corners[k]);
            mesh->texCoords.push_back(uv[k]);
        }
        // Reversed corner order: clockwise seen from outside.
        const int tris[2][3] = {{base, base + 2, base + 1}, {base, base + 3, base + 2}};
        for (const auto& t : tris) {
            MeshTriangle tri;
            tri.a = t[0];
            tri.b = t[1];
            tri.c = t[2];
            tri.material = m;
            mesh->triangles.push_back(tri);
            for (int k = 0; k < 3; ++k) {
                mesh->normals.push_back(f.n);
            }
        }
    }
    mesh->boxMin = VECTOR(-h, -h, -h);
    mesh->boxMax = VECTOR(h, h, h);
    return mesh;
}

void cubeShape(float h, Polyhedron& shape) {
    shape.clear();
    for (const CubeFace& f : kCubeFaces) {
        std::vector<VECTOR> corners = faceCorners(f, h);
        // The shape's loops run clockwise seen from where the normal points.
        shape.addPolygon({corners[3], corners[2], corners[1], corners[0]});
    }
    shape.rebuildAdjacency();
}
