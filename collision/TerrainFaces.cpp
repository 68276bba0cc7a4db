/*
 * Flattens a polyhedron's faces into world-space tables once, at one pose: the corners of every
 * face are joined in loop order into one array, with an offset table that lets corners(f) return
 * face f's span.
 */
#include "collision/TerrainFaces.h"

#include "geometry/Polyhedron.h"

void TerrainFaces::build(const Polyhedron& source, const TRANSFORM& pose) {
    shape = &source;
    const int count = static_cast<int>(source.faces.size());
    // Starts as {0} and gains one end offset per face. For example, a triangle and then a quad
    // give {0, 3, 7}.
    firstCorner.assign(1, 0);
    worldCorners.clear();
    worldNormals.clear();
    std::vector<VECTOR> corners;
    for (int f = 0; f < count; ++f) {
        source.facePolygon(f, corners);
        for (const VECTOR& c : corners) {
            worldCorners.push_back(toWorld(pose, c));
        }
        firstCorner.push_back(static_cast<int>(worldCorners.size()));
        worldNormals.push_back(toWorldDirection(pose, source.faces[f].normal));
    }
}
