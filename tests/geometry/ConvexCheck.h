// Validator of a closed convex polyhedron as the collision testers expect it: Euler's
// V - E + F = 2, every edge in exactly two faces that run along it in opposite directions,
// closed planar face loops with unit normals, and every vertex behind or on every face plane.
// Needs rebuildAdjacency to have run.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Polyhedron.h"

/// Slack of the plane tests (m): two steps of the shrink.
inline constexpr float kConvexPlaneTolerance = 0.002f;
/// Slack of the unit length of a face normal.
inline constexpr float kUnitNormalTolerance = 1e-4f;

// Checks run in order and the first broken rule ends the check with a message naming the element,
// so each later rule can rely on the earlier ones; tol bounds both the corner-on-plane and the
// vertex-in-front tests, and the clean-up test passes a tighter 1e-4.
inline ::testing::AssertionResult isClosedConvex(const Polyhedron& p, float tol = kConvexPlaneTolerance) {
    const int vertexCount = static_cast<int>(p.vertices.size());
    const int edgeCount = static_cast<int>(p.edges.size());
    const int faceCount = static_cast<int>(p.faces.size());
    // An empty shape gets its own message here; it would also fail the Euler test below, as 0 - 0
    // + 0 is not 2.
    if (faceCount == 0) {
        return ::testing::AssertionFailure() << "no faces";
    }
    // A cube, for example, gives 8 - 12 + 6 = 2.
    if (vertexCount - edgeCount + faceCount != 2) {
        return ::testing::AssertionFailure()
               << "V - E + F = " << vertexCount << " - " << edgeCount << " + " << faceCount << " is not 2";
    }
    // Ends are checked in a pass of their own so that every later loop can index vertices by them
    // without a bounds check.
    for (int e = 0; e < edgeCount; ++e) {
        const PolyEdge& edge = p.edges[e];
        if (edge.from < 0 || edge.from >= vertexCount || edge.to < 0 || edge.to >= vertexCount ||
            edge.from == edge.to) {
            return ::testing::AssertionFailure()
                   << "edge " << e << " has bad ends " << edge.from << "," << edge.to;
        }
    }
    // uses[e] counts the face loops that list edge e; it is read only after all faces are seen.
    std::vector<int> uses(edgeCount, 0);
    for (int f = 0; f < faceCount; ++f) {
        const PolyFace& face = p.faces[f];
        const int n = static_cast<int>(face.edgeIndices.size());
        // A loop of fewer than three edges cannot bound a face.
        if (n < 3) {
            return ::testing::AssertionFailure() << "face " << f << " has " << n << " edges";
        }
        for (int e : face.edgeIndices) {
            if (e < 0 || e >= edgeCount) {
                return ::testing::AssertionFailure() << "face " << f << " names edge " << e;
            }
            ++uses[e];
        }
        // Each edge must share a corner with the next, the last wrapping to the first: with n = 4,
        // k = 3 pairs entry 3 with entry 0. Only a shared corner is required, not which end it is.
        for (int k = 0; k < n; ++k) {
            const PolyEdge& a = p.edges[face.edgeIndices[k]];
            const PolyEdge& b = p.edges[face.edgeIndices[(k + 1) % n]];
            if (a.from != b.from && a.from != b.to && a.to != b.from && a.to != b.to) {
                return ::testing::AssertionFailure() << "loop of face " << f << " is open at position " << k;
            }
        }
        // The plane offsets below are distances only for a unit normal.
        if (std::fabs(length(face.normal) - 1.0f) > kUnitNormalTolerance) {
            return ::testing::AssertionFailure()
                   << "face " << f << " normal has length " << length(face.normal);
        }
        // Any corner of the face serves as the plane's point; this one is the start of its first
        // edge.
        const VECTOR& q = p.vertices[p.edges[face.edgeIndices[0]].from].position;
        for (int e : face.edgeIndices) {
            for (int v : {p.edges[e].from, p.edges[e].to}) {
                float off = dot(face.normal, p.vertices[v].position - q);
                if (std::fabs(off) > tol) {
                    return ::testing::AssertionFailure()
                           << "corner " << v << " is " << off << " off face " << f;
                }
            }
        }
        // Each vertex, the face's own included, is tested; those already lie within tol of the
        // plane.
        for (int v = 0; v < vertexCount; ++v) {
            float above = dot(face.normal, p.vertices[v].position - q);
            if (above > tol) {
                return ::testing::AssertionFailure()
                       << "vertex " << v << " is " << above << " in front of face " << f;
            }
        }
    }
    // Runs after every face so that uses holds final counts; an edge needs two loops and two
    // different faces set as forward and backward.
    for (int e = 0; e < edgeCount; ++e) {
        const PolyEdge& edge = p.edges[e];
        if (uses[e] != 2 || edge.forwardFace < 0 || edge.backwardFace < 0 ||
            edge.forwardFace == edge.backwardFace) {
            return ::testing::AssertionFailure()
                   << "edge " << e << " is in " << uses[e] << " loops (forward " << edge.forwardFace
                   << ", backward " << edge.backwardFace << ")";
        }
    }
    return ::testing::AssertionSuccess();
}
