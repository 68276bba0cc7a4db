#include "collision/TesterSide.h"

#include "core/Transform.h"
#include "geometry/Polyhedron.h"

TesterSide::TesterSide() {
    region.reserve(kReservedPlanes);
}

void TesterSide::rekey() {
    keyPolyhedron = polyhedron;
    keyStamp = currentStamp();
    if (polyhedron != nullptr) {
        mapping = WorldMapping(polyhedron->pose());
    }
    // A new generation makes every entry stale at once: the key changes at least once a
    // frame for every side of every pair, and clearing some hundred and sixty flags each
    // time cost more than the lookups they guard. Should the count ever wrap, the entries
    // are cleared for real so that none can pass for the new generation.
    if (++keyGeneration == 0) {
        clearEntries();
        keyGeneration = 1;
    }
}

void TesterSide::clearEntries() {
    for (CachedVector& e : vertexCache) {
        e.generation = 0;
    }
    for (CachedVector& e : edgeCache) {
        e.generation = 0;
    }
    for (CachedVector& e : faceCache) {
        e.generation = 0;
    }
}

template <typename Compute>
VECTOR TesterSide::cached(CachedVector& e, Compute f) {
    if (e.generation != keyGeneration) {
        e.value = f();
        e.generation = keyGeneration;
    }
    return e.value;
}

VECTOR TesterSide::worldPoint(const VECTOR& p) const {
    return mapping.toWorld(p);
}

VECTOR TesterSide::worldDirection(const VECTOR& d) const {
    return mapping.toWorldDirection(d);
}

VECTOR TesterSide::keyedVertex(int v) {
    const auto compute = [&] { return worldPoint(polyhedron->vertices[v].position); };
    return v < kVertexCache ? cached(vertexCache[v], compute) : compute();
}

VECTOR TesterSide::keyedEdgeDirection(int e) {
    const auto compute = [&] { return worldDirection(polyhedron->edges[e].direction); };
    return e < kEdgeCache ? cached(edgeCache[e], compute) : compute();
}

VECTOR TesterSide::keyedFaceNormal(int f) {
    const auto compute = [&] { return worldDirection(polyhedron->faces[f].normal); };
    return f < kFaceCache ? cached(faceCache[f], compute) : compute();
}

VECTOR TesterSide::worldVertex(int v) {
    refreshKey();
    return keyedVertex(v);
}

VECTOR TesterSide::worldEdgeDirection(int e) {
    refreshKey();
    return keyedEdgeDirection(e);
}

VECTOR TesterSide::worldFaceNormal(int f) {
    refreshKey();
    return keyedFaceNormal(f);
}

int TesterSide::vertexEdgeCount() const {
    return static_cast<int>(polyhedron->vertices[feature.index].edgeRefs.size());
}

int TesterSide::faceEdgeCount() const {
    return static_cast<int>(polyhedron->faces[feature.index].edgeIndices.size());
}

VECTOR TesterSide::vertexPosition() {
    return worldVertex(feature.index);
}

VECTOR TesterSide::incidentEdgeDirection(int i) {
    return worldEdgeDirection(polyhedron->vertices[feature.index].edgeRefs[i].edge);
}

VECTOR TesterSide::incidentEdgeFarEnd(int i) {
    const EdgeRef& ref = polyhedron->vertices[feature.index].edgeRefs[i];
    const PolyEdge& e = polyhedron->edges[ref.edge];
    return worldVertex(ref.side == 0 ? e.to : e.from);
}

VECTOR TesterSide::edgeEndpoint(int end) {
    const PolyEdge& e = polyhedron->edges[feature.index];
    return worldVertex(end == 0 ? e.from : e.to);
}

VECTOR TesterSide::edgeDirection() {
    return worldEdgeDirection(feature.index);
}

VECTOR TesterSide::edgeFaceNormal(int i) {
    const PolyEdge& e = polyhedron->edges[feature.index];
    const int face = i == 0 ? e.forwardFace : e.backwardFace;
    if (face < 0 || static_cast<size_t>(face) >= polyhedron->faces.size()) {
        // A zero normal gives a plane that no point violates: an open edge's missing face is
        // never chosen as the next feature.
        return VECTOR();
    }
    return worldFaceNormal(face);
}

VECTOR TesterSide::faceNormal() {
    return worldFaceNormal(feature.index);
}

VECTOR TesterSide::faceEdgeDirection(int i) {
    return worldEdgeDirection(polyhedron->faces[feature.index].edgeIndices[i]);
}

VECTOR TesterSide::faceEdgeEndpoint(int i, int end) {
    const PolyEdge& e = polyhedron->edges[polyhedron->faces[feature.index].edgeIndices[i]];
    return worldVertex(end == 0 ? e.from : e.to);
}

bool TesterSide::edgeReversed(const PolyEdge& e, const PolyEdge& next) {
    return e.from == next.from || e.from == next.to;
}

bool TesterSide::faceEdgeReversed(int i) const {
    const std::vector<int>& loop = polyhedron->faces[feature.index].edgeIndices;
    const size_t next = static_cast<size_t>(i) + 1 < loop.size() ? static_cast<size_t>(i) + 1 : 0;
    return edgeReversed(polyhedron->edges[loop[i]], polyhedron->edges[loop[next]]);
}

void TesterSide::faceLoopEdge(int i, VECTOR& start, VECTOR& end, VECTOR& direction) {
    if (faceEdgeReversed(i)) {
        start = faceEdgeEndpoint(i, 1);
        end = faceEdgeEndpoint(i, 0);
        direction = -faceEdgeDirection(i);
    } else {
        start = faceEdgeEndpoint(i, 0);
        end = faceEdgeEndpoint(i, 1);
        direction = faceEdgeDirection(i);
    }
}

void TesterSide::moveToPlane(int k) {
    if (k < 0 || static_cast<size_t>(k) >= region.size() || region[k].neighbour.index < 0) {
        return;
    }
    feature = region[k].neighbour;
    type = region[k].neighbourType;
}

RegionPlane* TesterSide::setPlaneCount(size_t count) {
    // Regions of one shape mostly have the same size, so this seldom resizes at all; within
    // the reserved planes it never allocates.
    if (region.size() != count) {
        region.resize(count);
    }
    return region.data();
}

void TesterSide::buildRegion() {
    // The region depends on nothing but the feature and the pose: a side that kept both
    // through a search step keeps its planes.
    if (regionPolyhedron != nullptr && regionPolyhedron == polyhedron && regionIndex == feature.index &&
        regionType == type && regionStamp == currentStamp()) {
        return;
    }
    regionPolyhedron = nullptr;
    if (!hasFeature()) {
        region.clear();
        return;
    }
    regionPolyhedron = polyhedron;
    regionIndex = feature.index;
    regionType = type;
    regionStamp = currentStamp();
    // One key check for the whole region: the keyed accessors below leave it out.
    refreshKey();
    switch (type) {
        case FeatureType::Vertex: {
            // One plane per incident edge through the vertex, facing away from the edge:
            // the region holds the points that do not project onto any edge beyond the vertex.
            const std::vector<EdgeRef>& refs = polyhedron->vertices[feature.index].edgeRefs;
            const VECTOR v = keyedVertex(feature.index);
            RegionPlane* planes = setPlaneCount(refs.size());
            for (size_t i = 0; i < refs.size(); ++i) {
                VECTOR n = keyedEdgeDirection(refs[i].edge);
                if (refs[i].side == 0) {
                    n = -n;
                }
                planes[i] = {v, n, Feature{refs[i].edge, VECTOR()}, FeatureType::Edge};
            }
            break;
        }
        case FeatureType::Edge: {
            // Two planes against the adjacent faces, then two against the end vertices; the
            // edge-edge case relies on this order.
            const PolyEdge& e = polyhedron->edges[feature.index];
            const VECTOR d = keyedEdgeDirection(feature.index);
            const VECTOR n0 = edgeFaceNormal(0);
            const VECTOR n1 = edgeFaceNormal(1);
            const VECTOR e0 = keyedVertex(e.from);
            const VECTOR e1 = keyedVertex(e.to);
            RegionPlane* planes = setPlaneCount(4);
            planes[0] = {e0, cross(n0, d), Feature{e.forwardFace, VECTOR()}, FeatureType::Face};
            planes[1] = {e0, cross(d, n1), Feature{e.backwardFace, VECTOR()}, FeatureType::Face};
            planes[2] = {e0, d, Feature{e.from, VECTOR()}, FeatureType::Vertex};
            planes[3] = {e1, -d, Feature{e.to, VECTOR()}, FeatureType::Vertex};
            break;
        }
        case FeatureType::Face: {
            // One plane per loop edge through its start S, normal L x n: with loops running
            // clockwise seen from outside, these point into the face. S and L as faceLoopEdge
            // gives them; its end point T is not needed here.
            const std::vector<int>& loop = polyhedron->faces[feature.index].edgeIndices;
            const VECTOR n = keyedFaceNormal(feature.index);
            const size_t m = loop.size();
            RegionPlane* planes = setPlaneCount(m);
            for (size_t i = 0; i < m; ++i) {
                const PolyEdge& e = polyhedron->edges[loop[i]];
                const bool reversed = edgeReversed(e, polyhedron->edges[loop[i + 1 < m ? i + 1 : 0]]);
                const VECTOR s = keyedVertex(reversed ? e.to : e.from);
                const VECTOR d = keyedEdgeDirection(loop[i]);
                const VECTOR l = reversed ? -d : d;
                planes[i] = {s, cross(l, n), Feature{loop[i], VECTOR()}, FeatureType::Edge};
            }
            break;
        }
        case FeatureType::None:
            break;
    }
}
