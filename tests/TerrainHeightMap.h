// The height of a static terrain under a point, from its own faces: what the scene tests
// compare a body's height with to tell a body resting on the terrain from one that fell
// through it or left it over its edge.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Vector.h"
#include "geometry/Polyhedron.h"

class TerrainHeightMap {
  public:
    /// Takes the faces of `terrain` (in world coordinates: the terrain sits at the identity
    /// pose) that are not upright.
    explicit TerrainHeightMap(const Polyhedron& terrain) {
        std::vector<VECTOR> corners;
        for (size_t f = 0; f < terrain.faces.size(); ++f) {
            const VECTOR& n = terrain.faces[f].normal;
            if (std::fabs(n.z) < kUprightNormalZ) {
                continue;
            }
            terrain.facePolygon(static_cast<int>(f), corners);
            if (corners.size() < 3) {
                continue;
            }
            Face face{n, corners, corners[0].x, corners[0].x, corners[0].y, corners[0].y};
            for (const VECTOR& c : corners) {
                face.minX = std::min(face.minX, c.x);
                face.maxX = std::max(face.maxX, c.x);
                face.minY = std::min(face.minY, c.y);
                face.maxY = std::max(face.maxY, c.y);
            }
            faces.push_back(face);
        }
    }

    /// The height of the highest face over (x, y); false when no face lies under the point
    /// (it is off the terrain).
    bool heightAt(float x, float y, float& height) const {
        bool found = false;
        for (const Face& face : faces) {
            if (x < face.minX || x > face.maxX || y < face.minY || y > face.maxY ||
                !inside(face.corners, x, y)) {
                continue;
            }
            const VECTOR& c = face.corners[0];
            const VECTOR& n = face.normal;
            float z = c.z - (n.x * (x - c.x) + n.y * (y - c.y)) / n.z;
            height = found ? std::max(height, z) : z;
            found = true;
        }
        return found;
    }

  private:
    /// Faces whose normal has a smaller vertical part than this are upright: they cover no
    /// area seen from above.
    static constexpr float kUprightNormalZ = 1e-4f;

    struct Face {
        VECTOR normal;
        std::vector<VECTOR> corners;
        float minX, maxX, minY, maxY;  // extent seen from above
    };

    /// Crossing test in the xy plane.
    static bool inside(const std::vector<VECTOR>& corners, float x, float y) {
        bool in = false;
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const VECTOR& a = corners[i];
            const VECTOR& b = corners[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
                in = !in;
            }
        }
        return in;
    }

    std::vector<Face> faces;
};
