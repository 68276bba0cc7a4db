// TesterSide: one polyhedron's half of the convex closest-feature tester. It holds the
// side's current feature (a vertex, an edge or a face), the Voronoi region of that feature
// as a list of bounding planes, and lazily filled world-space copies of the polyhedron's
// geometry.
//
// World images use the polyhedron's `pose`: a point p maps to rotate(q, p * s) + t and a
// direction d to rotate(q, d * s), neither renormalised (* is the componentwise product).
//
// The caches hold world vertex positions, edge directions and face normals by their index
// in the polyhedron and are keyed by (polyhedron, poseStamp): a new pose empties them, so
// each value is computed at most once per pose however often the search moves between
// features that share it. Elements beyond a cache's fixed size are computed on every call
// instead of cached, so large shapes still get their complete regions. The region itself is
// kept until the feature or the pose changes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Transform.h"
#include "core/Vector.h"
#include "geometry/Polyhedron.h"

/// Kind of feature a side holds; the values are part of the tester's interface.
enum class FeatureType : int { Face = 0, Vertex = 1, Edge = 2, None = 3 };

/// A feature of one polyhedron: an index into its faces, vertices or edges.
struct Feature {
    int index = -1;  // face, vertex or edge index by the owner's type; -1 none
    VECTOR witness;  // world point on the feature, written when an edge-edge search ends
};

/// One bounding plane of a feature's Voronoi region, in world space. A point P is on the
/// region's side when dot(normal, P) - dot(normal, point) is not negative.
struct RegionPlane {
    VECTOR point;               // world point on the plane
    VECTOR normal;              // into the region, not normalised
    Feature neighbour;          // the feature beyond the plane (witness zero)
    FeatureType neighbourType;  // its type
};

/// A cached world-space vector and the key it was computed for: it holds a value for the
/// current key when its generation is the side's keyGeneration.
struct CachedVector {
    uint32_t generation = 0;  // keyGeneration when value was computed; 0 never
    VECTOR value;             // world point or direction
};

class TesterSide {
  public:
    /// Vertices whose world position is cached (entries).
    static constexpr int kVertexCache = 64;
    /// Edges whose world direction is cached (entries).
    static constexpr int kEdgeCache = 64;
    /// Faces whose world normal is cached (entries).
    static constexpr int kFaceCache = 32;
    /// Region planes reserved up front so that rebuilding a region does not allocate (planes).
    static constexpr int kReservedPlanes = 64;

    TesterSide();

    /// Makes `region` the current feature's; empty while the side holds no valid feature.
    /// Rebuilt only when the feature or the pose changed since it was built.
    void buildRegion();
    /// Makes the cache key match the current polyhedron and pose; invalidates every entry
    /// when it did not.
    void refreshKey() {
        if (!keyMatches()) {
            rekey();
        }
    }
    /// True when the polyhedron is set and the feature index names an existing element (a
    /// face with at least one loop edge). Inline: the search asks it of both sides every step.
    bool hasFeature() const {
        if (polyhedron == nullptr || feature.index < 0) {
            return false;
        }
        const size_t i = static_cast<size_t>(feature.index);
        switch (type) {
            case FeatureType::Vertex:
                return i < polyhedron->vertices.size();
            case FeatureType::Edge:
                return i < polyhedron->edges.size();
            case FeatureType::Face:
                // A face without loop edges has no plane to measure against.
                return i < polyhedron->faces.size() && !polyhedron->faces[i].edgeIndices.empty();
            case FeatureType::None:
                break;
        }
        return false;
    }
    /// Moves to the neighbour beyond region plane k. A plane without a neighbour (an open
    /// edge's missing face) is never crossed, so the side keeps its feature.
    void moveToPlane(int k);
    /// Signed distance of p from region plane k: dot(n, p) - dot(n, point).
    float planeDistance(int k, const VECTOR& p) const {
        const RegionPlane& plane = region[k];
        return dot(plane.normal, p) - dot(plane.normal, plane.point);
    }

    // Cache accessors: the current feature's geometry in world space.
    VECTOR vertexPosition();
    VECTOR incidentEdgeDirection(int i);
    VECTOR incidentEdgeFarEnd(int i);
    VECTOR edgeEndpoint(int end);
    VECTOR edgeDirection();
    /// World normal of the edge's forwardFace (0) or backwardFace (1); zero when the edge
    /// has no face on that side.
    VECTOR edgeFaceNormal(int i);
    VECTOR faceNormal();
    VECTOR faceEdgeDirection(int i);
    VECTOR faceEdgeEndpoint(int i, int end);

    /// Loop position i of the current face in loop order: start point S, end point T and
    /// loop direction L (the edge runs backwards when its `from` is shared with the next
    /// loop edge).
    void faceLoopEdge(int i, VECTOR& start, VECTOR& end, VECTOR& direction);
    /// Number of incident edges of the current vertex / loop edges of the current face.
    int vertexEdgeCount() const;
    int faceEdgeCount() const;

    Feature feature;                            // current feature
    FeatureType type = FeatureType::None;       // its type
    const Polyhedron* polyhedron = nullptr;     // set before every step
    std::vector<RegionPlane> region;            // Voronoi region of the feature
    const Polyhedron* keyPolyhedron = nullptr;  // cache key: polyhedron
    int keyStamp = -1;                          // cache key: poseStamp when filled
    uint32_t keyGeneration = 1;                 // generation of the current key; entries of others are stale
    WorldMapping mapping{TRANSFORM()};          // the keyed pose's mapping, its inverse rotation derived once
    CachedVector vertexCache[kVertexCache];     // world position of vertex i
    CachedVector edgeCache[kEdgeCache];         // world direction of edge i
    CachedVector faceCache[kFaceCache];         // world normal of face i
    const Polyhedron* regionPolyhedron = nullptr;  // region built for: polyhedron (null: none)
    int regionIndex = -1;                          // region built for: feature index
    FeatureType regionType = FeatureType::None;    // region built for: feature type
    int regionStamp = -1;                          // region built for: poseStamp

  private:
    /// The polyhedron's poseStamp, -1 without a polyhedron.
    int currentStamp() const { return polyhedron != nullptr ? polyhedron->poseStamp() : -1; }
    bool keyMatches() const { return keyPolyhedron == polyhedron && keyStamp == currentStamp(); }
    /// refreshKey's work when the key changed.
    void rekey();
    /// Marks every entry as never computed.
    void clearEntries();
    /// Cached value of entry e, computing it with f when it is missing or stale; the key
    /// must be refreshed first.
    template <typename Compute>
    VECTOR cached(CachedVector& e, Compute f);

    VECTOR worldPoint(const VECTOR& p) const;
    VECTOR worldDirection(const VECTOR& d) const;
    /// World images of vertex v, edge e's direction and face f's normal, through the caches.
    VECTOR worldVertex(int v);
    VECTOR worldEdgeDirection(int e);
    VECTOR worldFaceNormal(int f);
    /// The same with the key already refreshed.
    VECTOR keyedVertex(int v);
    VECTOR keyedEdgeDirection(int e);
    VECTOR keyedFaceNormal(int f);
    /// Makes the region `count` planes long and returns them for buildRegion to fill.
    RegionPlane* setPlaneCount(size_t count);
    /// True when the loop runs edge i of the current face from `to` to `from`.
    bool faceEdgeReversed(int i) const;
    /// True when a loop runs e from `to` to `from`, next being the loop edge after e: e's
    /// `from` is shared with next.
    static bool edgeReversed(const PolyEdge& e, const PolyEdge& next);
};
