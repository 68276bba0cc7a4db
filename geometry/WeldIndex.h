// WeldIndex: the vertex and edge lookups of a polyhedron that is being built from many
// polygons, without scanning every vertex and edge for each new point. A plain lookup scans
// them all, so building a terrain of a few thousand triangles was quadratic and took most
// of the start-up. The index keeps the vertices in a hash of cells of twice the weld
// distance, so that any vertex that welds to a point lies in the point's cell or one of its
// 26 neighbours, and lists the edges at each vertex; both lookups then examine only those
// candidates and pick among them what the plain scans pick: the first welding vertex in
// index order, and the edge of lowest score, the first on ties.
//
// The index follows the vertices and edges it is told about (vertexAdded, edgeAdded); any
// other change to the polyhedron leaves it stale.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/Vector.h"

class Polyhedron;

class WeldIndex {
  public:
    /// Indexes every vertex and edge the polyhedron has now.
    explicit WeldIndex(const Polyhedron& shape);
    WeldIndex(const WeldIndex&) = delete;
    WeldIndex& operator=(const WeldIndex&) = delete;

    /// What shape.findVertex(p) returns.
    int findVertex(const VECTOR& p) const;
    /// What shape.findEdge(p, q) returns.
    int findEdge(const VECTOR& p, const VECTOR& q) const;
    /// Vertex v (the last one) has been appended to the shape.
    void vertexAdded(int v);
    /// Edge e (the last one) has been appended to the shape.
    void edgeAdded(int e);

  private:
    struct Cell {
        int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const;
    };

    /// The cell of p; false for a point with a coordinate that is not finite, which welds to
    /// nothing.
    static bool cellOf(const VECTOR& p, Cell& out);
    /// Calls visit(v) for every indexed vertex that welds to p.
    template <typename Visit>
    void forWeldingVertices(const VECTOR& p, Visit visit) const;

    const Polyhedron& shape;                       // the indexed polyhedron
    std::unordered_map<Cell, int, CellHash> head;  // first vertex of each cell's list
    std::vector<int> nextInCell;                   // next vertex of the same cell, -1 at the end
    std::vector<std::vector<int>> edgesAt;         // edges ending at each vertex
};
