#include "collision/StaticColTester.h"

#include <algorithm>

#include "core/Intersect.h"
#include "core/Transform.h"
#include "geometry/OctreeNode.h"
#include "geometry/Polyhedron.h"

void StaticColTester::setShapes(const Polyhedron* staticShape, const Polyhedron* movingShape) {
    this->staticShape = staticShape;
    this->movingShape = movingShape;
}

bool StaticColTester::test(const VECTOR& boxMin, const VECTOR& boxMax, int& vertexTests, VECTOR& pointA,
                           VECTOR& normalA, VECTOR& pointB, VECTOR& normalB) {
    const TRANSFORM& staticPose = staticShape->pose;
    const TRANSFORM& movingPose = movingShape->pose;

    // The query node follows the object: up to the first cell containing the box, then down
    // to the deepest one that still does. Querying from any containing cell gives the same
    // set as querying from the root.
    faceList.clear();
    edgeList.clear();
    if (node != nullptr) {
        node = node->ascendToContaining(boxMin, boxMax);
        if (OctreeNode* deeper = node->findDeepestContaining(boxMin, boxMax)) {
            node = deeper;
        }
        node->query(boxMin, boxMax, faceList, edgeList, *staticShape);
    }

    Probe probe;
    bool found = false;
    for (int f : faceList) {
        staticShape->facePolygon(f, faceCorners);
        if (faceCorners.size() < 3) {
            continue;
        }
        for (VECTOR& c : faceCorners) {
            c = toWorld(staticPose, c);
        }
        probe.n = toWorldDirection(staticPose, staticShape->faces[f].normal);
        probe.d = toLocalDirection(movingPose, -probe.n);
        probe.q = toLocal(movingPose, faceCorners[0]);

        // The vertex reaching farthest towards the face rules the face out when it stays above.
        VECTOR v;
        movingShape->supportVertex(probe.d, v);
        int r = testVertex(v, probe);
        if (r == 1) {
            found = true;
        } else if (r == 0) {
            // Deep enough but beside the face: every vertex, moved out by the skin towards the
            // face, may still land inside it.
            for (const PolyVertex& pv : movingShape->vertices) {
                if (testVertex(pv.position + kSkin * probe.d, probe) == 1) {
                    found = true;
                }
            }
        }
    }

    for (int e : edgeList) {
        const PolyEdge& edge = staticShape->edges[e];
        VECTOR e0 = toLocal(movingPose, toWorld(staticPose, staticShape->vertices[edge.from].position));
        VECTOR e1 = toLocal(movingPose, toWorld(staticPose, staticShape->vertices[edge.to].position));
        // Outward normal of the edge: the mean direction of its faces' normals.
        VECTOR m;
        if (edge.forwardFace >= 0) {
            m += staticShape->faces[edge.forwardFace].normal;
        }
        if (edge.backwardFace >= 0) {
            m += staticShape->faces[edge.backwardFace].normal;
        }
        m = toWorldDirection(staticPose, normalise(m));
        testEdge(e0, e1, m, probe);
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

int StaticColTester::testVertex(const VECTOR& v, Probe& probe) const {
    ++probe.vertexTests;
    float o = dot(v - probe.q, probe.d);
    if (o < 0.0f || o < probe.best) {
        return -1;
    }
    const TRANSFORM& movingPose = movingShape->pose;
    VECTOR p = toWorld(movingPose, v - probe.d * o);

    // Inside the face when p sees every edge turning the same way as the closing edge.
    const std::vector<VECTOR>& c = faceCorners;
    size_t k = c.size();
    VECTOR ref = cross(c[k - 1] - p, c[0] - p);
    for (size_t i = 0; i + 1 < k; ++i) {
        if (dot(cross(c[i] - p, c[i + 1] - p), ref) < 0.0f) {
            return 0;
        }
    }

    // The terrain's outward normal n points from the terrain (A) towards the moving shape (B),
    // as every contact's normalA does; the contact then measures the depth o as overlap.
    probe.pointA = p;
    probe.normalA = probe.n;
    probe.pointB = toWorld(movingPose, v);
    probe.normalB = -probe.n;
    probe.best = o;
    return 1;
}

void StaticColTester::testEdge(const VECTOR& e0, const VECTOR& e1, const VECTOR& m, Probe& probe) {
    const TRANSFORM& movingPose = movingShape->pose;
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
            probe.pointA = toWorld(movingPose, x);
            probe.normalA = m;
            probe.pointB = toWorld(movingPose, u * s);
            probe.normalB = -m;
            probe.best = depth;
        }
    }
}
