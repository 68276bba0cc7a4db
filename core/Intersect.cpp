#include "core/Intersect.h"

#include <cmath>

float segmentHitsPolygon(std::span<const VECTOR> polygon, const VECTOR& p0, const VECTOR& p1) {
    const VECTOR& c0 = polygon[0];
    const VECTOR& cLast = polygon[polygon.size() - 1];
    VECTOR n = normalise(cross(polygon[1] - polygon[2], c0 - polygon[2]));
    float d0 = dot(p0 - c0, n);
    float d1 = dot(p1 - c0, n);
    if ((d0 < 0.0f && d1 < 0.0f) || (d0 > 0.0f && d1 > 0.0f)) {
        return -1.0f;
    }
    float t = -d0 / dot(p1 - p0, n);
    VECTOR x = p0 + (p1 - p0) * t;
    // Inside when every edge of the open chain turns the same way as the closing edge.
    VECTOR reference = cross(cLast - x, c0 - x);
    for (size_t i = 0; i + 1 < polygon.size(); ++i) {
        if (dot(cross(polygon[i] - x, polygon[i + 1] - x), reference) < 0.0f) {
            return -1.0f;
        }
    }
    return t;
}
