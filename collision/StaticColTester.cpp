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

bool sameBits(const VECTOR& a, const VECTOR& b) {
    return std::memcmp(&a, &b, sizeof(VECTOR)) == 0;
}

}  // namespace

bool StaticColTester::test(const VECTOR& boxMin, const VECTOR& boxMax, int& vertexTests, VECTOR& pointA,
                           VECTOR& normalA, VECTOR& pointB, VECTOR& normalB) {
    const TRANSFORM& staticPose = staticShape->pose();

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
    const TerrainFaces* terrain =
        terrainFaces != nullptr && terrainFaces->source() == staticShape ? terrainFaces : nullptr;

    Probe probe(movingShape->pose());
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
    for (int f : faceList) {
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
        testFace(probe, support, found);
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

void StaticColTester::testFace(Probe& probe, const VECTOR& support, bool& found) const {
    const int r = testVertex(support, probe);
    if (r == 1) {
        found = true;
        return;
    }
    if (r != 0) {
        return;
    }
    // Deep enough but beside the face: every vertex, moved out by the skin towards the face,
    // may still land inside it.
    for (const PolyVertex& vertex : movingShape->vertices) {
        if (testVertex(vertex.position + kCollisionSkin * probe.d, probe) == 1) {
            found = true;
        }
    }
}

int StaticColTester::testVertex(const VECTOR& v, Probe& probe) {
    ++probe.vertexTests;
    const float o = dot(v - probe.q, probe.d);
    if (o < 0.0f || o < probe.best) {
        return -1;
    }
    const VECTOR p = probe.moving.toWorld(v - probe.d * o);
    // Inside the face when p sees every edge turning the same way as the closing edge.
    const std::span<const VECTOR> c = probe.corners;
    const size_t k = c.size();
    const VECTOR ref = cross(c[k - 1] - p, c[0] - p);
    for (size_t i = 0; i + 1 < k; ++i) {
        if (dot(cross(c[i] - p, c[i + 1] - p), ref) < 0.0f) {
            return 0;
        }
    }

    // The terrain's outward normal n points from the terrain (A) towards the moving shape (B),
    // as every contact's normalA does; the contact then measures the depth o as overlap.
    probe.pointA = p;
    probe.normalA = probe.n;
    probe.pointB = probe.moving.toWorld(v);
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
