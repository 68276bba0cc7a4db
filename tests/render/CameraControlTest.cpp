// Camera orbit, tilt and zoom with their limits, and picking by segment, without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TestModels.h"
#include "TestUtil.h"
#include "core/Settings.h"
#include "core/Transform.h"
#include "geometry/WorldObject.h"
#include "render/CameraControl.h"
#include "render/Renderer.h"
#include "render/Window.h"

namespace {

// The focus of most cases below, and the world origin that zoom moves the eye towards.
const VECTOR kOrigin(0.0f, 0.0f, 0.0f);
// Eye 5 m out along -y and 2 m up: its distance from the origin is sqrt(29), about 5.385 m, and
// its elevation is atan2(2, 5), about 21.80 degrees.
const VECTOR kStartEye(0.0f, -5.0f, 2.0f);

/// Elevation of the eye above the focus (degrees).
double elevationDeg(const VECTOR& eye, const VECTOR& focus) {
    // The angle comes from the height over the horizontal distance, so an eye straight above the
    // focus gives 90 degrees and one below it gives a negative angle.
    VECTOR o = eye - focus;
    return std::atan2(o.z, std::hypot(o.x, o.y)) * 180.0 / M_PI;
}

}  // namespace

TEST(CameraControl, OrbitTurnsTheEyeAboutVerticalThroughFocus) {
    // Alt + drag right by 100 pixels: 0.5 rad about +Z around the focus.
    CameraMove m = moveCamera(kStartEye, kOrigin, false, 100, 0, 0, true);
    EXPECT_TRUE(near(m.eye, VECTOR(5.0f * std::sin(0.5f), -5.0f * std::cos(0.5f), 2.0f), 1e-5f));
    EXPECT_TRUE(m.reAim);

    const VECTOR focus(1.0f, 2.0f, 0.5f);
    // The same offset is orbited around a focus away from the origin. Its result, taken relative
    // to that focus, must match the first case, so the orbit depends only on eye minus focus.
    CameraMove around = moveCamera(focus + kStartEye, focus, false, 100, 0, 0, true);
    EXPECT_TRUE(near(around.eye - focus, m.eye, 1e-5f));
}

TEST(CameraControl, OrbitDragIsALeftDragWithAltOrAMiddleDragAlone) {
    struct Case {
        const char* name;
        bool left;
        bool middle;
        bool alt;
        bool orbits;
    };
    // An orbit happens whenever the middle button is down, or the left button is down with alt;
    // the left button alone is left to selection.
    const Case cases[] = {
        {"left with alt", true, false, true, true},
        {"middle alone", false, true, false, true},
        {"middle with alt", false, true, true, true},
        {"middle with left", true, true, false, true},
        {"left alone (a click or a drag that selects nothing)", true, false, false, false},
        {"alt alone", false, false, true, false},
        {"no button", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orbitDrag(c.left, c.middle, c.alt), c.orbits);
        // The drag of 100 and 40 pixels carries both orbit and tilt. With the orbit flag false,
        // neither is applied and the camera is not re-aimed.
        CameraMove m = moveCamera(kStartEye, kOrigin, false, 100, 40, 0, orbitDrag(c.left, c.middle, c.alt));
        EXPECT_EQ(m.reAim, c.orbits);
        // Exact equality: a refused drag must leave the eye bit for bit as it was.
        EXPECT_EQ(m.eye == kStartEye, !c.orbits);
    }
}

TEST(CameraControl, TiltRaisesTheEyeWhenThePointerMovesDownWithinTheElevationLimits) {
    const double start = elevationDeg(kStartEye, kOrigin);  // 21.8 degrees
    struct Case {
        const char* name;
        VECTOR eye;
        int dy;
        bool accepted;
        double expectedDeg;  // when accepted
    };
    // 0.005 rad per pixel: 100 px down adds 28.6479 degrees, giving 50.45; 40 px up takes 11.4592,
    // giving 10.34. 200 px would reach 79.1, above the 75.5 limit, and -50 px would reach 7.48,
    // below 8.1, so both are refused.
    const Case cases[] = {
        {"down 100 px raises by 0.5 rad", kStartEye, 100, true, start + 28.6479},
        {"up 40 px lowers by 0.2 rad", kStartEye, -40, true, start - 11.4592},
        {"above 75.5 degrees is refused", kStartEye, 200, false, 0},
        {"below 8.1 degrees is refused", kStartEye, -50, false, 0},
        {"straight above the focus stays", VECTOR(0.0f, 0.0f, 5.0f), 10, false, 0},
        {"below the focus is refused", VECTOR(0.0f, -5.0f, -2.0f), 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraMove m = moveCamera(c.eye, kOrigin, false, 0, c.dy, 0, true);
        EXPECT_TRUE(m.reAim);  // a refused tilt still re-aims the camera
        if (c.accepted) {
            EXPECT_NEAR(elevationDeg(m.eye, kOrigin), c.expectedDeg, 1e-3);
            // The tilt turns the eye about the focus, so its distance from the origin stays the
            // same.
            EXPECT_NEAR(length(m.eye), length(c.eye), 1e-5f);
            // The tilt stays in the vertical plane through the eye.
            EXPECT_NEAR(m.eye.x, 0.0f, 1e-5f);
        } else {
            // A refused tilt leaves the eye exactly where it was, not clamped to the limit.
            EXPECT_EQ(m.eye, c.eye);
        }
    }
}

TEST(CameraControl, ZoomMovesTowardsTheWorldOriginAndStopsShortOfItAndTheGround) {
    const float d = length(kStartEye);
    struct Case {
        const char* name;
        VECTOR eye;
        int dWheel;
        float expectedDistance;  // negative: refused, the eye stays
    };
    // One wheel notch is 120 units, or 0.6 m. From (0, -1.2, 0.5), 1.3 m out, one notch would end
    // 0.7 m out, inside the 1 m limit. 2400 units is 20 notches, or 12 m, which would pass through
    // the origin.
    const Case cases[] = {
        {"a notch away from the user moves 0.6 closer", kStartEye, 120, d - 0.6f},
        {"a notch towards the user moves 0.6 away", kStartEye, -120, d + 0.6f},
        {"never within 1 of the origin", VECTOR(0.0f, -1.2f, 0.5f), 120, -1.0f},
        {"never through the origin to z <= 0", kStartEye, 2400, -1.0f},
        {"never from z = 0", VECTOR(5.0f, 0.0f, 0.0f), 120, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraMove m = moveCamera(c.eye, kOrigin, false, 0, 0, c.dWheel, false);
        EXPECT_TRUE(m.reAim);
        // A negative expected distance marks a refused zoom.
        if (c.expectedDistance < 0.0f) {
            EXPECT_EQ(m.eye, c.eye);
        } else {
            EXPECT_NEAR(length(m.eye), c.expectedDistance, 1e-5f);
            // Zoom moves the eye along its line to the origin, so the direction from the origin is
            // kept.
            EXPECT_TRUE(near(normalise(m.eye), normalise(c.eye), 1e-6f));
        }
    }
}

TEST(CameraControl, ControlCameraReAimsAtTheFocusOnlyWhenAskedOrMoved) {
    Window window(nullptr);  // not open: the camera is plain state
    Renderer renderer(window);
    const VECTOR eye(-26.0f, 51.4f, 30.0f);
    // The orientation is aimed from kStartEye, but the position is then moved to another eye, so
    // the camera no longer looks at the focus until it is re-aimed.
    TRANSFORM start = lookAt(kStartEye, VECTOR(0, 0, 1), kOrigin);
    start.position = eye;
    renderer.setCamera(start);
    VECTOR focus(1.0f, 2.0f, 0.0f);
    VECTOR viewDirection(0.0f, 1.0f, 0.0f);

    bool reAim = false;
    // With no request and no input, the orientation must stay exactly as set, with zero tolerance.
    controlCamera(renderer, focus, viewDirection, reAim, 0, 0, 0, false);
    EXPECT_TRUE(near(renderer.getCamera().orientation, start.orientation, 0.0f));

    reAim = true;
    // When asked, the orientation is turned towards the focus, the flag is cleared and the
    // position is kept.
    controlCamera(renderer, focus, viewDirection, reAim, 0, 0, 0, false);
    EXPECT_FALSE(reAim);
    TRANSFORM cam = renderer.getCamera();
    EXPECT_EQ(cam.position, eye);
    EXPECT_TRUE(near(viewDirection, normalise(focus - eye), 1e-6f));
    // The camera's local +Z looks at the focus.
    EXPECT_TRUE(near(toWorldDirection(cam, VECTOR(0, 0, 1)), viewDirection, 1e-5f));
    // The view is the inverse pose.
    EXPECT_TRUE(near(toWorld(cam, toLocal(cam, focus)), focus, 1e-4f));
    // The renderer's view rotation takes a world offset from the eye into the camera's own frame.
    EXPECT_TRUE(near(rotate(renderer.view.orientation, focus - eye), toLocal(cam, focus), 1e-4f));
}

TEST(SegmentHitsBox, ReportsTheFirstFaceInTestOrderThatTheSegmentCrosses) {
    const VECTOR lo(-1, -1, -1);
    const VECTOR hi(1, 1, 1);
    struct Case {
        const char* name;
        VECTOR min, max, start, end;
        bool hit;
        float t;
    };
    // t is the fraction of the segment. From -5 to 5, x = -1 lies 4 of 10 along, so t = 0.4. Going
    // the other way, x = min.x is reached at 6 of 10, so t = 0.6, even though the segment enters
    // at x = 1. The flat box is crossed at z = 0, at t = 0.5.
    const Case cases[] = {
        {"enters by x = min.x", lo, hi, {-5, 0, 0}, {5, 0, 0}, true, 0.4f},
        {"enters by x = max.x but x = min.x is tested first", lo, hi, {5, 0, 0}, {-5, 0, 0}, true, 0.6f},
        {"from above through z = max.z", lo, hi, {0, 0, 5}, {0, 0, -5}, true, 0.4f},
        {"passes beside the box", lo, hi, {-5, 2, 0}, {5, 2, 0}, false, 0},
        {"stops short of the box", lo, hi, {-5, 0, 0}, {-2, 0, 0}, false, 0},
        {"flat box: its degenerate faces are no hit",
         {-1, -1, 0},
         {1, 1, 0},
         {0.5f, 0.5f, 5},
         {0.5f, 0.5f, -5},
         true,
         0.5f},
        {"an unset box (all zero) is never hit", {0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, -5}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = -7.0f;
        ASSERT_EQ(segmentHitsBox(c.min, c.max, c.start, c.end, t), c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-6f);
        }
    }
}

namespace {

/// Objects along the x axis with the given boxes, owned by the fixture.
struct PickScene {
    std::vector<std::unique_ptr<WorldObject>> owned;
    std::vector<WorldObject*> objects;

    // The object is owned by `owned` and handed out as a raw pointer in `objects`, the form the
    // pick functions take. The heap object does not move when either vector grows.
    WorldObject* add(VECTOR min, VECTOR max) {
        owned.push_back(std::make_unique<WorldObject>());
        owned.back()->aabbMin = min;
        owned.back()->aabbMax = max;
        objects.push_back(owned.back().get());
        return objects.back();
    }
};

// The default ray is 20 m long along the x axis, so a box face at x = a is reached at t = (a + 10)
// / 20.
const VECTOR kRayStart(-10, 0, 0);
const VECTOR kRayEnd(10, 0, 0);

}  // namespace

TEST(Pick, SelectsTheNearestBoxAndOnTiesTheEarlierObject) {
    PickScene s;
    // far is entered at t = 13/20 = 0.65. nearBox and twin are entered at t = 8/20 = 0.4, and the
    // tie goes to nearBox, which was added first. aside lies off the ray at y 5 to 7.
    WorldObject* far = s.add({3, -1, -1}, {5, 1, 1});
    WorldObject* nearBox = s.add({-2, -1, -1}, {0, 1, 1});
    WorldObject* twin = s.add({-2, -1, -1}, {0, 1, 1});
    WorldObject* aside = s.add({-2, 5, -1}, {0, 7, 1});
    // Selection flags are set beforehand so that the pick is seen to clear every flag but the
    // winner's.
    aside->selected = true;
    far->selected = true;

    EXPECT_EQ(pickAlongSegment(s.objects, kRayStart, kRayEnd), nearBox);
    EXPECT_TRUE(nearBox->selected);
    EXPECT_FALSE(twin->selected);
    EXPECT_FALSE(far->selected);
    EXPECT_FALSE(aside->selected);

    // Nothing under the pointer: no selection, and every flag cleared.
    EXPECT_EQ(pickAlongSegment(s.objects, VECTOR(-10, 20, 0), VECTOR(10, 20, 0)), nullptr);
    for (WorldObject* o : s.objects) {
        EXPECT_FALSE(o->selected);
    }

    std::vector<PickCandidate> candidates;
    // pickTest appends a candidate only on a hit, so the missed aside adds nothing.
    pickTest(*far, candidates, kRayStart, kRayEnd);
    pickTest(*aside, candidates, kRayStart, kRayEnd);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].object, far);
    EXPECT_NEAR(candidates[0].t, 13.0f / 20.0f, 1e-6f);
    EXPECT_EQ(nearestCandidate({}), -1);
    // An empty list and a candidate at kFarAway both give -1: neither counts as a hit.
    EXPECT_EQ(nearestCandidate({{far, kFarAway}}), -1);
}

TEST(Pick, WithoutAWindowSelectsNothing) {
    Window window(nullptr);
    Renderer renderer(window);
    PickScene s;
    WorldObject* o = s.add({-1, -1, -1}, {1, 1, 1});
    o->selected = true;
    // A renderer on an unopened window yields no pick, and the earlier selection is still cleared.
    EXPECT_EQ(pick(renderer, s.objects, 10, 10), nullptr);
    EXPECT_FALSE(o->selected);
}

TEST(PickSurface, FindsTheNearestShapeCrossingUnderEachObjectsPose) {
    PickScene s;
    // A cube turned 45 degrees about z at the origin, its edge towards -x, and beyond it a
    // cube raised by 1.5.
    WorldObject* turned = s.add({}, {});
    cubeShape(1.0f, turned->shape);
    // A quaternion with sin(pi/8) and cos(pi/8) turns 45 degrees about z, so the unit-half cube's
    // edge lies at x = -sqrt(2) and its faces satisfy |x| + |y| = sqrt(2).
    const float h = static_cast<float>(std::sin(M_PI / 8.0));
    turned->transform.orientation = QUAT(0.0f, 0.0f, h, static_cast<float>(std::cos(M_PI / 8.0)));
    WorldObject* raised = s.add({}, {});
    cubeShape(1.0f, raised->shape);
    raised->transform.position = VECTOR(4.0f, 0.0f, 1.5f);
    const float root2 = static_cast<float>(std::sqrt(2.0));
    struct Case {
        const char* name;
        VECTOR start;
        VECTOR end;
        WorldObject* hit;
        VECTOR point;
    };
    // At y = 1.2 the face -x + y = sqrt(2) is met at x = 1.2 - sqrt(2). The raised cube spans z
    // 0.5 to 2.5 and x 3 to 5. A ray at z = 1.2 passes over the turned cube, whose top is z = 1,
    // and meets x = 3. A ray at z = 3 clears both cubes.
    const Case cases[] = {
        {"onto the turned cube's edge", {-10, 0, 0}, {10, 0, 0}, turned, {-root2, 0, 0}},
        {"onto a face of the turned cube", {-10, 1.2f, 0}, {10, 1.2f, 0}, turned, {1.2f - root2, 1.2f, 0}},
        {"over the turned cube onto the raised one",
         {-10, 0.3f, 1.2f},
         {10, 0.3f, 1.2f},
         raised,
         {3, 0.3f, 1.2f}},
        {"over both", {-10, 0.3f, 3}, {10, 0.3f, 3}, nullptr, {}},
        {"ending short of both", {-10, 0, 0}, {-2, 0, 0}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VECTOR point;
        EXPECT_EQ(pickSurface(s.objects, c.start, c.end, point), c.hit);
        // The point is checked on a miss too, where it must equal a default-constructed VECTOR.
        EXPECT_TRUE(near(point, c.point, 1e-5f));
    }
}

TEST(PickSurface, SegmentMeetsTheDragPlaneOnlyWithinItsEnds) {
    const VECTOR planePoint(0, 0, 1);
    const VECTOR n(0, 0, 1);
    VECTOR hit(9, 9, 9);
    // On the plane z = 1, z goes from 3 to -1 and crosses 1 halfway, at (2, 2, 1). A segment
    // parallel to the plane, or one that would meet the plane only past its end, gives false and
    // leaves hit unchanged.
    EXPECT_TRUE(segmentHitsPlane(VECTOR(1, 1, 3), VECTOR(3, 3, -1), planePoint, n, hit));
    EXPECT_TRUE(near(hit, VECTOR(2, 2, 1)));
    hit = VECTOR(9, 9, 9);
    EXPECT_FALSE(segmentHitsPlane(VECTOR(0, 0, 3), VECTOR(5, 0, 3), planePoint, n, hit));
    EXPECT_FALSE(segmentHitsPlane(VECTOR(0, 0, 3), VECTOR(0, 0, 2), planePoint, n, hit));
    EXPECT_TRUE(near(hit, VECTOR(9, 9, 9), 0.0f));
}
