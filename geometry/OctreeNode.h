// A loose octree over the faces and edges of a static Polyhedron. Every leaf lists the face
// and edge indices that touch its closed cell, so a face may be listed by several leaves;
// inner nodes list nothing. The tree holds indices only: the polyhedron it was built from is
// passed to every operation and must not change afterwards.
#pragma once

#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "core/Vector.h"

class DebugDraw;
class Polyhedron;

class OctreeNode {
  public:
    /// Children per node: child k covers the octant with x offset k & 1, y offset
    /// (k >> 1) & 1 and z offset (k >> 2) & 1 (0 lower half, 1 upper half).
    static constexpr int kChildCount = 8;
    /// Depth at which a node is always a leaf (the root has depth 0).
    static constexpr int kMaxDepth = 10;
    /// A node that keeps fewer faces than this is a leaf.
    static constexpr int kMinFacesToSplit = 10;
    /// Results of classify.
    static constexpr int kDisjoint = 0;  // the boxes do not overlap
    static constexpr int kInside = 1;    // the query box lies strictly inside the cell
    static constexpr int kOverlap = 2;   // they overlap otherwise
    static constexpr int kContains = 3;  // the cell lies strictly inside the query box
    /// Height by which edges are drawn above the faces so that they stay visible (m).
    static constexpr float kEdgeLift = 0.1f;

    OctreeNode() = default;
    OctreeNode(const OctreeNode&) = delete;
    OctreeNode& operator=(const OctreeNode&) = delete;
    virtual ~OctreeNode() = default;

    /// Fills this node and its subtree over the cell [min, max] from the candidate faces and
    /// edges of shape that touch the cell.
    void build(const std::vector<int>& faces, const std::vector<int>& edges, const Polyhedron& shape,
               const VECTOR& min, const VECTOR& max, int depth);
    /// Appends the faces and edges of the overlapping leaves whose own boxes overlap the
    /// query box (strictly); neither cleared nor deduplicated.
    void query(const VECTOR& qmin, const VECTOR& qmax, std::vector<int>& outFaces, std::vector<int>& outEdges,
               const Polyhedron& shape) const;
    /// kInside, kContains, kOverlap or kDisjoint for the query box against this cell.
    int classify(const VECTOR& qmin, const VECTOR& qmax) const;
    /// The deepest node of this subtree that holds the query box strictly inside, or null.
    OctreeNode* findDeepestContaining(const VECTOR& qmin, const VECTOR& qmax);
    /// From this node up to the first node that holds the query box, or the root.
    OctreeNode* ascendToContaining(const VECTOR& qmin, const VECTOR& qmax);
    /// Face entries in this node and every descendant.
    int subtreeFaceCount() const;
    /// Edge entries in this node and every descendant.
    int subtreeEdgeCount() const;
    /// Draws the selected node's subtree: cells as wire boxes (the selected one blue), faces
    /// filled green, edges blue raised by kEdgeLift. Draws nothing without a renderer.
    virtual void draw(DebugDraw* renderer, const OctreeNode* selected, const Polyhedron& shape,
                      bool shown) const;

    /// One Sutherland-Hodgman step of polygon against cell plane 0..5: x >= boxMin.x,
    /// x <= boxMax.x, y >= boxMin.y, y <= boxMax.y, z >= boxMin.z, z <= boxMax.z (inclusive).
    void clipToPlane(std::vector<VECTOR>& polygon, int plane) const;
    /// Some part of the polygon lies in the closed cell.
    bool polygonTouchesBox(const std::vector<VECTOR>& polygon) const;
    /// Some part of the segment p-q lies in the closed cell.
    bool segmentTouchesBox(const VECTOR& p, const VECTOR& q) const;

    VECTOR boxMin;                                      // lower corner of the cell
    VECTOR boxMax;                                      // upper corner of the cell
    std::unique_ptr<OctreeNode> children[kChildCount];  // null where the octant holds no face
    OctreeNode* parent = nullptr;                       // null at the root
    std::vector<int> faceIndices;                       // leaves only: indices into shape.faces
    std::vector<int> edgeIndices;                       // leaves only: indices into shape.edges
    /// Leaves only: the box of each listed face and edge (faceBox, edgeBox), lower then upper
    /// corner, two entries per index. A query compares every listed box with the query box,
    /// every frame for every object: the polyhedron does not change, so neither do they.
    std::vector<VECTOR> faceBoxes;
    std::vector<VECTOR> edgeBoxes;
    /// Box around every cell of the subtree (a child's cell may pass its parent's by a
    /// rounding); unbounded until build sets it, so an unbuilt node prunes nothing.
    VECTOR reachMin{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                    -std::numeric_limits<float>::max()};
    VECTOR reachMax{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};

  private:
    /// The corners of every candidate face (facePolygon), computed once for the whole tree
    /// instead of at every node: face f's corners are corners[start[f]] .. corners[start[f + 1] - 1].
    struct CornerTable {
        std::vector<int> start;
        std::vector<VECTOR> corners;
        std::span<const VECTOR> of(int f) const {
            return {corners.data() + start[static_cast<std::size_t>(f)],
                    corners.data() + start[static_cast<std::size_t>(f) + 1]};
        }
    };

    void buildFrom(const CornerTable& table, const std::vector<int>& faces, const std::vector<int>& edges,
                   const Polyhedron& shape, const VECTOR& min, const VECTOR& max, int depth);
    /// polygonTouchesBox of a corner list, on fixed buffers: the same clipping steps without
    /// the copies and allocations of the vector form, which the build made for every face
    /// at every node.
    bool cornersTouchBox(std::span<const VECTOR> polygon) const;
    /// One clipping step of clipToPlane from n corners at in to out (room for 2n); returns
    /// the corners written.
    int clipStep(const VECTOR* in, int n, VECTOR* out, int plane) const;
};
