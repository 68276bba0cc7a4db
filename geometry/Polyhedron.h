// Polyhedron: a boundary mesh of welded vertices, edges shared by two faces, and planar
// faces given as closed loops of edges. Records refer to each other by int index (-1 none).
// Coordinates are in the owning object's local frame; `pose` carries its world pose.
//
// Face normals follow one rule everywhere: for three consecutive loop corners A, B, C the
// normal is normalise((B - C) x (A - C)); seen from where the normal points, loops run
// clockwise.
#pragma once

#include <vector>

#include "core/Console.h"
#include "core/DirectionCell.h"
#include "core/Settings.h"
#include "core/Transform.h"
#include "core/Vector.h"

class DebugDraw;
class WeldIndex;
struct Mesh;

/// Two points are the same point when their squared distance is below this (m^2).
inline constexpr float kWeldDistanceSq = 0.000025f;

/// The weld test: a and b are the same point.
inline bool samePoint(const VECTOR& a, const VECTOR& b) {
    return lengthSq(a - b) < kWeldDistanceSq;
}

struct EdgeRef {
    int edge = -1;  // edge index
    int side = 0;   // 0: this vertex is the edge's `from`; 1: its `to`
};

struct PolyVertex {
    VECTOR position;                // local coordinates
    std::vector<EdgeRef> edgeRefs;  // edges ending here; valid after rebuildAdjacency
};

struct PolyEdge {
    int from = -1;
    int to = -1;
    VECTOR direction;       // unit from -> to when made (unnormalised when the ends coincide)
    int forwardFace = -1;   // face whose loop runs from -> to; valid after rebuildAdjacency
    int backwardFace = -1;  // face whose loop runs to -> from; valid after rebuildAdjacency
};

struct PolyFace {
    std::vector<int> edgeIndices;  // boundary in loop order, each edge stored either way
    VECTOR normal;                 // unit outward normal
};

/// Vertex, edge and face counts of a shape.
struct ShapeCounts {
    int vertices = 0;
    int edges = 0;
    int faces = 0;
};

/// A moving shape's counts at the stages of its build.
struct BuildStages {
    ShapeCounts welded;   // the triangles welded, before the clean-up
    ShapeCounts cleaned;  // after the clean-up
    ShapeCounts shrunk;   // after the shrink by the skin: the collision shape
};

struct SupportCell {
    VECTOR vertex;        // vertex with the greatest projection on the cell's centre direction
    float radius = 0.0f;  // origin-to-surface distance along that direction, 0 when missed
};

class Polyhedron {
  public:
    int findVertex(const VECTOR& p) const;
    int addVertex(const VECTOR& p);
    int findEdge(const VECTOR& p, const VECTOR& q) const;
    /// The test findEdge makes of one edge: true when its ends weld to p and q in either
    /// direction, with the sum of the two end distances as score (the reversed match's when
    /// both hold).
    bool matchEdge(int edge, const VECTOR& p, const VECTOR& q, float& score) const;
    int addEdge(const VECTOR& p, const VECTOR& q);
    void addPolygon(const std::vector<VECTOR>& points);
    void rebuildAdjacency();
    /// The faces whose loops contain edge e (oriented: [0] runs from->to, [1] to->from).
    void facesOfEdge(int e, bool oriented, int out[2]) const;
    VECTOR faceCorner(int face, int k, bool atEnd) const;
    /// The face's corners in loop order.
    void facePolygon(int face, std::vector<VECTOR>& corners) const;
    bool edgeOverlapsBox(int edge, const VECTOR& boxMin, const VECTOR& boxMax) const;
    bool faceOverlapsBox(int face, const VECTOR& boxMin, const VECTOR& boxMax) const;
    /// The boxes those two tests compare with the query box: lo and hi of the edge's ends /
    /// of the ends of every loop edge of the face.
    void edgeBox(int edge, VECTOR& lo, VECTOR& hi) const;
    void faceBox(int face, VECTOR& lo, VECTOR& hi) const;
    void clear();
    /// Builds the whole shape from the meshes' triangles; moving shapes are cleaned, made
    /// convex, given a support table and shrunk by the skin. Ends with the console dump.
    /// stages, when given, receives the counts along the way (a static shape's three are equal).
    void buildFromMeshes(const std::vector<const Mesh*>& meshes, bool moving, BuildStages* stages = nullptr);
    void buildSupportTable();
    /// Best support point among d's cell and its neighbours; out is kept when none is positive.
    void supportVertex(const VECTOR& d, VECTOR& out) const;
    float surfaceRadius(const VECTOR& d) const;

    // Clean-up of a welded triangle soup into a convex polyhedron with polygonal faces. Each
    // pass prints one console line per change; indices of edges and vertices may change.
    /// The passes below in their fixed order, each once.
    void cleanUp();
    void combineCollinearEdges();
    void mergeCoplanarFaces();
    void removeDuplicateVertices();
    void removeDuplicateEdges();
    void removeUnusedEdges();
    void removeUnusedVertices();
    /// T-junction repair: an edge lying on a longer one splits the longer one around it.
    void splitOverlappingEdges();
    void removeShortEdges();
    /// Winds every loop so that the normal rule gives the stored normal's side.
    void orientLoops();
    void recomputeFaceNormals();
    void recomputeEdgeDirections();
    /// Moves every vertex at least margin behind each adjacent face plane, re-triangulates
    /// and cleans up again. Needs valid adjacency.
    void shrink(float margin);
    /// Replaces every face by the fan triangles of its polygon (welded again).
    void retriangulate();
    /// The edge spanning two edges that meet at a corner (found or added); -1 when its two
    /// ends weld to one vertex.
    int joinEdges(int e1, int e2);
    /// The loop of faces a and b merged along their shared edges; empty when the remaining
    /// edges do not form one closed chain (the merge is then skipped).
    std::vector<int> mergeLoops(int a, int b) const;

    // Debugging aids.
    /// Prints the vertices, edges and faces to the console at level (the build's own dump
    /// is a build line, the key's an answer to the user).
    void dump(ConsoleLevel level) const;
    void debugKey(int ch);
    void drawDebug(DebugDraw* renderer, const TRANSFORM& pose, bool inPair, bool exploded) const;

    bool empty() const { return faces.empty(); }
    ShapeCounts counts() const {
        return {static_cast<int>(vertices.size()), static_cast<int>(edges.size()),
                static_cast<int>(faces.size())};
    }

    std::vector<PolyFace> faces;
    std::vector<PolyEdge> edges;
    std::vector<PolyVertex> vertices;
    SupportCell supportTable[kDirectionCellCount];  // filled for moving bodies only
    int debugIndex = -1;                            // edge picked for the debug display

    /// The pose the collision tests take the shape at, and its stamp, which every setPose
    /// changes so that a tester's caches of the shape in the world know they are old.
    const TRANSFORM& pose() const { return currentPose; }
    int poseStamp() const { return currentPoseStamp; }
    /// Moves the shape. In a world the collision managers do: the moving manager gives each
    /// moving shape its body's predicted pose once per step (and again when it moves a
    /// penetrating body back), the static manager the terrain its pose once, when registered.
    void setPose(const TRANSFORM& t) {
        currentPose = t;
        ++currentPoseStamp;
    }

  private:
    // addEdge and addPolygon with their lookups made through index (the plain scans when null).
    int addEdge(const VECTOR& p, const VECTOR& q, WeldIndex* index);
    void addPolygon(const std::vector<VECTOR>& points, WeldIndex* index);

    TRANSFORM currentPose;      // see pose()
    int currentPoseStamp = -1;  // see poseStamp()
};
