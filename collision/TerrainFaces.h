// TerrainFaces: the terrain's face corners and unit normals in the world, kept for the
// static tests. Every frame each moving object tests a dozen or more terrain faces, each
// needing its corners in loop order (facePolygon walks the loop and compares ends) and
// turned into the world with its normal: the terrain never moves, so these are computed once,
// when it is registered.
#pragma once

#include <span>
#include <vector>

#include "core/Transform.h"
#include "core/Vector.h"

class Polyhedron;

class TerrainFaces {
  public:
    /// The corners of every face of shape at pose, toWorld of each corner in loop order and
    /// toWorldDirection of each face normal. Neither may change afterwards.
    void build(const Polyhedron& source, const TRANSFORM& pose);
    /// World corners of face f in loop order (facePolygon).
    std::span<const VECTOR> corners(int f) const {
        return {worldCorners.data() + firstCorner[f], worldCorners.data() + firstCorner[f + 1]};
    }
    /// World unit normal of face f.
    const VECTOR& normal(int f) const { return worldNormals[f]; }
    int faceCount() const { return static_cast<int>(worldNormals.size()); }
    /// The shape the table was built from.
    const Polyhedron* source() const { return shape; }

  private:
    const Polyhedron* shape = nullptr;  // built from
    std::vector<int> firstCorner;       // face f's corners are [firstCorner[f], firstCorner[f + 1])
    std::vector<VECTOR> worldCorners;   // every face's corners, world
    std::vector<VECTOR> worldNormals;   // every face's unit normal, world
};
