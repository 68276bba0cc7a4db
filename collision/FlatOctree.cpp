/*
 * Flattens an octree into walk-order arrays and answers box queries from them, falling back to the
 * tree's own query when the copy cannot serve the start node. build resets every array and the
 * marks, then addNode lays nodes out depth-first, each with its entry runs and its subtree's end.
 * query bumps a stamp, fills faces and edges from walkCopy or the tree, and keepFirst drops
 * repeats by comparing per-index marks with the stamp. Without build, query finds no position and
 * walks the tree.
 */
#include "collision/FlatOctree.h"

#include <algorithm>

#include "geometry/OctreeNode.h"
#include "geometry/Polyhedron.h"

void FlatOctree::build(const OctreeNode& root, const Polyhedron& tree) {
    shape = &tree;
    copied = true;
    nodes.clear();
    positionOf.clear();
    faceEntries = Entries();
    edgeEntries = Entries();
    faceMark.assign(tree.faces.size(), 0u);
    edgeMark.assign(tree.edges.size(), 0u);
    queryStamp = 0;
    addNode(root);
    // A closing node marks where the last node's entries end.
    Node closing;
    // The closing node's end is its own position plus one, so it covers only itself; its firstFace
    // and firstEdge close the last real node's runs.
    closing.end = static_cast<int>(nodes.size()) + 1;
    closing.firstFace = static_cast<int>(faceEntries.size());
    closing.firstEdge = static_cast<int>(edgeEntries.size());
    nodes.push_back(closing);
}

void FlatOctree::addNode(const OctreeNode& n) {
    const int position = static_cast<int>(nodes.size());
    Node node;
    node.cell = Span::of(n.boxMin, n.boxMax);
    node.firstFace = static_cast<int>(faceEntries.size());
    node.firstEdge = static_cast<int>(edgeEntries.size());
    nodes.push_back(node);
    // query reads this map to find where a start node's subtree begins.
    positionOf[&n] = position;
    // A node filled by hand, without its boxes, is asked through the polyhedron by the walk.
    if (n.faceBoxes.size() != 2 * n.faceIndices.size() || n.edgeBoxes.size() != 2 * n.edgeIndices.size()) {
        // The half-filled node, end still 0, is never read: query checks copied before looking up
        // positionOf.
        copied = false;
        return;
    }
    for (size_t k = 0; k < n.faceIndices.size(); ++k) {
        faceEntries.push_back({Span::of(n.faceBoxes[2 * k], n.faceBoxes[2 * k + 1]), n.faceIndices[k]});
    }
    for (size_t k = 0; k < n.edgeIndices.size(); ++k) {
        edgeEntries.push_back({Span::of(n.edgeBoxes[2 * k], n.edgeBoxes[2 * k + 1]), n.edgeIndices[k]});
    }
    for (const std::unique_ptr<OctreeNode>& child : n.children) {
        if (child) {
            addNode(*child);
        }
    }
    // Set after the children are added, so [position, end) is exactly the subtree.
    nodes[static_cast<size_t>(position)].end = static_cast<int>(nodes.size());
}

FlatOctree::Span FlatOctree::Span::of(const VECTOR& lower, const VECTOR& upper) {
    return {(lower + upper) * 0.5f, upper - lower};
}

void FlatOctree::query(const OctreeNode* start, const VECTOR& qmin, const VECTOR& qmax,
                       std::vector<int>& faces, std::vector<int>& edges) {
    // On wraparound, for example a stamp of 0xFFFFFFFF stepping to 0, every mark is cleared and
    // the stamp restarts at 1, so an old mark can never match the new stamp.
    if (++queryStamp == 0) {
        std::fill(faceMark.begin(), faceMark.end(), 0u);
        std::fill(edgeMark.begin(), edgeMark.end(), 0u);
        queryStamp = 1;
    }
    // Only the entries this query appends are deduplicated; what the caller's vectors already held
    // is left alone.
    const size_t firstFace = faces.size();
    const size_t firstEdge = edges.size();
    const auto found = copied ? positionOf.find(start) : positionOf.end();
    if (found == positionOf.end()) {
        if (start != nullptr && shape != nullptr) {
            start->query(qmin, qmax, faces, edges, *shape);
        }
    } else {
        walkCopy(found->second, qmin, qmax, faces, edges);
    }
    keepFirst(faces, firstFace, faceMark);
    keepFirst(edges, firstEdge, edgeMark);
}

void FlatOctree::keepFirst(std::vector<int>& list, size_t from, std::vector<uint32_t>& mark) const {
    size_t kept = from;
    for (size_t i = from; i < list.size(); ++i) {
        const int index = list[i];
        // An index the shape does not have (a tree filled by hand) is kept as listed.
        if (index >= 0 && static_cast<size_t>(index) < mark.size()) {
            if (mark[static_cast<size_t>(index)] == queryStamp) {
                continue;
            }
            mark[static_cast<size_t>(index)] = queryStamp;
        }
        // Compacts in place, keeping first-met order; kept never passes i.
        list[kept++] = index;
    }
    list.resize(kept);
}

void FlatOctree::walkCopy(int s, const VECTOR& qmin, const VECTOR& qmax, std::vector<int>& faces,
                          std::vector<int>& edges) const {
    // The start's own entries whatever its cell; below it, a node's entries and subtree only
    // when its cell overlaps the box, as the walk tests each child before descending.
    const Span q = Span::of(qmin, qmax);
    const int end = nodes[static_cast<size_t>(s)].end;
    int i = s;
    while (i < end) {
        const Node& n = nodes[static_cast<size_t>(i)];
        // A missed cell skips the whole subtree: a node at 3 with end 7 jumps straight to 7.
        if (i != s && !overlap(q, n.cell)) {
            i = n.end;
            continue;
        }
        // Because every real node's end is at most the closing node's position, i + 1 always names
        // an existing node.
        const Node& next = nodes[static_cast<size_t>(i) + 1];
        list(faceEntries.data(), n.firstFace, next.firstFace, q, faces);
        list(edgeEntries.data(), n.firstEdge, next.firstEdge, q, edges);
        ++i;
    }
}
