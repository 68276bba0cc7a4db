/*
 * Turns pointer and wheel input into a new eye position, and picks objects with a segment.
 * moveCamera chains orbitEye, tiltEye and zoomEye, each starting from the eye the step before
 * left, and controlCamera re-aims the renderer's camera only when the pass sets reAim. pick gets
 * the segment under a pixel, tests each world box through pickTest and segmentHitsBox, and keeps
 * the smallest crossing parameter. pickSurface and segmentHitsPlane serve grabbing instead,
 * testing shape faces and a drag plane.
 */
#include "render/CameraControl.h"

#include <cmath>
#include <span>

#include "core/Intersect.h"
#include "core/Quat.h"
#include "core/Transform.h"
#include "geometry/WorldObject.h"
#include "render/Renderer.h"

namespace {

/// Up direction of every camera placement.
constexpr VECTOR kUp{0.0f, 0.0f, 1.0f};

/// The rotation by 2 h about the axis a / aLength; the half angle h is a float widened to
/// double for the sine and cosine.
QUAT halfAngleRotation(const VECTOR& a, float aLength, float h) {
    float s = static_cast<float>(std::sin(static_cast<double>(h)));
    float c = static_cast<float>(std::cos(static_cast<double>(h)));
    return QUAT(a.x * s / aLength, a.y * s / aLength, a.z * s / aLength, c);
}

}  // namespace

VECTOR orbitEye(const VECTOR& eye, const VECTOR& focus, int dx) {
    VECTOR o = eye - focus;
    // Halved for halfAngleRotation: dx = 100 pixels gives h = 0.25 and an orbit of 0.5 rad.
    float h = (kOrbitRadiansPerPixel * static_cast<float>(dx)) / 2.0f;
    QUAT q = halfAngleRotation(kUp, 1.0f, h);
    return focus + rotate(q, o);
}

VECTOR tiltEye(const VECTOR& eye, const VECTOR& focus, int dy) {
    VECTOR o = eye - focus;
    // Horizontal direction from the focus to the eye; the tilt axis lies across it.
    VECTOR horizontal = normalise(VECTOR(o.x, o.y, 0.0f));
    // a is the horizontal direction turned 90 degrees about +Z; with the eye straight above or
    // below the focus it has no length and no tilt rotation is built.
    VECTOR a(-horizontal.y, horizontal.x, 0.0f);
    float aLength = length(a);
    QUAT q;
    if (aLength >= kMinTiltAxisLength) {
        // Negated so that a positive dy raises the eye: dy = 10 gives h = -0.025, a tilt of 0.05
        // rad.
        float h = -(kTiltRadiansPerPixel * static_cast<float>(dy)) / 2.0f;
        q = halfAngleRotation(a, aLength, h);
    }
    VECTOR r = rotate(q, o);
    // c is the cosine of the elevation of r above the horizontal plane.
    float c = dot(normalise(r), normalise(VECTOR(r.x, r.y, 0.0f)));
    // A 45 degree elevation gives c of about 0.707 and passes; a tilt past either limit, or to or
    // below the focus, is refused whole and leaves the eye where it was, not at the limit.
    if (static_cast<double>(c) < kTiltMaxCosine && c > kTiltMinCosine && r.z > 0.0f) {
        return focus + r;
    }
    return eye;
}

VECTOR zoomEye(const VECTOR& eye, int dWheel) {
    // Zoom works from the world origin, not the focus; a zero eye has no direction and is returned
    // as it is.
    float distance = length(eye);
    if (distance == 0.0f) {
        return eye;
    }
    VECTOR n(eye.x / distance, eye.y / distance, eye.z / distance);
    // A positive dWheel moves towards the origin: one notch of 120 units moves the eye 0.6 m.
    VECTOR candidate = eye + n * (-kZoomPerWheelUnit * static_cast<float>(dWheel));
    // A refused step is dropped entirely: an eye 1.5 m out with a 0.6 m step would land at 0.9 m,
    // so it stays at 1.5 m.
    if (length(candidate) > kMinEyeDistance && candidate.z > 0.0f) {
        return candidate;
    }
    return eye;
}

CameraMove moveCamera(const VECTOR& eye, const VECTOR& focus, bool reAimCamera, int dx, int dy, int dWheel,
                      bool orbiting) {
    // reAim starts from the caller's flag, so a requested re-aim holds even in a pass without
    // motion.
    CameraMove m{eye, reAimCamera};
    if (orbiting && dx != 0) {
        m.eye = orbitEye(m.eye, focus, dx);
        m.reAim = true;
    }
    if (orbiting && dy != 0) {
        m.eye = tiltEye(m.eye, focus, dy);
        m.reAim = true;
    }
    if (dWheel != 0) {
        m.eye = zoomEye(m.eye, dWheel);
        m.reAim = true;
    }
    return m;
}

void controlCamera(Renderer& renderer, VECTOR& focusPoint, VECTOR& viewDirection, bool& reAimCamera, int dx,
                   int dy, int dWheel, bool orbiting) {
    CameraMove m =
        moveCamera(renderer.getCamera().position, focusPoint, reAimCamera, dx, dy, dWheel, orbiting);
    if (m.reAim) {
        TRANSFORM t = lookAt(m.eye, kUp, focusPoint);
        t.scale = VECTOR(1.0f, 1.0f, 1.0f);
        viewDirection = normalise(focusPoint - m.eye);
        renderer.setCamera(t);
    }
    // Cleared in every pass, moved or not, so a requested re-aim is served once.
    reAimCamera = false;
}

bool segmentHitsBox(const VECTOR& min, const VECTOR& max, const VECTOR& start, const VECTOR& end, float& t) {
    const VECTOR faces[6][4] = {
        {{min.x, max.y, min.z}, {min.x, max.y, max.z}, {min.x, min.y, max.z}, {min.x, min.y, min.z}},
        {{min.x, max.y, min.z}, {min.x, max.y, max.z}, {max.x, max.y, max.z}, {max.x, max.y, min.z}},
        {{max.x, max.y, min.z}, {max.x, max.y, max.z}, {max.x, min.y, max.z}, {max.x, min.y, min.z}},
        {{min.x, min.y, min.z}, {min.x, min.y, max.z}, {max.x, min.y, max.z}, {max.x, min.y, min.z}},
        {{min.x, min.y, max.z}, {min.x, max.y, max.z}, {max.x, max.y, max.z}, {max.x, min.y, max.z}},
        {{min.x, min.y, min.z}, {min.x, max.y, min.z}, {max.x, max.y, min.z}, {max.x, min.y, min.z}},
    };
    for (const auto& f : faces) {
        // Each quad splits along the diagonal f[0]-f[2] into two triangles that cover it.
        const VECTOR triangles[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
        for (const auto& tri : triangles) {
            t = segmentHitsPolygon(std::span<const VECTOR>(tri, 3), start, end);
            // A face of a flat box has collinear corners and gives NaN: that is no crossing.
            if (t >= 0.0f) {
                return true;
            }
        }
    }
    // On a miss t holds the last triangle's result, which may be negative or NaN.
    return false;
}

void pickTest(WorldObject& object, std::vector<PickCandidate>& candidates, const VECTOR& start,
              const VECTOR& end) {
    float t = 0.0f;
    if (segmentHitsBox(object.aabbMin, object.aabbMax, start, end, t)) {
        candidates.push_back({&object, t});
    } else {
        object.selected = false;
    }
}

int nearestCandidate(const std::vector<PickCandidate>& candidates) {
    int best = -1;
    // Starting at kFarAway with a strict comparison keeps the earlier of equal t, and never picks
    // a t at or above kFarAway, nor a NaN.
    float bestT = kFarAway;
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
        if (bestT > candidates[i].t) {
            best = i;
            bestT = candidates[i].t;
        }
    }
    return best;
}

WorldObject* pickAlongSegment(const std::vector<WorldObject*>& objects, const VECTOR& start,
                              const VECTOR& end) {
    std::vector<PickCandidate> candidates;
    for (WorldObject* object : objects) {
        pickTest(*object, candidates, start, end);
        // Cleared after pickTest even for hit objects, so only the winner set below ends selected.
        object->selected = false;
    }
    int best = nearestCandidate(candidates);
    if (best < 0) {
        return nullptr;
    }
    candidates[best].object->selected = true;
    return candidates[best].object;
}

WorldObject* pick(Renderer& renderer, const std::vector<WorldObject*>& objects, int x, int y) {
    VECTOR nearPoint;
    VECTOR farPoint;
    if (!renderer.pickRay(x, y, nearPoint, farPoint)) {
        for (WorldObject* object : objects) {
            object->selected = false;
        }
        return nullptr;
    }
    return pickAlongSegment(objects, nearPoint, farPoint);
}

WorldObject* pickSurface(const std::vector<WorldObject*>& objects, const VECTOR& start, const VECTOR& end,
                         VECTOR& point) {
    WorldObject* best = nullptr;
    float bestT = kFarAway;
    std::vector<VECTOR> corners;
    for (WorldObject* object : objects) {
        // The segment goes into the shape's frame; a rigid map keeps its crossing parameters.
        const TRANSFORM& pose = object->drawPose();
        const VECTOR localStart = toLocal(pose, start);
        const VECTOR localEnd = toLocal(pose, end);
        for (int f = 0; f < static_cast<int>(object->shape.faces.size()); ++f) {
            object->shape.facePolygon(f, corners);
            if (corners.size() < 3) {
                continue;
            }
            float t = segmentHitsPolygon(corners, localStart, localEnd);
            // NaN (a face with collinear first corners) fails the test too.
            if (t >= 0.0f && t < bestT) {
                best = object;
                bestT = t;
            }
        }
    }
    if (best != nullptr) {
        point = start + (end - start) * bestT;
    }
    return best;
}

bool segmentHitsPlane(const VECTOR& start, const VECTOR& end, const VECTOR& planePoint, const VECTOR& n,
                      VECTOR& hit) {
    const VECTOR d = end - start;
    const float along = dot(d, n);
    // A segment perpendicular to n, or of zero length, has no single crossing.
    if (along == 0.0f) {
        return false;
    }
    // t is the segment fraction at the plane: start (0, 0, 0), end (0, 0, 4) and a plane through
    // (0, 0, 1) with n = +Z give along = 4 and t = 0.25.
    const float t = dot(planePoint - start, n) / along;
    if (!(t >= 0.0f && t <= 1.0f)) {
        return false;
    }
    hit = start + d * t;
    return true;
}
