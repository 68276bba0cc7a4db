// ShapeCheck: whether a built shape is the closed convex polyhedron that the closest-feature
// search assumes, and if not, which fault it has and at which edges. A model of the user's
// may be anything; the viewer shows the fault and the stress test refuses the model.
//
// The check is local, one edge at a time, so it costs O(E): an edge must lie in exactly two
// face loops that run along it in opposite directions (else the surface is open or wound
// inconsistently there), and neither of its two faces may have a corner in front of the
// other's plane (else the pair bends inwards). Two global passes go with it: the faces that
// edges join into pieces (one convex shape is one piece), and the volume that the face planes
// enclose, sum over faces of (n . q) area / 3, which is negative when the normals point inwards.
#pragma once

#include <string>
#include <vector>

class Polyhedron;

/// A corner this far in front of a neighbouring face's plane makes the pair bend inwards
/// (m): two steps of the shrink, which leaves faces that little off plane.
inline constexpr float kBendTolerance = 0.002f;
/// ... or, for a shape reaching further from its origin than 200 m, this fraction of its
/// largest coordinate (some hundred float roundings).
inline constexpr float kBendPerExtent = 0.00001f;

enum class ShapeFault {
    None,          // closed and convex
    Empty,         // no face at all
    OpenEdges,     // edges in fewer or more than two face loops
    WoundAlike,    // edges along which both face loops run the same way
    Pieces,        // closed, but of several separate pieces (no edge joins them)
    InsideOut,     // closed, but its face normals point inwards (a shape thinner than twice
                   //   the skin comes out of the shrink so)
    BendsInwards,  // edges whose two faces meet at an inward bend
};

struct ShapeCheck {
    ShapeFault fault = ShapeFault::None;  // the first kind of fault found, in the order above
    std::vector<int> edges;               // every edge with that fault, ascending
    std::string text;                     // one line: "closed convex", or the fault and where
    bool closedConvex() const { return fault == ShapeFault::None; }
};

/// Checks a shape whose adjacency is up to date (rebuildAdjacency).
ShapeCheck checkClosedConvex(const Polyhedron& shape);
