// FlatOctree: the terrain octree's query over flat arrays, with the walk's results.
//
// Every frame each moving object asks the octree for the terrain faces and edges near its
// box. The tree walk recurses through nodes that each own eight child pointers and two
// index vectors with boxes beside them; this copy of the tree lays the nodes out in the
// walk's order (a node, then its children's subtrees in child order), each node's entries
// in one run of flat arrays, and every subtree as one range of positions. The query steps
// through that range: a node whose cell misses the query box is passed over with its whole
// subtree, exactly where the walk would not descend. So it meets the same entries under the
// same tests in the same order.
//
// A face or edge crossing several cells is listed by each of their leaves; the query gives
// it once, where it is first met, so that no test runs twice on it.
//
// Terms: S the node a query starts from; q the query box; an entry is one face or edge index
// listed by one node, with the box the node keeps for it.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/Vector.h"

class OctreeNode;
class Polyhedron;

class FlatOctree {
  public:
    /// Copies the tree under root, built over shape; neither may change afterwards. A tree
    /// whose nodes do not keep their entries' boxes is not copied (built() stays false).
    void build(const OctreeNode& root, const Polyhedron& shape);
    bool built() const { return copied; }
    /// Appends to faces and edges what start->query(qmin, qmax, faces, edges, shape) appends,
    /// in the same order, each face and edge once (where first listed). A start outside the
    /// copied tree is walked.
    void query(const OctreeNode* start, const VECTOR& qmin, const VECTOR& qmax, std::vector<int>& faces,
               std::vector<int>& edges);

  private:
    /// A box as boxesOverlap sees it: the halves of its corners' sum and its extent, kept so
    /// that each test takes the terms of the stored box as they were computed once.
    struct Span {
        VECTOR centre;  // (lower + upper) * 0.5, per axis
        VECTOR extent;  // upper - lower, per axis
        static Span of(const VECTOR& lower, const VECTOR& upper);
    };
    /// A node in walk order.
    struct Node {
        Span cell;          // the node's cell
        int end = 0;        // one past the last position of the subtree
        int firstFace = 0;  // the node's face entries: [firstFace, next node's firstFace)
        int firstEdge = 0;  // likewise for edges
    };
    /// One listed face or edge, its box beside its index so that a test reads one record.
    struct Entry {
        Span box;       // the entry's box
        int index = 0;  // face or edge index
    };
    using Entries = std::vector<Entry>;  // entries of one kind in walk order

    /// boxesOverlap(a's corners, b's corners): its steps on the kept terms, axis by axis in
    /// its order, halfExtents = (extentA + extentB) * 0.5 against centreDistance =
    /// |centreA - centreB|. Inline and written out, as it runs for every listed entry.
    static bool overlap(const Span& a, const Span& b) {
        return (a.extent.x + b.extent.x) * 0.5f > std::fabs(a.centre.x - b.centre.x) &&
               (a.extent.y + b.extent.y) * 0.5f > std::fabs(a.centre.y - b.centre.y) &&
               (a.extent.z + b.extent.z) * 0.5f > std::fabs(a.centre.z - b.centre.z);
    }
    void addNode(const OctreeNode& n);
    /// Appends the indices of entries [from, to) whose boxes overlap q. Inline: it runs for
    /// every node a query visits, and most of them (inner nodes) hold no entry.
    static void list(const Entry* e, int from, int to, const Span& q, std::vector<int>& out) {
        for (int i = from; i < to; ++i) {
            if (overlap(e[i].box, q)) {
                out.push_back(e[i].index);
            }
        }
    }

    /// The copy's query from walk position s: what the walk from that node lists, repeats
    /// included.
    void walkCopy(int s, const VECTOR& qmin, const VECTOR& qmax, std::vector<int>& faces,
                  std::vector<int>& edges) const;
    /// Drops from list[from..] every index met before in this query (mark == queryStamp).
    void keepFirst(std::vector<int>& list, size_t from, std::vector<uint32_t>& mark) const;

    bool copied = false;
    const Polyhedron* shape = nullptr;                      // the tree's shape
    std::vector<Node> nodes;                                // walk order, with one closing node
    std::unordered_map<const OctreeNode*, int> positionOf;  // walk position of each node
    Entries faceEntries;
    Entries edgeEntries;
    std::vector<uint32_t> faceMark;  // per face of the shape: the last query that listed it
    std::vector<uint32_t> edgeMark;  // likewise per edge
    uint32_t queryStamp = 0;         // the current query
};
