#include "geometry/OctreeNavigator.h"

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
            if (OctreeNode* child = selected->children[ch - kFirstChildKey].get()) {
                selected = child;
            }
        }
        shown = true;
        return true;
    }
    if (ch == kParentKey) {
        if (selected != nullptr && selected->parent != nullptr) {
            selected = selected->parent;
            shown = true;
        } else {
            shown = false;
        }
        return true;
    }
    return false;
}

void OctreeNavigator::draw(DebugDraw* renderer, const OctreeNode* root, const Polyhedron& shape) const {
    if (shown && root != nullptr) {
        root->draw(renderer, selected, shape, false);
    }
}
