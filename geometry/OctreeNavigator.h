// The octree debug display's state: which node is shown and whether the display is on,
// moved by keys 1-8 (down into a child) and ` (back up to the parent).
#pragma once

class DebugDraw;
class OctreeNode;
class Polyhedron;

class OctreeNavigator {
  public:
    /// Selects root; the display stays as it is.
    void reset(OctreeNode* root);
    /// Handles '1'..'8' and '`'; false for any other key.
    bool key(int ch);
    /// Draws the selected node's subtree when the display is on.
    void draw(DebugDraw* renderer, const OctreeNode* root, const Polyhedron& shape) const;

    OctreeNode* selected = nullptr;  // node whose subtree is drawn; the root after reset
    bool shown = false;              // the display is on
};
