// The cases of the closest-feature search in which an edge meets a face or another edge,
// and the witness points that end an edge-edge search.
//
// Terms: E0, E1 the ends of the edge under test, d = E1 - E0, P(lambda) = E0 + lambda d;
// s0, s1 the signed distances of E0 and E1 from a region plane, lambda = s0 / (s0 - s1)
// where the segment crosses it; [lambdaL, lambdaU] the part of the segment inside the
// other feature's region, entered through the lower plane and left through the upper one.
#include <algorithm>
#include <cmath>

#include "collision/ConvexPolyhedronColTester.h"
#include "geometry/Polyhedron.h"

namespace {

/// Tolerance of the side-plane tests of the edge-face case (m).
constexpr float kSideTolerance = 0.00001f;
/// Laps of the face loop after which the boundary walk stops where it stands (laps).
constexpr int kWalkLaps = 2;

/// How a segment lies against one side plane of a face.
enum class SideCode : int {
    Inside = 0,    // neither end below the plane
    Outside = 1,   // both ends below
    EntersAt = 2,  // only E0 below: the segment enters at lambda
    LeavesAt = 3,  // only E1 below: the segment leaves at lambda
};

SideCode classify(const TesterSide& f, int k, const VECTOR& e0, const VECTOR& e1, float& lambda) {
    const float s0 = f.planeDistance(k, e0);
    const float s1 = f.planeDistance(k, e1);
    const bool below0 = s0 < -kSideTolerance;
    const bool below1 = s1 < -kSideTolerance;
    if (below0 && below1) {
        return SideCode::Outside;
    }
    if (below0 || below1) {
        lambda = s0 / (s0 - s1);
        return below0 ? SideCode::EntersAt : SideCode::LeavesAt;
    }
    return SideCode::Inside;
}

/// Which end of the boundary edge clipped an end of the segment.
enum class ClipVertex { None, Start, End };

/// Walks the face's boundary from the start position towards the loop edge closest to
/// the segment, which misses the prism over the face. At each position the part of the
/// segment outside that side plane is clipped by the planes through the edge's start S
/// (normal L) and end T (normal -L); a part wholly before S or beyond T sends the walk on
/// to the neighbour on that side, and a part cut at S or T goes on towards the corner
/// where the distance along the segment shrinks. The walk ends on an edge whose clipped
/// part is closest within it, or where it would turn back.
void boundaryWalk(TesterSide& f, const VECTOR& e0, const VECTOR& e1, int start) {
    const int m = static_cast<int>(f.region.size());
    const VECTOR d = e1 - e0;
    int v = start;
    int p1 = -1;
    int p2 = -1;
    bool decided = false;
    int finish = -1;
    for (int walked = 0; walked < kWalkLaps * m && finish < 0; ++walked) {
        if (v >= m) {
            v = 0;
        } else if (v < 0) {
            v = m - 1;
        }
        if (v == p2) {
            finish = v;
            break;
        }
        p2 = p1;

        float lambda = 0.0f;
        const SideCode code = classify(f, v, e0, e1, lambda);
        if (code == SideCode::Inside) {
            finish = p2;
            break;
        }
        float lo = 0.0f;
        float hi = 1.0f;
        if (code == SideCode::EntersAt) {
            hi = lambda;
        } else if (code == SideCode::LeavesAt) {
            lo = lambda;
        }

        VECTOR s;
        VECTOR t;
        VECTOR l;
        f.faceLoopEdge(v, s, t, l);
        p1 = v;
        ClipVertex lowerClip = ClipVertex::None;
        ClipVertex upperClip = ClipVertex::None;

        // Start plane through S with normal L.
        const float a0 = dot(l, e0) - dot(l, s);
        const float a1 = dot(l, e1) - dot(l, s);
        if (a0 <= -kSideTolerance && a1 < -kSideTolerance) {
            --v;
            continue;
        }
        if (a0 <= -kSideTolerance && a1 >= -kSideTolerance) {
            const float la = a0 / (a0 - a1);
            if (la > lo) {
                lo = la;
                lowerClip = ClipVertex::Start;
                if (la > hi) {
                    if (decided) {
                        finish = p2;
                        break;
                    }
                    --v;
                    continue;
                }
            }
        } else if (a0 > -kSideTolerance && a1 < -kSideTolerance) {
            const float la = a0 / (a0 - a1);
            if (la < hi) {
                hi = la;
                upperClip = ClipVertex::Start;
                if (la < lo) {
                    if (decided) {
                        finish = p2;
                        break;
                    }
                    --v;
                    continue;
                }
            }
        }

        // End plane through T with normal -L.
        const VECTOR nl = -l;
        const float b0 = dot(nl, e0) - dot(nl, t);
        const float b1 = dot(nl, e1) - dot(nl, t);
        if (b0 <= -kSideTolerance && b1 < -kSideTolerance) {
            ++v;
            continue;
        }
        if (b0 <= -kSideTolerance && b1 >= -kSideTolerance) {
            const float lb = b0 / (b0 - b1);
            if (lb > lo) {
                lo = lb;
                lowerClip = ClipVertex::End;
                if (lb > hi) {
                    if (decided) {
                        finish = p2;
                        break;
                    }
                    ++v;
                    continue;
                }
            }
        } else if (b0 > -kSideTolerance && b1 < -kSideTolerance) {
            const float lb = b0 / (b0 - b1);
            if (lb < hi) {
                hi = lb;
                upperClip = ClipVertex::End;
                if (lb < lo) {
                    if (decided) {
                        finish = p2;
                        break;
                    }
                    ++v;
                    continue;
                }
            }
        }

        decided = true;
        if (lowerClip != ClipVertex::None) {
            // Distance to the corner X grows along d past the cut when dot(d, P(lo) - X) > 0.
            const VECTOR x = lowerClip == ClipVertex::Start ? s : t;
            const bool awayFromX = dot(d, e0 + lo * d - x) <= 0.0f;
            const int towardsX = lowerClip == ClipVertex::Start ? -1 : 1;
            v += awayFromX ? -towardsX : towardsX;
            continue;
        }
        if (upperClip == ClipVertex::None) {
            finish = v;
            break;
        }
        const VECTOR x = upperClip == ClipVertex::Start ? s : t;
        if (dot(d, e0 + hi * d - x) > 0.0f) {
            finish = v;
            break;
        }
        v += upperClip == ClipVertex::Start ? -1 : 1;
    }
    if (finish < 0) {
        // The walk found no better place within its laps: it ends where it stands.
        finish = v >= m ? 0 : (v < 0 ? m - 1 : v);
    }
    f.moveToPlane(finish);
}

/// Heights f0, f1 of E0 and E1 over the plane through region plane k's point, with the
/// normal of the edge's adjacent face beyond that plane.
void faceHeights(TesterSide& x, int k, const VECTOR& e0, const VECTOR& e1, float& f0, float& f1) {
    const int face = x.region[k].neighbour.index;
    const VECTOR n =
        face == x.polyhedron->edges[x.feature.index].forwardFace ? x.edgeFaceNormal(0) : x.edgeFaceNormal(1);
    const VECTOR q = x.region[k].point;
    f0 = dot(n, e0) - dot(n, q);
    f1 = dot(n, e1) - dot(n, q);
}

/// Region planes 2 and 3 of an edge face its end vertices; 0 and 1 its faces.
bool isVertexPlane(int k) {
    return k >= 2;
}

}  // namespace

ConvexPolyhedronColTester::Result ConvexPolyhedronColTester::edgeFace(TesterSide& e, TesterSide& f) {
    f.buildRegion();
    const VECTOR e0 = e.edgeEndpoint(0);
    const VECTOR e1 = e.edgeEndpoint(1);
    const int m = static_cast<int>(f.region.size());
    float lambdaL = 0.0f;
    float lambdaU = 1.0f;
    int lower = -1;
    int upper = -1;
    int outside = -1;
    for (int k = 0; k < m; ++k) {
        float lambda = 0.0f;
        const SideCode code = classify(f, k, e0, e1, lambda);
        if (code == SideCode::Outside) {
            outside = k;
        } else if (code == SideCode::EntersAt && lambda > lambdaL) {
            lambdaL = lambda;
            lower = k;
        } else if (code == SideCode::LeavesAt && lambda < lambdaU) {
            lambdaU = lambda;
            upper = k;
        }
    }

    if (outside >= 0 || lambdaU < lambdaL) {
        const int start = outside >= 0 ? outside : (lambdaL > 1.0f - lambdaU ? lower : upper);
        boundaryWalk(f, e0, e1, start);
        return Continue;
    }

    // The clipped segment lies over the face: heights at its two ends.
    const VECTOR n = f.faceNormal();
    const VECTOR q = f.faceEdgeEndpoint(0, 0);
    const float h0 = dot(n, e0 - q);
    const float h1 = dot(n, e1 - q);
    const float hL = h0 + lambdaL * (h1 - h0);
    const float hU = h0 + lambdaU * (h1 - h0);
    if ((hL <= 0.0f && 0.0f <= hU) || (hU <= 0.0f && 0.0f <= hL)) {
        return Penetrating;
    }

    // The closer end is where the height's magnitude is smallest.
    const bool lowerEnd = (hL > 0.0f && h1 >= h0) || (hL < 0.0f && h1 <= h0);
    const PolyEdge& edge = e.polyhedron->edges[e.feature.index];
    if (lowerEnd) {
        if (lower >= 0) {
            f.moveToPlane(lower);
        } else {
            e.feature = Feature{edge.from, VECTOR()};
            e.type = FeatureType::Vertex;
        }
    } else {
        if (upper >= 0) {
            f.moveToPlane(upper);
        } else {
            e.feature = Feature{edge.to, VECTOR()};
            e.type = FeatureType::Vertex;
        }
    }
    return Continue;
}

ConvexPolyhedronColTester::Result ConvexPolyhedronColTester::edgeEdge(TesterSide& x, TesterSide& y) {
    x.buildRegion();
    const VECTOR e0 = y.edgeEndpoint(0);
    const VECTOR e1 = y.edgeEndpoint(1);
    const VECTOR d = e1 - e0;
    float lambdaL = 0.0f;
    float lambdaU = 1.0f;
    int lower = -1;
    int upper = -1;

    // The vertex planes first.
    for (int k = 2; k <= 3; ++k) {
        const float s0 = x.planeDistance(k, e0);
        const float s1 = x.planeDistance(k, e1);
        if (s0 >= 0.0f && s1 < 0.0f) {
            lambdaU = s0 / (s0 - s1);
            upper = k;
        } else if (s0 < 0.0f && s1 < 0.0f) {
            x.moveToPlane(k);
            return Continue;
        } else if (s0 < 0.0f && s1 >= 0.0f) {
            lambdaL = s0 / (s0 - s1);
            lower = k;
        }
    }
    const float lambdaL1 = lambdaL;
    const float lambdaU1 = lambdaU;
    const int lower1 = lower;
    const int upper1 = upper;

    // Then the face planes.
    bool empty = false;
    for (int k = 0; k <= 1 && !empty; ++k) {
        const float s0 = x.planeDistance(k, e0);
        const float s1 = x.planeDistance(k, e1);
        if (s0 >= 0.0f && s1 < 0.0f) {
            const float lambda = s0 / (s0 - s1);
            if (lambda < lambdaU) {
                lambdaU = lambda;
                upper = k;
                empty = lambda < lambdaL;
            }
        } else if (s0 < 0.0f && s1 < 0.0f) {
            // The segment lies wholly behind face plane k. Before moving onto that face,
            // check whether a vertex cut calls for moving to the vertex instead.
            if (lower1 >= 0) {
                const VECTOR kv = e0 + lambdaL1 * d - x.region[lower1].point;
                if (lengthSq(kv) <= kTouchDistanceSq) {
                    return Penetrating;
                }
                if (dot(d, kv) > 0.0f) {
                    x.moveToPlane(lower1);
                    return Continue;
                }
            }
            if (upper1 >= 0) {
                const VECTOR kv = e0 + lambdaU1 * d - x.region[upper1].point;
                if (lengthSq(kv) < kTouchDistanceSq) {
                    return Penetrating;
                }
                if (dot(d, kv) < 0.0f) {
                    x.moveToPlane(upper1);
                    return Continue;
                }
            }
            x.moveToPlane(k);
            return Continue;
        } else if (s0 < 0.0f && s1 >= 0.0f) {
            const float lambda = s0 / (s0 - s1);
            if (lambda > lambdaL) {
                lambdaL = lambda;
                lower = k;
                empty = lambda > lambdaU;
            }
        }
    }

    if (empty) {
        // The segment misses the region: move across the plane on whose side the segment
        // comes closer.
        if (isVertexPlane(lower)) {
            const VECTOR kv = e0 + lambdaL * d - x.region[lower].point;
            if (lengthSq(kv) <= kTouchDistanceSq) {
                return Penetrating;
            }
            x.moveToPlane(dot(kv, d) < 0.0f ? upper : lower);
        } else if (isVertexPlane(upper)) {
            const VECTOR kv = e0 + lambdaU * d - x.region[upper].point;
            if (lengthSq(kv) <= kTouchDistanceSq) {
                return Penetrating;
            }
            x.moveToPlane(dot(kv, d) > 0.0f ? lower : upper);
        } else if (lower >= 0) {
            float f0;
            float f1;
            faceHeights(x, lower, e0, e1, f0, f1);
            const float fL = f0 + lambdaL * (f1 - f0);
            if (std::fabs(fL) <= kPlaneContact) {
                return Penetrating;
            }
            const bool toLower = (fL > 0.0f && f1 > f0) || (fL <= 0.0f && f1 < f0);
            x.moveToPlane(toLower ? lower : upper);
        }
        return Continue;
    }

    // Lower end: the distance must not shrink past the cut.
    if (lower >= 0) {
        if (isVertexPlane(lower)) {
            const VECTOR kv = e0 + lambdaL * d - x.edgeEndpoint(lower == 2 ? 0 : 1);
            if (lengthSq(kv) <= kTouchDistanceSq) {
                return Penetrating;
            }
            if (dot(kv, d) > 0.0f) {
                x.moveToPlane(lower);
                return Continue;
            }
        } else {
            float f0;
            float f1;
            faceHeights(x, lower, e0, e1, f0, f1);
            const float fL = f0 + lambdaL * (f1 - f0);
            const float fU = upper >= 0 ? f0 + lambdaU * (f1 - f0) : f1;
            if (std::fabs(fL) <= kPlaneContact) {
                return Penetrating;
            }
            if ((fL > 0.0f && fU > fL) || (fL < 0.0f && fU < fL)) {
                x.moveToPlane(lower);
                return Continue;
            }
        }
    }

    // Upper end.
    if (upper < 0) {
        return Settled;
    }
    if (isVertexPlane(upper)) {
        const VECTOR kv = e0 + lambdaU * d - x.edgeEndpoint(upper == 2 ? 0 : 1);
        if (lengthSq(kv) < kTouchDistanceSq) {
            return Penetrating;
        }
        if (dot(kv, d) >= 0.0f) {
            return Settled;
        }
        x.moveToPlane(upper);
        return Continue;
    }
    float f0;
    float f1;
    faceHeights(x, upper, e0, e1, f0, f1);
    const float fU = f0 + lambdaU * (f1 - f0);
    const float fL = lower >= 0 ? f0 + lambdaL * (f1 - f0) : f0;
    if (std::fabs(fU) <= kPlaneContact) {
        return Penetrating;
    }
    if ((fU > 0.0f && fU < fL) || (fU < 0.0f && fU > fL)) {
        x.moveToPlane(upper);
        return Continue;
    }
    return Settled;
}

void ConvexPolyhedronColTester::edgeEdgeWitnesses(TesterSide& a, TesterSide& b) {
    const VECTOR dA = a.edgeDirection();
    const VECTOR dB = b.edgeDirection();
    const VECTOR p0 = a.edgeEndpoint(0);
    const VECTOR p1 = a.edgeEndpoint(1);
    const VECTOR q0 = b.edgeEndpoint(0);
    const VECTOR q1 = b.edgeEndpoint(1);
    const float lengthA = length(p1 - p0);

    // Closest point of line A to line B: t = dot(dA - m dB, Q0 - P0) / (1 - m^2) with
    // m = dot(dA, dB), for unit directions.
    const float m = dot(dA, dB);
    float t = dot(dA - m * dB, q0 - p0);
    const float denominator = 1.0f - m * m;
    if (denominator != 0.0f) {
        t = std::clamp(t / denominator, 0.0f, lengthA);
    } else {
        // Parallel lines have no single closest pair: take the middle of the part of A
        // that B's segment covers (the nearer end of A when they do not overlap). Every
        // point of it lies at the lines' distance from B's line.
        const float tq0 = dot(q0 - p0, dA);
        const float tq1 = dot(q1 - p0, dA);
        const float lo = std::max(0.0f, std::min(tq0, tq1));
        const float hi = std::min(lengthA, std::max(tq0, tq1));
        t = std::clamp(0.5f * (lo + hi), 0.0f, lengthA);
    }
    const VECTOR wA = p0 + t * dA;
    a.feature.witness = wA;
    b.feature.witness = q0 + dB * dot(wA - q0, dB);
}
