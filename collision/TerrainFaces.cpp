#include "collision/TerrainFaces.h"

#include <cstring>

#include "geometry/Polyhedron.h"

void TerrainFaces::build(const Polyhedron& source) {
    shape = &source;
    const int count = static_cast<int>(source.faces.size());
    firstCorner.assign(1, 0);
    localCorners.clear();
    localNormals.clear();
    std::vector<VECTOR> corners;
    for (int f = 0; f < count; ++f) {
        source.facePolygon(f, corners);
        localCorners.insert(localCorners.end(), corners.begin(), corners.end());
        firstCorner.push_back(static_cast<int>(localCorners.size()));
        localNormals.push_back(source.faces[f].normal);
    }
    worldCorners.resize(localCorners.size());
    worldNormals.resize(localNormals.size());
    posed = false;
}

void TerrainFaces::setPose(const TRANSFORM& t) {
    // Bit for bit: the same pose gives the same mapped values, any other is mapped again.
    if (posed && std::memcmp(&t, &pose, sizeof(TRANSFORM)) == 0) {
        return;
    }
    pose = t;
    posed = true;
    for (size_t i = 0; i < localCorners.size(); ++i) {
        worldCorners[i] = toWorld(pose, localCorners[i]);
    }
    for (size_t i = 0; i < localNormals.size(); ++i) {
        worldNormals[i] = toWorldDirection(pose, localNormals[i]);
    }
}
