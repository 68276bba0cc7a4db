// The octree debug display's state: which node is shown and whether the display is on,
// moved by keys 1-8 (down into a child) and ` (back up to the parent). Each move says on the
// console which node is shown, or that the asked-for child does not exist.
#pragma once

#include <string>

class DebugDraw;
class OctreeNode;
class Polyhedron;

class OctreeNavigator {
  public:
    /// Selects root; the display stays as it is.
    void reset(OctreeNode* root);
    /// Handles '1'..'8' and '`'; false for any other key.
    bool key(int ch);
    /// The shown node: "the root" or "depth D, child path 3-5-1" (the keys that lead there).
    std::string describe() const;
    /// Draws the selected node's subtree when the display is on.
    void draw(DebugDraw* renderer, const OctreeNode* root, const Polyhedron& shape) const;

    OctreeNode* selected = nullptr;  // node whose subtree is drawn; the root after reset
    bool shown = false;              // the display is on

  private:
    /// The console line of a move: the node shown and the entries its subtree lists.
    void sayShown() const;
};
