// The application's camera control and picking: the mouse orbits the eye about the focus
// point, tilts it and zooms it; a click becomes a segment from the near to the far clipping
// plane and selects the nearest object whose bounding box the segment crosses. A grab needs
// more: the point where the segment meets an object's shape, and then the point where the
// pointer's segment meets the plane it drags over.
//
// The eye arithmetic and the hit tests are plain functions (no GL) so that tests can call
// them; controlCamera and pick apply them to a Renderer.
#pragma once

#include <vector>

#include "core/Settings.h"
#include "core/Vector.h"

class Renderer;
class WorldObject;

/// Orbit angle per pixel of horizontal pointer motion (rad).
inline constexpr float kOrbitRadiansPerPixel = 0.005f;
/// Tilt angle per pixel of vertical pointer motion (rad).
inline constexpr float kTiltRadiansPerPixel = 0.005f;
/// A tilt axis shorter than this means the eye is straight above or below the focus.
inline constexpr float kMinTiltAxisLength = 0.000001f;
/// A tilt is refused when the cosine of the eye's elevation reaches this (about 8.11 degrees).
inline constexpr double kTiltMaxCosine = 0.99;
/// A tilt is refused when the cosine of the eye's elevation falls to this (about 75.52 degrees).
inline constexpr float kTiltMinCosine = 0.25f;
/// Distance the eye moves towards the world origin per wheel unit (m); a notch is 120 units.
inline constexpr float kZoomPerWheelUnit = 0.005f;
/// The zoom never brings the eye this close to the world origin (m).
inline constexpr float kMinEyeDistance = 1.0f;

/// The eye turned by kOrbitRadiansPerPixel * dx about +Z through focus.
VECTOR orbitEye(const VECTOR& eye, const VECTOR& focus, int dx);
/// The eye tilted about the horizontal axis through focus by -kTiltRadiansPerPixel * dy (moving
/// the pointer down raises the eye), or eye unchanged when the result would leave the allowed
/// elevations or go below the focus.
VECTOR tiltEye(const VECTOR& eye, const VECTOR& focus, int dy);
/// The eye moved towards the world origin by kZoomPerWheelUnit per wheel unit, or unchanged when
/// it would come within kMinEyeDistance of the origin or to z <= 0.
VECTOR zoomEye(const VECTOR& eye, int dWheel);

/// The pointer's motion orbits and tilts the camera: a left drag with the left Alt key held,
/// or a middle drag on its own (many window managers take Alt + drag for moving windows).
inline bool orbitDrag(bool leftButton, bool middleButton, bool altKey) {
    return (leftButton && altKey) || middleButton;
}

/// Result of one input pass of the camera control.
struct CameraMove {
    VECTOR eye;  // new eye position
    bool reAim;  // the camera must be re-aimed at the focus (changed, or the wheel moved)
};
/// Orbit and tilt (while `orbiting`, see orbitDrag), then zoom, from the eye's current position.
CameraMove moveCamera(const VECTOR& eye, const VECTOR& focus, bool reAimCamera, int dx, int dy, int dWheel,
                      bool orbiting);

/// Orbit, tilt and zoom the renderer's camera from one input pass's pointer motion (px),
/// wheel change (units) and whether the motion orbits (orbitDrag); re-aims it at focusPoint
/// when anything changed or reAimCamera was set, updates viewDirection, and clears reAimCamera.
void controlCamera(Renderer& renderer, VECTOR& focusPoint, VECTOR& viewDirection, bool& reAimCamera, int dx,
                   int dy, int dWheel, bool orbiting);

/// Tests the segment start -> end against the box as six faces of two triangles each
/// (x = min.x, y = max.y, x = max.x, y = min.y, z = max.z, z = min.z); t is the crossing
/// parameter of the first triangle in that order that the segment crosses, which need not be
/// the face it enters by.
bool segmentHitsBox(const VECTOR& min, const VECTOR& max, const VECTOR& start, const VECTOR& end, float& t);

/// An object whose box a pick segment crosses, at fraction t of the segment.
struct PickCandidate {
    WorldObject* object;
    float t;
};
/// Appends (object, t) when the segment crosses the object's world box; clears the object's
/// `selected` otherwise.
void pickTest(WorldObject& object, std::vector<PickCandidate>& candidates, const VECTOR& start,
              const VECTOR& end);
/// Index of the candidate with the smallest t (the earlier one on ties), or -1 when there is
/// none below kFarAway.
int nearestCandidate(const std::vector<PickCandidate>& candidates);
/// The candidate loop of a pick on a given segment: clears every object's `selected`, sets it
/// on the nearest hit object and returns that, or null.
WorldObject* pickAlongSegment(const std::vector<WorldObject*>& objects, const VECTOR& start,
                              const VECTOR& end);
/// Picks with the segment under client pixel (x, y); null (and nothing selected) without a window.
WorldObject* pick(Renderer& renderer, const std::vector<WorldObject*>& objects, int x, int y);

/// The nearest object whose collision shape, under its drawn pose, the segment start -> end
/// crosses, with the world point where it crosses; null (point untouched) when none does.
WorldObject* pickSurface(const std::vector<WorldObject*>& objects, const VECTOR& start, const VECTOR& end,
                         VECTOR& point);
/// The point where the segment start -> end meets the plane through planePoint with normal n;
/// false (hit untouched) when it runs parallel to the plane or ends before reaching it.
bool segmentHitsPlane(const VECTOR& start, const VECTOR& end, const VECTOR& planePoint, const VECTOR& n,
                      VECTOR& hit);
