// The polyhedron model: welding of points into vertices and edges, face loops, adjacency,
// loop geometry, box tests, the build from a model's meshes and the support table.
//
// Terms: a loop is a face's list of edge indices; "position k" is an index into it and
// k + 1 wraps to 0. An edge stored either way runs along the loop in the direction in
// which its end touches the next edge of the loop.
#include "geometry/Polyhedron.h"

#include <algorithm>

#include "core/Intersect.h"
#include "geometry/Model.h"
#include "geometry/WeldIndex.h"

namespace {

/// Length of the ray from the local origin that finds the surface of a support cell (m).
constexpr float kSupportRayLength = 100.0f;
/// Number of latitude bands of the support table.
constexpr int kSupportBands = 16;
/// Longitude sectors filled per band of the support table.
constexpr int kSupportSectors = 32;
/// Bit offset of the band inside a direction cell index.
constexpr int kBandShift = 6;
/// Bands holding a pole, where the neighbour search fans out a quarter turn at a time.
constexpr int kSouthPoleBand = 0;
constexpr int kNorthPoleBand = 15;

/// Candidate cells of a support query away from the poles: (sector step, band step).
constexpr int kMidCandidates[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
/// Candidate cells at a pole: the cell, then four cells a quarter turn apart one band up.
constexpr int kPoleCandidates[][2] = {{0, 0}, {0, 1}, {8, 1}, {16, 1}, {24, 1}};

void growBox(const VECTOR& p, VECTOR& lo, VECTOR& hi) {
    lo = VECTOR(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = VECTOR(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}

}  // namespace

int Polyhedron::findVertex(const VECTOR& p) const {
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (samePoint(vertices[i].position, p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Polyhedron::addVertex(const VECTOR& p) {
    PolyVertex v;
    v.position = p;
    vertices.push_back(v);
    return static_cast<int>(vertices.size()) - 1;
}

bool Polyhedron::matchEdge(int edge, const VECTOR& p, const VECTOR& q, float& score) const {
    const VECTOR& a = vertices[edges[edge].from].position;
    const VECTOR& b = vertices[edges[edge].to].position;
    bool matches = false;
    score = 0.0f;
    if (samePoint(a, p) && samePoint(b, q)) {
        matches = true;
        score = length(b - q) + length(a - p);
    }
    // The reversed match wins when both hold.
    if (samePoint(b, p) && samePoint(a, q)) {
        matches = true;
        score = length(a - q) + length(b - p);
    }
    return matches;
}

int Polyhedron::findEdge(const VECTOR& p, const VECTOR& q) const {
    int best = -1;
    float bestScore = 0.0f;
    for (size_t i = 0; i < edges.size(); ++i) {
        float score;
        if (matchEdge(static_cast<int>(i), p, q, score) && (best < 0 || score < bestScore)) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

int Polyhedron::addEdge(const VECTOR& p, const VECTOR& q) {
    return addEdge(p, q, nullptr);
}

int Polyhedron::addEdge(const VECTOR& p, const VECTOR& q, WeldIndex* index) {
    int a = index != nullptr ? index->findVertex(p) : findVertex(p);
    if (a < 0) {
        a = addVertex(p);
        if (index != nullptr) {
            index->vertexAdded(a);
        }
    }
    int b = index != nullptr ? index->findVertex(q) : findVertex(q);
    if (b < 0) {
        b = addVertex(q);
        if (index != nullptr) {
            index->vertexAdded(b);
        }
    }
    if (a == b) {
        return -1;
    }
    PolyEdge e;
    e.from = a;
    e.to = b;
    e.direction = normalise(q - p);
    edges.push_back(e);
    const int added = static_cast<int>(edges.size()) - 1;
    if (index != nullptr) {
        index->edgeAdded(added);
    }
    return added;
}

void Polyhedron::addPolygon(const std::vector<VECTOR>& points) {
    addPolygon(points, nullptr);
}

void Polyhedron::addPolygon(const std::vector<VECTOR>& points, WeldIndex* index) {
    const size_t n = points.size();
    if (n < 3) {
        return;
    }
    PolyFace face;
    for (size_t k = 0; k < n; ++k) {
        const VECTOR& p = points[k];
        const VECTOR& q = points[(k + 1) % n];
        // Corners within the weld distance contribute no edge.
        if (lengthSq(q - p) > kWeldDistanceSq) {
            int e = index != nullptr ? index->findEdge(p, q) : findEdge(p, q);
            if (e < 0) {
                e = addEdge(p, q, index);
            }
            // addEdge gives -1 when p and q weld to one vertex found elsewhere.
            if (e >= 0) {
                face.edgeIndices.push_back(e);
            }
        }
    }
    if (face.edgeIndices.size() < 3) {
        return;
    }
    face.normal = normalise(cross(points[1] - points[2], points[0] - points[2]));
    faces.push_back(std::move(face));
}

void Polyhedron::rebuildAdjacency() {
    for (PolyVertex& v : vertices) {
        v.edgeRefs.clear();
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        PolyEdge& e = edges[i];
        vertices[e.from].edgeRefs.push_back({static_cast<int>(i), 0});
        vertices[e.to].edgeRefs.push_back({static_cast<int>(i), 1});
        e.forwardFace = -1;
        e.backwardFace = -1;
    }
    // The faces of every edge as facesOfEdge(e, true) finds them, for all edges in one walk
    // over the loops instead of one walk per edge (quadratic on a terrain): the loops are
    // visited in the same face and position order, so the last face found on each side is
    // the one kept, as there.
    const int edgeCount = static_cast<int>(edges.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        const std::vector<int>& loop = faces[f].edgeIndices;
        const size_t n = loop.size();
        for (size_t k = 0; k < n; ++k) {
            const int e = loop[k];
            if (e < 0 || e >= edgeCount) {
                continue;
            }
            const PolyEdge& edge = edges[e];
            const PolyEdge& next = edges[loop[(k + 1) % n]];
            const bool runsForward = edge.to == next.from || edge.to == next.to;
            (runsForward ? edges[e].forwardFace : edges[e].backwardFace) = static_cast<int>(f);
        }
    }
}

void Polyhedron::facesOfEdge(int e, bool oriented, int out[2]) const {
    out[0] = -1;
    out[1] = -1;
    const PolyEdge& edge = edges[e];
    for (size_t f = 0; f < faces.size(); ++f) {
        const std::vector<int>& loop = faces[f].edgeIndices;
        const size_t n = loop.size();
        for (size_t k = 0; k < n; ++k) {
            if (loop[k] != e) {
                continue;
            }
            if (!oriented) {
                // A face that holds the edge more than once still counts once, so the two
                // results are always two different faces.
                if (out[0] < 0) {
                    out[0] = static_cast<int>(f);
                } else if (out[1] < 0 && out[0] != static_cast<int>(f)) {
                    out[1] = static_cast<int>(f);
                }
                continue;
            }
            const PolyEdge& next = edges[loop[(k + 1) % n]];
            bool runsForward = edge.to == next.from || edge.to == next.to;
            out[runsForward ? 0 : 1] = static_cast<int>(f);
        }
    }
}

VECTOR Polyhedron::faceCorner(int face, int k, bool atEnd) const {
    const std::vector<int>& loop = faces[face].edgeIndices;
    const PolyEdge& e = edges[loop[k]];
    const PolyEdge& next = edges[loop[(k + 1) % loop.size()]];
    const VECTOR& from = vertices[e.from].position;
    const VECTOR& to = vertices[e.to].position;
    bool reversed =
        samePoint(from, vertices[next.from].position) || samePoint(from, vertices[next.to].position);
    const VECTOR& start = reversed ? to : from;
    const VECTOR& end = reversed ? from : to;
    return atEnd ? end : start;
}

void Polyhedron::facePolygon(int face, std::vector<VECTOR>& corners) const {
    corners.clear();
    const int n = static_cast<int>(faces[face].edgeIndices.size());
    if (n == 0) {
        return;
    }
    corners.push_back(faceCorner(face, 0, false));
    for (int k = 0; k + 1 < n; ++k) {
        corners.push_back(faceCorner(face, k, true));
    }
}

void Polyhedron::edgeBox(int edge, VECTOR& lo, VECTOR& hi) const {
    lo = VECTOR(kFarAway, kFarAway, kFarAway);
    hi = -lo;
    growBox(vertices[edges[edge].from].position, lo, hi);
    growBox(vertices[edges[edge].to].position, lo, hi);
}

void Polyhedron::faceBox(int face, VECTOR& lo, VECTOR& hi) const {
    lo = VECTOR(kFarAway, kFarAway, kFarAway);
    hi = -lo;
    for (int e : faces[face].edgeIndices) {
        growBox(vertices[edges[e].from].position, lo, hi);
        growBox(vertices[edges[e].to].position, lo, hi);
    }
}

bool Polyhedron::edgeOverlapsBox(int edge, const VECTOR& boxMin, const VECTOR& boxMax) const {
    VECTOR lo;
    VECTOR hi;
    edgeBox(edge, lo, hi);
    return boxesOverlap(lo, hi, boxMin, boxMax);
}

bool Polyhedron::faceOverlapsBox(int face, const VECTOR& boxMin, const VECTOR& boxMax) const {
    VECTOR lo;
    VECTOR hi;
    faceBox(face, lo, hi);
    return boxesOverlap(lo, hi, boxMin, boxMax);
}

void Polyhedron::clear() {
    faces.clear();
    edges.clear();
    vertices.clear();
}

void Polyhedron::buildFromMeshes(const std::vector<const Mesh*>& meshes, bool moving, BuildStages* stages) {
    // A rebuild starts afresh, and a debug pick into the old edges no longer means anything.
    clear();
    debugIndex = -1;
    WeldIndex index(*this);
    std::vector<VECTOR> triangle(3);
    for (const Mesh* mesh : meshes) {
        if (mesh == nullptr) {
            continue;
        }
        const int pointCount = static_cast<int>(mesh->points.size());
        for (const MeshTriangle& t : mesh->triangles) {
            // A corner index outside the point list cannot name a point: the triangle is skipped.
            if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= pointCount || t.b >= pointCount ||
                t.c >= pointCount) {
                continue;
            }
            triangle[0] = mesh->points[t.a];
            triangle[1] = mesh->points[t.b];
            triangle[2] = mesh->points[t.c];
            addPolygon(triangle, &index);
        }
    }
    BuildStages counted;
    counted.welded = counts();
    if (moving) {
        cleanUp();
        rebuildAdjacency();
        counted.cleaned = counts();
        // The support table describes the shape before the skin is taken off.
        buildSupportTable();
        shrink(kCollisionSkin);
    } else {
        counted.cleaned = counted.welded;
    }
    rebuildAdjacency();
    counted.shrunk = counts();
    if (stages != nullptr) {
        *stages = counted;
    }
    dump(ConsoleLevel::Build);
}

void Polyhedron::buildSupportTable() {
    const VECTOR origin;
    // The face polygons, made once for all 512 cells instead of once per cell.
    std::vector<std::vector<VECTOR>> polygons(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        facePolygon(static_cast<int>(f), polygons[f]);
    }
    for (int band = 0; band < kSupportBands; ++band) {
        for (int sector = 0; sector < kSupportSectors; ++sector) {
            const int cell = sector | band << kBandShift;
            const VECTOR d = cellToDirection(cell);
            SupportCell& out = supportTable[cell];

            // Only vertices strictly on the positive side count; the first one wins ties.
            float best = 0.0f;
            out.vertex = VECTOR();
            for (const PolyVertex& v : vertices) {
                float p = dot(v.position, d);
                if (p > best) {
                    best = p;
                    out.vertex = v.position;
                }
            }

            out.radius = 0.0f;
            const VECTOR rayEnd = d * kSupportRayLength;
            for (const std::vector<VECTOR>& corners : polygons) {
                if (corners.size() < 3) {
                    continue;
                }
                float t = segmentHitsPolygon(corners, origin, rayEnd);
                if (t >= 0.0f) {
                    out.radius = kSupportRayLength * t;
                    break;
                }
            }
        }
    }
}

void Polyhedron::supportVertex(const VECTOR& d, VECTOR& out) const {
    const int cell = directionToCell(d);
    const int band = cell >> kBandShift;
    const bool pole = band == kSouthPoleBand || band == kNorthPoleBand;
    const int(*candidates)[2] = pole ? kPoleCandidates : kMidCandidates;
    const int count =
        pole ? static_cast<int>(std::size(kPoleCandidates)) : static_cast<int>(std::size(kMidCandidates));
    float best = 0.0f;
    for (int i = 0; i < count; ++i) {
        const VECTOR& v = supportTable[offsetCell(cell, candidates[i][0], candidates[i][1])].vertex;
        float p = dot(v, d);
        if (p > best) {
            best = p;
            out = v;
        }
    }
}

float Polyhedron::surfaceRadius(const VECTOR& d) const {
    return supportTable[directionToCell(d)].radius;
}
