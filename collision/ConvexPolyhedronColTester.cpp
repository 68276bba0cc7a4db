/*
 * Searches for the closest features of two convex polyhedra. It moves each side's current feature
 * (vertex, edge or face) across the region planes of the other side, one case per call of step,
 * and turns the features it settles on into contact points and normals. setPolyhedra must come
 * first: it starts both sides on vertex 0. The side features are members and persist between
 * calls, so a later frame's search resumes where the last one stopped. closestPoints then reads
 * the two features, and drawRegion shows a side's region planes.
 */
#include "collision/ConvexPolyhedronColTester.h"

#include <cmath>
#include <limits>

#include "core/Console.h"
#include "core/DebugDraw.h"
#include "core/Settings.h"
#include "core/Transform.h"
#include "geometry/Polyhedron.h"

namespace {

/// Tolerance of the height comparisons in the vertex-face case (m).
constexpr float kHeightTolerance = 0.00001f;

/// A shape the search can start on: at least one vertex.
bool usable(const Polyhedron* p) {
    // Vertex 0 is where every search starts, so a shape with no vertices cannot be searched.
    return p != nullptr && !p->vertices.empty();
}

}  // namespace

void ConvexPolyhedronColTester::setPolyhedra(const Polyhedron* a, const Polyhedron* b) {
    polyA = a;
    polyB = b;
    sideA.polyhedron = a;
    sideB.polyhedron = b;
    // When either shape cannot be searched, the sides keep their previous features;
    // findClosestFeatures then returns Continue without stepping.
    if (!usable(a) || !usable(b)) {
        return;
    }
    sideA.feature = Feature{0, VECTOR()};
    sideA.type = FeatureType::Vertex;
    sideB.feature = Feature{0, VECTOR()};
    sideB.type = FeatureType::Vertex;
}

ConvexPolyhedronColTester::Result ConvexPolyhedronColTester::findClosestFeatures(int maxIterations) {
    // A zero or negative budget reports Done at once and leaves both features as they were.
    if (maxIterations <= 0) {
        return Done;
    }
    if (!usable(polyA) || !usable(polyB)) {
        return Continue;
    }
    Result result = Continue;
    int continued = 0;
    for (int i = 0; i < maxIterations; ++i) {
        // The side pointers are set again before every step, so the cases always read the shapes
        // given to setPolyhedra.
        sideA.polyhedron = polyA;
        sideB.polyhedron = polyB;
        if (!sideA.hasFeature() || !sideB.hasFeature()) {
            break;
        }
        result = step();
        if (result != Continue) {
            break;
        }
        ++continued;
    }
    // A message is written only when exactly kCycleReportSteps steps in a row all returned
    // Continue.
    if (continued == kCycleReportSteps) {
        consoleWrite(ConsoleLevel::Info, "uhoh\n");
    }
    return result;
}

ConvexPolyhedronColTester::Result ConvexPolyhedronColTester::step() {
    const FeatureType a = sideA.type;
    const FeatureType b = sideB.type;
    // Each mixed case has one handler. The mirrored order passes the sides swapped, so the vertex
    // or edge side always comes first.
    if (a == FeatureType::Vertex && b == FeatureType::Vertex) {
        return vertexVertex(sideA, sideB);
    }
    if (a == FeatureType::Vertex && b == FeatureType::Edge) {
        return vertexEdge(sideA, sideB);
    }
    if (a == FeatureType::Edge && b == FeatureType::Vertex) {
        return vertexEdge(sideB, sideA);
    }
    if (a == FeatureType::Vertex && b == FeatureType::Face) {
        return vertexFace(sideA, sideB);
    }
    if (a == FeatureType::Face && b == FeatureType::Vertex) {
        return vertexFace(sideB, sideA);
    }
    if (a == FeatureType::Edge && b == FeatureType::Face) {
        return edgeFace(sideA, sideB);
    }
    if (a == FeatureType::Face && b == FeatureType::Edge) {
        return edgeFace(sideB, sideA);
    }
    if (a == FeatureType::Edge && b == FeatureType::Edge) {
        // Each direction clips the other edge against one side's region and moves only that
        // side; when neither finds a move, the two edges are closest.
        Result r = edgeEdge(sideA, sideB);
        if (r != Settled) {
            return r;
        }
        r = edgeEdge(sideB, sideA);
        if (r != Settled) {
            return r;
        }
        edgeEdgeWitnesses(sideA, sideB);
        return Done;
    }
    // Face against face: no case turns a side into a face while the other holds one.
    return Continue;
}

// Checks v's vertex against r's region planes and returns true when the vertex lies inside all of
// them (plane = -1). A plane counts as violated only below -kClipTolerance. Without pickDeepest,
// the first violated plane is returned. With it, the most negative one is: with distances 0.2,
// -0.3 and -0.5, plane 2 is chosen.
bool ConvexPolyhedronColTester::clipVertex(TesterSide& v, TesterSide& r, bool pickDeepest, int& plane) {
    r.buildRegion();
    const VECTOR p = v.vertexPosition();
    plane = -1;
    float deepest = 0.0f;
    const int count = static_cast<int>(r.region.size());
    for (int k = 0; k < count; ++k) {
        const float s = r.planeDistance(k, p);
        if (s < -kClipTolerance) {
            if (!pickDeepest) {
                plane = k;
                return false;
            }
            if (plane < 0 || s < deepest) {
                deepest = s;
                plane = k;
            }
        }
    }
    return plane < 0;
}

ConvexPolyhedronColTester::Result ConvexPolyhedronColTester::vertexVertex(TesterSide& a, TesterSide& b) {
    int plane;
    // If b's vertex lies outside a's region, a moves across the violated plane. Otherwise b must
    // also hold a's vertex for the pair to be closest, or b moves.
    if (!clipVertex(b, a, false, plane)) {
        a.moveToPlane(plane);
        return Continue;
    }
    if (clipVertex(a, b, false, plane)) {
        return Done;
    }
    b.moveToPlane(plane);
    return Continue;
}

ConvexPolyhedronColTester::Result ConvexPolyhedronColTester::vertexEdge(TesterSide& v, TesterSide& e) {
    int plane;
    // A vertex outside the edge's region moves the edge side first, before the edge itself is
    // clipped.
    if (!clipVertex(v, e, false, plane)) {
        e.moveToPlane(plane);
        return Continue;
    }

    // Clip the edge to the part inside the vertex's region.
    const VECTOR e0 = e.edgeEndpoint(0);
    const VECTOR e1 = e.edgeEndpoint(1);
    float lambdaL = 0.0f;
    float lambdaU = 1.0f;
    int lower = -1;
    int upper = -1;
    bool stoppedEarly = false;
    v.buildRegion();
    const int count = static_cast<int>(v.region.size());
    // The edge runs from e0 (lambda 0) to e1 (lambda 1). A plane that e0 is inside and e1 is
    // outside lowers the upper bound. With s0 = 0.3 and s1 = -0.1, the cut is at 0.3 / 0.4 = 0.75.
    // The reverse case raises the lower bound. An edge with both ends outside one plane stops the
    // clipping with lower and upper set to that plane.
    for (int k = 0; k < count; ++k) {
        const float s0 = v.planeDistance(k, e0);
        const float s1 = v.planeDistance(k, e1);
        if (s0 >= 0.0f && s1 < 0.0f) {
            const float lambda = s0 / (s0 - s1);
            if (lambda < lambdaU) {
                lambdaU = lambda;
                upper = k;
            }
        } else if (s0 < 0.0f && s1 < 0.0f) {
            lower = upper = k;
            stoppedEarly = true;
            break;
        } else if (s0 < 0.0f && s1 >= 0.0f) {
            const float lambda = s0 / (s0 - s1);
            if (lambda > lambdaL) {
                lambdaL = lambda;
                lower = k;
            }
        }
        // An empty clipped interval also stops the clipping. Only when both bounds come from the
        // same plane does the vertex move at once; otherwise the tests below choose.
        if (lambdaL > lambdaU) {
            stoppedEarly = true;
            break;
        }
    }
    if (stoppedEarly && lower == upper) {
        // The whole edge lies beyond one plane: the vertex moves to that edge.
        v.moveToPlane(lower);
        return Continue;
    }

    // At each cut, the distance to the vertex must grow into the region; if it shrinks,
    // the closer points lie beyond the cut and the vertex moves there.
    const VECTOR p = v.vertexPosition();
    const VECTOR d = e1 - e0;
    // The squared distance to the vertex changes along the edge at a rate of 2 dot(d, x - p). At
    // the lower cut, a positive rate means the closer points lie at smaller lambda, beyond plane
    // lower. Either cut point within kTouchDistanceSq of the vertex is reported as Penetrating.
    if (lower >= 0) {
        const VECTOR x = e0 + lambdaL * d;
        if (lengthSq(x - p) <= kTouchDistanceSq) {
            return Penetrating;
        }
        if (dot(d, x - p) > 0.0f) {
            v.moveToPlane(lower);
            return Continue;
        }
    }
    // With no upper cut, the edge leaves the region only through its own end, and nothing bounds
    // it from above.
    if (upper < 0) {
        return Settled;
    }
    const VECTOR x = e0 + lambdaU * d;
    if (lengthSq(x - p) <= kTouchDistanceSq) {
        return Penetrating;
    }
    // At the upper cut, a negative rate means the distance is still falling, so the closer points
    // lie beyond plane upper.
    if (dot(d, x - p) < 0.0f) {
        v.moveToPlane(upper);
        return Continue;
    }
    return Settled;
}

ConvexPolyhedronColTester::Result ConvexPolyhedronColTester::vertexFace(TesterSide& v, TesterSide& f) {
    int plane;
    // The deepest violated plane is taken, so the face side moves towards the neighbour the vertex
    // lies farthest outside of.
    if (!clipVertex(v, f, true, plane)) {
        f.moveToPlane(plane);
        return Continue;
    }

    // e: height of the vertex over the face plane through the first loop edge's start.
    const VECTOR n = f.faceNormal();
    const VECTOR q = f.faceEdgeEndpoint(0, 0);
    const VECTOR p = v.vertexPosition();
    const float e = dot(n, p) - dot(n, q);
    // A vertex within kPlaneContact of the face plane, on either side, counts as touching.
    if (std::fabs(e) <= kPlaneContact) {
        return Penetrating;
    }

    // An incident edge whose far end lies closer to the face plane leads towards it.
    int candidate = -1;
    float best = kFarAway;
    const int edgeCount = v.vertexEdgeCount();
    // An edge qualifies when its far end lies closer to the plane than the vertex by more than
    // kHeightTolerance. Of the qualifying edges, the one with the lowest height h is taken. With e
    // = 0.5 and far-end heights 0.3, 0.5 and 0.1, the edges at 0.3 and 0.1 qualify, and the one at
    // 0.1 is taken. The vertex side then becomes that edge, found through the vertex's edgeRefs.
    for (int i = 0; i < edgeCount; ++i) {
        const float h = dot(n, v.incidentEdgeFarEnd(i)) - dot(n, q);
        const bool closer = (e >= 0.0f && h < e - kHeightTolerance) || (e < 0.0f && h > e + kHeightTolerance);
        if (closer && h < best) {
            best = h;
            candidate = i;
        }
    }
    if (candidate >= 0) {
        v.feature = Feature{v.polyhedron->vertices[v.feature.index].edgeRefs[candidate].edge, VECTOR()};
        v.type = FeatureType::Edge;
        return Continue;
    }
    // No incident edge leads closer, and the vertex lies on or above the plane (within tolerance),
    // so the vertex and face are closest.
    if (e >= -kHeightTolerance) {
        return Done;
    }

    // The vertex lies below the face plane: take the face of f's shape that it lies
    // highest above. No penetration is reported here; a vertex inside the other shape
    // keeps the search moving.
    const Polyhedron& shape = *f.polyhedron;
    int bestFace = -1;
    float bestHeight = std::numeric_limits<float>::lowest();
    // Faces with no edges are skipped, since their plane point comes from the first edge's start
    // vertex. The side keeps type Face and only its index changes.
    for (size_t j = 0; j < shape.faces.size(); ++j) {
        const PolyFace& face = shape.faces[j];
        if (face.edgeIndices.empty()) {
            continue;
        }
        const VECTOR nj = toWorldDirection(shape.pose(), face.normal);
        const VECTOR qj =
            toWorld(shape.pose(), shape.vertices[shape.edges[face.edgeIndices[0]].from].position);
        const float h = dot(nj, p) - dot(nj, qj);
        if (h > bestHeight) {
            bestHeight = h;
            bestFace = static_cast<int>(j);
        }
    }
    if (bestFace >= 0) {
        f.feature.index = bestFace;
    }
    return Continue;
}

void ConvexPolyhedronColTester::closestPoints(VECTOR& pointA, VECTOR& normalA, VECTOR& pointB,
                                              VECTOR& normalB) {
    sideA.polyhedron = polyA;
    sideB.polyhedron = polyB;
    // If either side has no feature, the four outputs keep the values passed in.
    if (!sideA.hasFeature() || !sideB.hasFeature()) {
        return;
    }
    const FeatureType a = sideA.type;
    const FeatureType b = sideB.type;

    if ((a == FeatureType::Vertex && b == FeatureType::Vertex) ||
        (a == FeatureType::Edge && b == FeatureType::Edge)) {
        // The vertex-vertex case uses the vertex positions, and the edge-edge case uses the
        // witnesses that edgeEdgeWitnesses stored. normalA points from A's point towards B's.
        if (a == FeatureType::Vertex) {
            pointA = sideA.vertexPosition();
            pointB = sideB.vertexPosition();
        } else {
            pointA = sideA.feature.witness;
            pointB = sideB.feature.witness;
        }
        normalA = normalise(pointB - pointA);
        normalB = -normalA;
        return;
    }

    if ((a == FeatureType::Vertex && b == FeatureType::Edge) ||
        (a == FeatureType::Edge && b == FeatureType::Vertex)) {
        TesterSide& vs = a == FeatureType::Vertex ? sideA : sideB;
        TesterSide& es = a == FeatureType::Vertex ? sideB : sideA;
        // Foot of the vertex on the edge's line (not limited to the segment).
        const VECTOR v = vs.vertexPosition();
        const VECTOR e0 = es.edgeEndpoint(0);
        const VECTOR d = es.edgeDirection();
        const float dd = lengthSq(d);
        // A degenerate edge (zero length) uses e0 as the foot. The normal of the vertex side
        // points from the vertex to the foot, and the edge side gets the opposite.
        const VECTOR x = dd > 0.0f ? e0 + d * (dot(v - e0, d) / dd) : e0;
        const VECTOR nv = normalise(x - v);
        if (a == FeatureType::Vertex) {
            pointA = v;
            normalA = nv;
            pointB = x;
            normalB = -nv;
        } else {
            pointA = x;
            normalA = -nv;
            pointB = v;
            normalB = nv;
        }
        return;
    }

    if ((a == FeatureType::Vertex && b == FeatureType::Face) ||
        (a == FeatureType::Face && b == FeatureType::Vertex)) {
        TesterSide& vs = a == FeatureType::Vertex ? sideA : sideB;
        TesterSide& fs = a == FeatureType::Vertex ? sideB : sideA;
        // Foot of the vertex on the face plane.
        const VECTOR v = vs.vertexPosition();
        const VECTOR n = fs.faceNormal();
        const VECTOR q = fs.faceEdgeEndpoint(0, 0);
        // Subtracting the vertex's height along n gives its foot on the face plane. The face
        // side's normal is n, and the vertex side gets -n. Any other pairing of features leaves
        // the outputs as passed in.
        const VECTOR x = v - n * dot(v - q, n);
        if (a == FeatureType::Vertex) {
            pointA = v;
            normalA = -n;
            pointB = x;
            normalB = n;
        } else {
            pointA = x;
            normalA = n;
            pointB = v;
            normalB = -n;
        }
    }
}

void ConvexPolyhedronColTester::drawRegion(DebugDraw* renderer, std::span<const RegionPlane> region,
                                           int marked) {
    // A null renderer draws nothing. Only the plane at index marked is drawn as a plane, and the
    // others as direction arrows, so marked = -1 draws every plane as an arrow.
    if (renderer == nullptr) {
        return;
    }
    for (size_t k = 0; k < region.size(); ++k) {
        if (static_cast<int>(k) == marked) {
            renderer->drawPlane(region[k].point, region[k].normal);
        } else {
            renderer->drawDirection(region[k].point, region[k].normal);
        }
    }
}
