// Fuzzes the moving-shape pipeline (weld, clean-up, support table, shrink) on an arbitrary
// triangle soup: every 18 input bytes are one triangle of three points whose coordinates
// are signed 16-bit values / 1024, so the soup stays finite and within +-32. The build must
// end, and what it leaves must be usable by the collision code: indices name existing
// elements, and every position, normal and support radius is finite.
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/Model.h"
#include "geometry/Polyhedron.h"

namespace {

/// Bytes of one triangle: three points of three 16-bit coordinates.
constexpr size_t kTriangleBytes = 18;
/// Soups larger than this take too long per input for useful fuzzing.
constexpr size_t kMaxTriangles = 64;
constexpr float kCoordinateScale = 1.0f / 1024.0f;

float coordinate(const uint8_t* p) {
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8))) *
           kCoordinateScale;
}

bool finite(const VECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

void checkShape(const Polyhedron& shape) {
    const int vertexCount = static_cast<int>(shape.vertices.size());
    const int edgeCount = static_cast<int>(shape.edges.size());
    for (const PolyVertex& v : shape.vertices) {
        check(finite(v.position));
    }
    for (const PolyEdge& e : shape.edges) {
        check(e.from >= 0 && e.to >= 0 && e.from < vertexCount && e.to < vertexCount);
    }
    for (const PolyFace& f : shape.faces) {
        check(finite(f.normal));
        for (int e : f.edgeIndices) {
            check(e >= 0 && e < edgeCount);
        }
    }
    for (const SupportCell& cell : shape.supportTable) {
        check(finite(cell.vertex) && std::isfinite(cell.radius));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t triangles = size / kTriangleBytes;
    if (triangles > kMaxTriangles) {
        triangles = kMaxTriangles;
    }
    Mesh mesh;
    for (size_t t = 0; t < triangles; ++t) {
        const uint8_t* p = data + t * kTriangleBytes;
        int first = static_cast<int>(mesh.points.size());
        for (int corner = 0; corner < 3; ++corner) {
            const uint8_t* q = p + 6 * corner;
            mesh.points.emplace_back(coordinate(q), coordinate(q + 2), coordinate(q + 4));
        }
        mesh.triangles.push_back({first, first + 1, first + 2, nullptr});
    }
    Polyhedron shape;
    shape.buildFromMeshes({&mesh}, true);
    checkShape(shape);
    return 0;
}
