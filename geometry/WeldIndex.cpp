#include "geometry/WeldIndex.h"

#include <algorithm>
#include <cmath>

#include "geometry/Polyhedron.h"

namespace {

/// Side of a hash cell (m): twice the weld distance sqrt(kWeldDistanceSq) = 0.005. Two
/// points that weld differ by less than half a cell on each axis, so their cells differ by
/// at most one on each axis; the cell is computed in double precision, where the rounding
/// of the quotient is far below half a cell for any float coordinate.
constexpr double kCellSize = 0.01;
/// Cell coordinates are clamped to this magnitude, far beyond any model: clamping only
/// merges distant cells, which keeps every welding pair within one cell of each other.
constexpr double kMaxCell = 1099511627776.0;  // 2^40

int64_t cellCoordinate(float x) {
    const double cell = std::floor(static_cast<double>(x) / kCellSize);
    return static_cast<int64_t>(std::clamp(cell, -kMaxCell, kMaxCell));
}

}  // namespace

size_t WeldIndex::CellHash::operator()(const Cell& c) const {
    // Large odd multipliers spread neighbouring cells over the table.
    const uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull ^
                       static_cast<uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full ^
                       static_cast<uint64_t>(c.z) * 0x165667B19E3779F9ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

WeldIndex::WeldIndex(const Polyhedron& shape) : shape(shape) {
    for (size_t v = 0; v < shape.vertices.size(); ++v) {
        vertexAdded(static_cast<int>(v));
    }
    for (size_t e = 0; e < shape.edges.size(); ++e) {
        edgeAdded(static_cast<int>(e));
    }
}

bool WeldIndex::cellOf(const VECTOR& p, Cell& out) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        return false;
    }
    out = {cellCoordinate(p.x), cellCoordinate(p.y), cellCoordinate(p.z)};
    return true;
}

void WeldIndex::vertexAdded(int v) {
    nextInCell.resize(static_cast<size_t>(v) + 1, -1);
    edgesAt.resize(static_cast<size_t>(v) + 1);
    Cell c;
    if (!cellOf(shape.vertices[static_cast<size_t>(v)].position, c)) {
        return;
    }
    auto [it, inserted] = head.try_emplace(c, v);
    if (!inserted) {
        nextInCell[static_cast<size_t>(v)] = it->second;
        it->second = v;
    }
}

void WeldIndex::edgeAdded(int e) {
    const PolyEdge& edge = shape.edges[static_cast<size_t>(e)];
    edgesAt[static_cast<size_t>(edge.from)].push_back(e);
    if (edge.to != edge.from) {
        edgesAt[static_cast<size_t>(edge.to)].push_back(e);
    }
}

template <typename Visit>
void WeldIndex::forWeldingVertices(const VECTOR& p, Visit visit) const {
    Cell c;
    if (!cellOf(p, c)) {
        return;
    }
    for (int64_t dz = -1; dz <= 1; ++dz) {
        for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dx = -1; dx <= 1; ++dx) {
                auto it = head.find(Cell{c.x + dx, c.y + dy, c.z + dz});
                if (it == head.end()) {
                    continue;
                }
                for (int v = it->second; v >= 0; v = nextInCell[static_cast<size_t>(v)]) {
                    if (samePoint(shape.vertices[static_cast<size_t>(v)].position, p)) {
                        visit(v);
                    }
                }
            }
        }
    }
}

int WeldIndex::findVertex(const VECTOR& p) const {
    int first = -1;
    forWeldingVertices(p, [&](int v) {
        if (first < 0 || v < first) {
            first = v;
        }
    });
    return first;
}

int WeldIndex::findEdge(const VECTOR& p, const VECTOR& q) const {
    // An edge that findEdge accepts has an end that welds to p: its candidates are the edges
    // at the vertices welding to p, scored as findEdge scores them.
    int best = -1;
    float bestScore = 0.0f;
    forWeldingVertices(p, [&](int v) {
        for (int e : edgesAt[static_cast<size_t>(v)]) {
            float score;
            if (shape.matchEdge(e, p, q, score) &&
                (best < 0 || score < bestScore || (score == bestScore && e < best))) {
                best = e;
                bestScore = score;
            }
        }
    });
    return best;
}
