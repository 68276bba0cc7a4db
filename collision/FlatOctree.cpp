#include "collision/FlatOctree.h"

#include "core/Intersect.h"
#include "geometry/OctreeNode.h"

void FlatOctree::build(const OctreeNode& root, const Polyhedron& tree) {
    shape = &tree;
    copied = true;
    nodes.clear();
    positionOf.clear();
    faceEntries = Entries();
    edgeEntries = Entries();
    addNode(root);
    // A closing node marks where the last node's entries end.
    Node closing;
    closing.end = static_cast<int>(nodes.size()) + 1;
    closing.firstFace = static_cast<int>(faceEntries.index.size());
    closing.firstEdge = static_cast<int>(edgeEntries.index.size());
    nodes.push_back(closing);
}

void FlatOctree::addNode(const OctreeNode& n) {
    const int position = static_cast<int>(nodes.size());
    Node node;
    node.cellMin = n.boxMin;
    node.cellMax = n.boxMax;
    node.firstFace = static_cast<int>(faceEntries.index.size());
    node.firstEdge = static_cast<int>(edgeEntries.index.size());
    nodes.push_back(node);
    positionOf[&n] = position;
    // A node filled by hand, without its boxes, is asked through the polyhedron by the walk.
    if (n.faceBoxes.size() != 2 * n.faceIndices.size() || n.edgeBoxes.size() != 2 * n.edgeIndices.size()) {
        copied = false;
        return;
    }
    faceEntries.index.insert(faceEntries.index.end(), n.faceIndices.begin(), n.faceIndices.end());
    faceEntries.box.insert(faceEntries.box.end(), n.faceBoxes.begin(), n.faceBoxes.end());
    edgeEntries.index.insert(edgeEntries.index.end(), n.edgeIndices.begin(), n.edgeIndices.end());
    edgeEntries.box.insert(edgeEntries.box.end(), n.edgeBoxes.begin(), n.edgeBoxes.end());
    for (const std::unique_ptr<OctreeNode>& child : n.children) {
        if (child) {
            addNode(*child);
        }
    }
    nodes[static_cast<size_t>(position)].end = static_cast<int>(nodes.size());
}

void FlatOctree::list(const Entries& e, int from, int to, const VECTOR& qmin, const VECTOR& qmax,
                      std::vector<int>& out) {
    for (int i = from; i < to; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (boxesOverlap(e.box[2 * k], e.box[2 * k + 1], qmin, qmax)) {
            out.push_back(e.index[k]);
        }
    }
}

void FlatOctree::query(const OctreeNode* start, const VECTOR& qmin, const VECTOR& qmax, std::vector<int>& faces,
                       std::vector<int>& edges) const {
    const auto found = copied ? positionOf.find(start) : positionOf.end();
    if (found == positionOf.end()) {
        if (start != nullptr && shape != nullptr) {
            start->query(qmin, qmax, faces, edges, *shape);
        }
        return;
    }
    // The start's own entries whatever its cell; below it, a node's entries and subtree only
    // when its cell overlaps the box, as the walk tests each child before descending.
    const int s = found->second;
    const int end = nodes[static_cast<size_t>(s)].end;
    int i = s;
    while (i < end) {
        const Node& n = nodes[static_cast<size_t>(i)];
        if (i != s && !boxesOverlap(qmin, qmax, n.cellMin, n.cellMax)) {
            i = n.end;
            continue;
        }
        const Node& next = nodes[static_cast<size_t>(i) + 1];
        list(faceEntries, n.firstFace, next.firstFace, qmin, qmax, faces);
        list(edgeEntries, n.firstEdge, next.firstEdge, qmin, qmax, edges);
        ++i;
    }
}
