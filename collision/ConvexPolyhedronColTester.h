// ConvexPolyhedronColTester: closest features of two convex polyhedra by feature tracking.
// Each side holds a current feature (vertex, edge or face) of its polyhedron. A step tests
// each feature against the Voronoi region of the other, a list of planes: either both lie in
// each other's regions (the features are closest), or a violated plane names the
// neighbouring feature to move to, or the features meet (penetration). A region is built
// when a case first reads it: a vertex against a face, or an edge against a face, reads
// only the face's. The features stay from frame to frame, so a resting pair ends after one
// step.
//
// Terms: V a vertex position; E0, E1 an edge's `from` and `to` ends, d = E1 - E0 and
// P(lambda) = E0 + lambda d; s0, s1 the signed distances of E0 and E1 from a region plane
// and lambda = s0 / (s0 - s1) the parameter where the segment crosses it; [lambdaL, lambdaU]
// the part of the segment inside a region, entered through the lower plane and left
// through the upper plane.
#pragma once

#include <span>

#include "collision/TesterSide.h"
#include "core/Vector.h"

class DebugDraw;
class Polyhedron;

class ConvexPolyhedronColTester {
  public:
    /// Outcome of a search and of each case.
    enum Result : int {
        Done = 0,         // closest features found
        Continue = 1,     // a side moved to another feature
        Penetrating = 2,  // the shapes overlap
        Settled = 3,      // the case found nothing to change
    };

    /// A vertex violates a region plane when its signed distance is below minus this (m).
    static constexpr float kClipTolerance = 0.00001f;
    /// A clipped edge point this close to the other feature means contact (m^2).
    static constexpr float kTouchDistanceSq = 1.0000001e-6f;
    /// A vertex or a clipped edge end within this height of a face plane touches the face:
    /// penetration (m).
    static constexpr float kPlaneContact = 0.001f;
    /// Steps of Continue after which a search is reported as cycling (steps).
    static constexpr int kCycleReportSteps = 200;

    virtual ~ConvexPolyhedronColTester() = default;

    /// Stores the two shapes and starts both sides at vertex 0. When either shape has no
    /// vertex, the shapes are stored and the features left as they are: every search on
    /// the pair then returns at once.
    void setPolyhedra(const Polyhedron* a, const Polyhedron* b);
    /// Runs at most maxIterations steps from the current features and returns the last
    /// step's result (Done at once when maxIterations <= 0). A shape without vertices (or a
    /// side without a valid feature) returns Continue without touching the features. A
    /// search of exactly kCycleReportSteps moving steps prints "uhoh" on the console.
    Result findClosestFeatures(int maxIterations);
    /// Closest points and unit normals (normalA from A towards B, normalB = -normalA) from
    /// the current features, world space. Left unchanged for a face with an edge, and for
    /// a side without a valid feature.
    void closestPoints(VECTOR& pointA, VECTOR& normalA, VECTOR& pointB, VECTOR& normalB);
    /// Arrows along the plane normals of a region; plane `marked` drawn as a square instead.
    static void drawRegion(DebugDraw* renderer, std::span<const RegionPlane> region, int marked);

    // The cases build the regions they read (TesterSide::buildRegion) before reading them.

    /// Tests the vertex of side v against the region of side r. Returns true when no plane
    /// is violated; otherwise plane is the first violated one, or with pickDeepest the one
    /// with the most negative distance (the first on ties).
    static bool clipVertex(TesterSide& v, TesterSide& r, bool pickDeepest, int& plane);
    static Result vertexVertex(TesterSide& a, TesterSide& b);
    static Result vertexEdge(TesterSide& v, TesterSide& e);
    static Result vertexFace(TesterSide& v, TesterSide& f);
    static Result edgeFace(TesterSide& e, TesterSide& f);
    static Result edgeEdge(TesterSide& x, TesterSide& y);
    static void edgeEdgeWitnesses(TesterSide& a, TesterSide& b);

    TesterSide sideA;                               // feature of polyA
    TesterSide sideB;                               // feature of polyB
    const Polyhedron* polyA = nullptr;              // shape of the pair's objectA
    const Polyhedron* polyB = nullptr;              // shape of the pair's objectB
    ConvexPolyhedronColTester* poolNext = nullptr;  // by the pool
    ConvexPolyhedronColTester* poolPrev = nullptr;  // by the pool

  private:
    /// One step: the case for the pair of feature types.
    Result step();
};
