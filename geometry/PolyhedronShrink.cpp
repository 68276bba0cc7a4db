// The inward shrink: every vertex steps against the normals of its faces until it lies at
// least the margin behind each of their planes, then the faces are re-triangulated from the
// moved corners and cleaned up into polygons again.
//
// The planes stay where they were: for face F with unit normal n and a corner Q of its
// unmoved loop, a working point W is far enough in when (n . Q) - (n . W) >= margin. On a
// convex corner each step of one face only moves W further behind the other planes, so
// the passes settle; on a non-convex one they may not, hence the bound on passes.
#include <algorithm>

#include "geometry/Polyhedron.h"
#include "geometry/WeldIndex.h"

namespace {

/// Distance a vertex steps against one face normal per pass (m).
constexpr float kShrinkStep = 0.001f;
/// Most passes of the shrink. A corner where two faces meet at an interior angle b needs
/// about (margin / step) / (2 sin^2(b / 2)) passes: 150 for a cube, about 10000 for a ridge
/// of 10 degrees, far sharper than any solid that a skin of 0.15 leaves intact. The bound
/// only stops corners that never settle.
constexpr int kMaxShrinkPasses = 10000;

}  // namespace

void Polyhedron::shrink(float margin) {
    const size_t vertexCount = vertices.size();
    const int faceCount = static_cast<int>(faces.size());
    const int edgeCount = static_cast<int>(edges.size());

    // Distinct faces around each vertex, in the order its edge references give them.
    std::vector<std::vector<int>> adjacent(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) {
        for (const EdgeRef& ref : vertices[v].edgeRefs) {
            if (ref.edge < 0 || ref.edge >= edgeCount) {
                continue;
            }
            const int both[2] = {edges[ref.edge].forwardFace, edges[ref.edge].backwardFace};
            for (int f : both) {
                // A face without a loop or with a zero normal has no plane to step away from.
                if (f < 0 || f >= faceCount || faces[f].edgeIndices.empty() ||
                    lengthSq(faces[f].normal) == 0.0f) {
                    continue;
                }
                if (std::find(adjacent[v].begin(), adjacent[v].end(), f) == adjacent[v].end()) {
                    adjacent[v].push_back(f);
                }
            }
        }
    }

    std::vector<VECTOR> work(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v) {
        work[v] = vertices[v].position;
    }
    for (int pass = 0; pass < kMaxShrinkPasses; ++pass) {
        bool moved = false;
        for (size_t v = 0; v < vertexCount; ++v) {
            for (int f : adjacent[v]) {
                const VECTOR& n = faces[f].normal;
                const VECTOR& q = vertices[edges[faces[f].edgeIndices[0]].from].position;
                if (dot(n, q) - dot(n, work[v]) < margin) {
                    work[v] -= n * kShrinkStep;
                    moved = true;
                }
            }
        }
        if (!moved) {
            break;
        }
    }
    for (size_t v = 0; v < vertexCount; ++v) {
        vertices[v].position = work[v];
    }

    retriangulate();
    recomputeFaceNormals();
    recomputeEdgeDirections();
    cleanUp();
}

void Polyhedron::retriangulate() {
    std::vector<std::vector<VECTOR>> polygons;
    polygons.reserve(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        std::vector<VECTOR> corners;
        facePolygon(static_cast<int>(f), corners);
        if (corners.size() < 3) {
            continue;
        }
        const VECTOR n = cross(corners[1] - corners[2], corners[0] - corners[2]);
        if (dot(n, faces[f].normal) < 0.0f) {
            std::reverse(corners.begin(), corners.end());
        }
        polygons.push_back(std::move(corners));
    }
    clear();
    WeldIndex index(*this);
    std::vector<VECTOR> triangle(3);
    for (const std::vector<VECTOR>& p : polygons) {
        for (size_t k = 0; k + 2 < p.size(); ++k) {
            triangle[0] = p[0];
            triangle[1] = p[k + 1];
            triangle[2] = p[k + 2];
            addPolygon(triangle, &index);
        }
    }
}
