/*
 * Moves a debug selection through an octree by key and draws it. key changes selected and shown,
 * and sayShown prints the node through describe with the face and edge entries below it. draw
 * hands the root and the selection to OctreeNode::draw, which draws only the selected node's
 * subtree.
 */
#include "geometry/OctreeNavigator.h"

#include "core/Console.h"
#include "geometry/OctreeNode.h"

namespace {

/// Key that selects child 0; the next seven keys select children 1 to 7.
constexpr int kFirstChildKey = '1';
/// Key that goes back to the parent, or hides the display at the root.
constexpr int kParentKey = '`';

}  // namespace

void OctreeNavigator::reset(OctreeNode* root) {
    selected = root;
}

bool OctreeNavigator::key(int ch) {
    if (ch >= kFirstChildKey && ch < kFirstChildKey + OctreeNode::kChildCount) {
        if (selected != nullptr) {
            // ch - kFirstChildKey maps '1'..'8' to child slots 0..7. An empty slot leaves the
            // selection where it was.
            if (OctreeNode* child = selected->children[ch - kFirstChildKey].get()) {
                selected = child;
            } else {
                consolePrint(ConsoleLevel::Info, "Octree: %s has no child %c\n", describe().c_str(), ch);
            }
        }
        // A missing child still turns the display on and reprints the current node.
        shown = true;
        sayShown();
        return true;
    }
    if (ch == kParentKey) {
        if (selected != nullptr && selected->parent != nullptr) {
            selected = selected->parent;
            shown = true;
            sayShown();
        } else {
            // At the root, or with no tree, the display goes off but selected stays.
            shown = false;
            consolePrint(ConsoleLevel::Info, "Octree: hidden\n");
        }
        return true;
    }
    return false;
}

std::string OctreeNavigator::describe() const {
    if (selected == nullptr) {
        return "no tree";
    }
    // The child numbers (as their keys name them) from the root down to the shown node.
    std::string path;
    int depth = 0;
    // Each step up finds the parent's slot that holds n and prepends its key number, so keys 3, 5,
    // 1 read "3-5-1".
    for (const OctreeNode* n = selected; n->parent != nullptr; n = n->parent) {
        for (int k = 0; k < OctreeNode::kChildCount; ++k) {
            if (n->parent->children[k].get() == n) {
                path = std::to_string(k + 1) + (path.empty() ? "" : "-") + path;
            }
        }
        ++depth;
    }
    return depth == 0 ? "the root" : "depth " + std::to_string(depth) + ", child path " + path;
}

void OctreeNavigator::sayShown() const {
    if (selected != nullptr) {
        consolePrint(ConsoleLevel::Info, "Octree: showing %s: %i face and %i edge entries below\n",
                     describe().c_str(), selected->subtreeFaceCount(), selected->subtreeEdgeCount());
    }
}

void OctreeNavigator::draw(DebugDraw* renderer, const OctreeNode* root, const Polyhedron& shape) const {
    if (shown && root != nullptr) {
        root->draw(renderer, selected, shape, false);
    }
}
