// TerrainFaces: the terrain's face corners and unit normals in the world, kept for the
// static tests. Every frame each moving object tests a dozen or more terrain faces, each
// needing its corners in loop order (facePolygon walks the loop and compares ends) and
// turned into the world with its normal: the terrain never changes and its pose is the same
// in every frame, so these are computed once for that pose and recomputed only when some
// bit of the pose differs.
#pragma once

#include <span>
#include <vector>

#include "core/Transform.h"
#include "core/Vector.h"

class Polyhedron;

class TerrainFaces {
public:
    /// Takes the corners of every face of shape, which must not change afterwards; the world
    /// data follows at the first setPose.
    void build(const Polyhedron& source);
    /// Makes the world corners and normals those of pose: toWorld of each corner and
    /// toWorldDirection of each face normal.
    void setPose(const TRANSFORM& pose);
    /// World corners of face f in loop order (facePolygon), as of the last setPose.
    std::span<const VECTOR> corners(int f) const {
        return {worldCorners.data() + firstCorner[f], worldCorners.data() + firstCorner[f + 1]};
    }
    /// World unit normal of face f, as of the last setPose.
    const VECTOR& normal(int f) const { return worldNormals[f]; }
    int faceCount() const { return static_cast<int>(localNormals.size()); }
    /// The shape the table was built from.
    const Polyhedron* source() const { return shape; }

private:
    const Polyhedron* shape = nullptr; // built from
    std::vector<int> firstCorner;      // face f's corners are [firstCorner[f], firstCorner[f + 1])
    std::vector<VECTOR> localCorners;  // every face's corners, shape frame
    std::vector<VECTOR> localNormals;  // every face's normal, shape frame
    std::vector<VECTOR> worldCorners;  // localCorners at `pose`
    std::vector<VECTOR> worldNormals;  // localNormals at `pose`
    TRANSFORM pose;                    // pose of the world data
    bool posed = false;                // the world data is that of `pose`
};
