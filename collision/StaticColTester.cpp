#include "collision/StaticColTester.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "collision/FlatOctree.h"
#include "collision/TerrainFaces.h"
#include "core/Intersect.h"
#include "core/Settings.h"
#include "core/Transform.h"
#include "geometry/OctreeNode.h"
#include "geometry/Polyhedron.h"

void StaticColTester::setShapes(const Polyhedron* staticShape, const Polyhedron* movingShape) {
    this->staticShape = staticShape;
    this->movingShape = movingShape;
}

namespace {

bool sameBits(const VECTOR& a, const VECTOR& b) { return std::memcmp(&a, &b, sizeof(VECTOR)) == 0; }

}  // namespace

bool StaticColTester::test(const VECTOR& boxMin, const VECTOR& boxMax, int& vertexTests, VECTOR& pointA,
                           VECTOR& normalA, VECTOR& pointB, VECTOR& normalB) {
    const TRANSFORM& staticPose = staticShape->pose;

    // The query node follows the object: up to the first cell containing the box, then down
    // to the deepest one that still does. Querying from any containing cell gives the same
    // set as querying from the root.
    StaticScratch& buffers = scratch != nullptr ? *scratch : ownScratch;
    buffers.faces.clear();
    buffers.edges.clear();
    if (node != nullptr) {
        node = node->ascendToContaining(boxMin, boxMax);
        if (OctreeNode* deeper = node->findDeepestContaining(boxMin, boxMax)) {
            node = deeper;
        }
        if (flatOctree != nullptr) {
            flatOctree->query(node, boxMin, boxMax, buffers.faces, buffers.edges);
        } else {
            node->query(boxMin, boxMax, buffers.faces, buffers.edges, *staticShape);
        }
    }
    faceList = buffers.faces;
    edgeList = buffers.edges;
    // Nothing near the box: no test to run, and no pose to map (most objects of a pile stand
    // on others, away from the terrain).
    if (faceList.empty() && edgeList.empty()) {
        return false;
    }
    const PoseMapping staticMapping(staticPose);
    std::vector<VECTOR>& faceCorners = buffers.faceCorners;

    // The terrain's faces in the world come from the shared table when it describes this
    // shape; otherwise each face is mapped here.
    TerrainFaces* terrain =
        terrainFaces != nullptr && terrainFaces->source() == staticShape ? terrainFaces : nullptr;
    if (terrain != nullptr) {
        terrain->setPose(staticPose);
    }

    // A face listed more than once is replayed from its first test, which the shared scratch
    // keeps when it is sized for this terrain.
    const bool recording = terrain != nullptr && buffers.faceCall.size() == staticShape->faces.size();
    if (recording) {
        buffers.faceResults.clear();
        buffers.vertexResultCount = 0;
        if (++buffers.call == 0) {
            std::fill(buffers.faceCall.begin(), buffers.faceCall.end(), 0u);
            buffers.call = 1;
        }
    }

    Probe probe(movingShape->pose);
    bool found = false;
    // Faces with the same normal ask for the support vertex of the same direction d (all of
    // a flat ground do): the table lookup, with its three trigonometric calls, is made once
    // for each run of equal directions.
    bool haveSupport = false;
    VECTOR supportDirection;
    VECTOR support;
    // Likewise the direction into the face is mapped once for each run of equal normals.
    bool haveDirection = false;
    VECTOR directionNormal;
    VECTOR direction;
    // And a first corner that the face before shared (the faces of a grid cell often start
    // at the same corner) is mapped once.
    bool haveCorner = false;
    VECTOR cornerWorld;
    VECTOR cornerLocal;
    const int vertexCount = static_cast<int>(movingShape->vertices.size());
    for (int f : faceList) {
        if (recording && buffers.faceCall[f] == buffers.call) {
            // Listed again: the same d, q and support vertex as the first time, and its corners
            // (at least three) from the table. Only a vertex inside the face at least as deep
            // as the best can take the contact, so with none such the replay just counts the
            // tests it would run: the support vertex, and every vertex when the support lies
            // deep enough beside the face.
            FaceResult& first = buffers.faceResults[static_cast<size_t>(buffers.faceResultOf[f])];
            if (first.reach < probe.best) {
                const VertexResult& s = first.supportResult;
                const bool beside = !(s.depth < 0.0f || s.depth < probe.best) && s.inside == 0;
                probe.vertexTests += beside ? 1 + vertexCount : 1;
                continue;
            }
            probe.corners = terrain->corners(f);
            probe.n = terrain->normal(f);
            probe.d = first.d;
            probe.q = first.q;
            testFace(probe, &first, true, &buffers, found);
            continue;
        }
        if (terrain != nullptr) {
            probe.corners = terrain->corners(f);
            if (probe.corners.size() < 3) {
                continue;
            }
            probe.n = terrain->normal(f);
        } else {
            staticShape->facePolygon(f, faceCorners);
            if (faceCorners.size() < 3) {
                continue;
            }
            for (VECTOR& c : faceCorners) {
                c = staticMapping.toWorld(c);
            }
            probe.corners = faceCorners;
            probe.n = staticMapping.toWorldDirection(staticShape->faces[f].normal);
        }

        FaceResult* record = nullptr;
        if (recording) {
            if (buffers.faceResults.size() < buffers.faceResults.capacity()) {
                buffers.faceCall[f] = buffers.call;
                buffers.faceResultOf[f] = static_cast<int>(buffers.faceResults.size());
                record = &buffers.faceResults.emplace_back();
            }
        }

        if (!haveDirection || !sameBits(probe.n, directionNormal)) {
            direction = probe.moving.toLocalDirection(-probe.n);
            directionNormal = probe.n;
            haveDirection = true;
        }
        probe.d = direction;
        if (!haveCorner || !sameBits(probe.corners[0], cornerWorld)) {
            cornerLocal = probe.moving.toLocal(probe.corners[0]);
            cornerWorld = probe.corners[0];
            haveCorner = true;
        }
        probe.q = cornerLocal;
        // The vertex reaching farthest towards the face rules the face out when it stays above.
        if (!haveSupport || !sameBits(probe.d, supportDirection)) {
            // supportVertex keeps its output when no candidate reaches forward: start at zero.
            support = VECTOR();
            movingShape->supportVertex(probe.d, support);
            supportDirection = probe.d;
            haveSupport = true;
        }
        FaceResult local;
        FaceResult& result = record != nullptr ? *record : local;
        result.d = probe.d;
        result.q = probe.q;
        result.support = support;
        testFace(probe, &result, false, record != nullptr ? &buffers : nullptr, found);
    }

    for (int e : edgeList) {
        const PolyEdge& edge = staticShape->edges[e];
        VECTOR e0 = probe.moving.toLocal(staticMapping.toWorld(staticShape->vertices[edge.from].position));
        VECTOR e1 = probe.moving.toLocal(staticMapping.toWorld(staticShape->vertices[edge.to].position));
        // Outward normal of the edge: the mean direction of its faces' normals.
        VECTOR m;
        if (edge.forwardFace >= 0) {
            m += staticShape->faces[edge.forwardFace].normal;
        }
        if (edge.backwardFace >= 0) {
            m += staticShape->faces[edge.backwardFace].normal;
        }
        m = staticMapping.toWorldDirection(normalise(m));
        testEdge(e0, e1, m, probe, buffers.shapeCorners);
    }

    vertexTests += probe.vertexTests;
    if (found) {
        pointA = probe.pointA;
        normalA = probe.normalA;
        pointB = probe.pointB;
        normalB = probe.normalB;
    }
    return found;
}

void StaticColTester::testFace(Probe& probe, FaceResult* record, bool replay,
                               StaticScratch* kept, bool& found) const {
    // A replay changes nothing but the comparisons with the best depth, which has only grown
    // since the first test; everything else is what the first test computed.
    const int r = testVertex(record->support, probe, record->supportResult, replay);
    if (!replay) {
        noteReach(*record, record->supportResult);
    }
    if (r == 1) {
        found = true;
        return;
    }
    if (r != 0) {
        return;
    }
    // Deep enough but beside the face: every vertex, moved out by the skin towards the face,
    // may still land inside it. Its results are kept when there is room for them all.
    const int count = static_cast<int>(movingShape->vertices.size());
    VertexResult* results = nullptr;
    bool known = false;
    if (kept != nullptr) {
        if (replay && record->firstVertex >= 0) {
            results = kept->vertexResults.data() + record->firstVertex;
            known = true;
        } else if (!replay && kept->vertexResultCount + static_cast<size_t>(count) <= kept->vertexResults.size()) {
            record->firstVertex = static_cast<int>(kept->vertexResultCount);
            kept->vertexResultCount += static_cast<size_t>(count);
            results = kept->vertexResults.data() + record->firstVertex;
        }
    }
    for (int i = 0; i < count; ++i) {
        VertexResult local;
        VertexResult& result = results != nullptr ? results[i] : local;
        const VECTOR v = movingShape->vertices[static_cast<size_t>(i)].position + kCollisionSkin * probe.d;
        if (testVertex(v, probe, result, known) == 1) {
            found = true;
        }
        if (!replay) {
            noteReach(*record, result);
        }
    }
}

void StaticColTester::noteReach(FaceResult& record, const VertexResult& result) {
    if (result.inside != 1) {
        return;
    }
    if (std::isnan(result.depth)) {
        record.reach = std::numeric_limits<float>::infinity();
    } else if (result.depth > record.reach) {
        record.reach = result.depth;
    }
}

int StaticColTester::testVertex(const VECTOR& v, Probe& probe, VertexResult& result, bool known) {
    ++probe.vertexTests;
    if (!known) {
        result.depth = dot(v - probe.q, probe.d);
        result.inside = -1;
    }
    const float o = result.depth;
    if (o < 0.0f || o < probe.best) {
        return -1;
    }
    if (result.inside < 0) {
        const VECTOR p = probe.moving.toWorld(v - probe.d * o);
        // Inside the face when p sees every edge turning the same way as the closing edge.
        const std::span<const VECTOR> c = probe.corners;
        const size_t k = c.size();
        const VECTOR ref = cross(c[k - 1] - p, c[0] - p);
        result.inside = 1;
        for (size_t i = 0; i + 1 < k; ++i) {
            if (dot(cross(c[i] - p, c[i + 1] - p), ref) < 0.0f) {
                result.inside = 0;
                break;
            }
        }
        if (result.inside == 1) {
            result.pointA = p;
            result.pointB = probe.moving.toWorld(v);
        }
    }
    if (result.inside == 0) {
        return 0;
    }

    // The terrain's outward normal n points from the terrain (A) towards the moving shape (B),
    // as every contact's normalA does; the contact then measures the depth o as overlap.
    probe.pointA = result.pointA;
    probe.normalA = probe.n;
    probe.pointB = result.pointB;
    probe.normalB = -probe.n;
    probe.best = o;
    return 1;
}

void StaticColTester::testEdge(const VECTOR& e0, const VECTOR& e1, const VECTOR& m, Probe& probe,
                               std::vector<VECTOR>& shapeCorners) {
    int faceCount = static_cast<int>(movingShape->faces.size());
    for (int g = 0; g < faceCount; ++g) {
        movingShape->facePolygon(g, shapeCorners);
        if (shapeCorners.size() < 3) {
            continue;
        }
        float t = segmentHitsPolygon(shapeCorners, e0, e1);
        if (!(t >= 0.0f && t <= 1.0f)) {
            continue;
        }
        // Depth of the crossing point x below the unshrunk surface, along the ray from the
        // shape's origin through x.
        VECTOR x = e0 + t * (e1 - e0);
        float r = length(x);
        VECTOR u = r == 0.0f ? x : VECTOR(x.x / r, x.y / r, x.z / r);
        float s = movingShape->surfaceRadius(u);
        float depth = std::max(s - r, 0.0f);
        if (probe.best <= depth) {
            probe.pointA = probe.moving.toWorld(x);
            probe.normalA = m;
            probe.pointB = probe.moving.toWorld(u * s);
            probe.normalB = -m;
            probe.best = depth;
        }
    }
}
