// Cases of friction: boxes sliding on flat ground, a block on a ramp below and above its
// angle of friction, and a sphere and a cylinder rolling down a slope without slipping.
#include <algorithm>
#include <cmath>

#include "CaseLists.h"
#include "CaseTools.h"
#include "app/SceneDescription.h"
#include "core/ContactMaterial.h"

namespace {

/// Time of a slide on flat ground (s).
constexpr double kSlideSeconds = 1.0;
/// Distance of a sliding box from its closed form after 1 s (m).
constexpr double kSlideTolerance = 0.02;
/// Largest turn of a sliding box's heading or of its path (degrees).
constexpr double kSlideTurnTolerance = 1.0;
/// Time the block on the ramp is watched (s).
constexpr double kRampSeconds = 2.0;
/// Time the block below the angle of friction is given to settle before its slip is watched (s).
constexpr double kRampSettleSeconds = 0.5;
/// Distance a block that friction holds may slip down the ramp (m).
constexpr double kRampCreep = 0.001;
/// Relative tolerance of an acceleration down a slope, sliding or rolling (1).
constexpr double kSlopeTolerance = 0.05;
/// Relative tolerance of the cylinder's rolling: its rounded facets (the skin's) roll without a
/// knock, so a sound engine comes within a few tenths of a percent (1).
constexpr double kCylinderRollTolerance = 0.02;
/// Time a body rolls down the slope from rest (s).
constexpr double kRollSeconds = 1.5;
/// I / (m r^2) of a solid sphere about a diameter and of a solid cylinder about its axis (1).
constexpr double kSphereInertiaShare = 2.0 / 5.0;
constexpr double kCylinderInertiaShare = 1.0 / 2.0;

/// Why the engine misses where it does.
constexpr const char* kOutrunContacts =
    "the narrow phase finds a pair one contact point a step, and a point ends once it has slid 16 cm: a box "
    "at 20 m/s outruns its points and rides on one or two corners at a time, rocking (0.4 rad/s), so its "
    "friction comes out a few percent off mu g";
constexpr const char* kOutrunTurns =
    "riding on one or two corners at a time (see sliding-box), a box's friction pulls off its centre line "
    "and turns it, by up to 10 degrees warm (2 cold)";
constexpr const char* kSlowSlide =
    "the block's friction comes out 2.7 % short of mu N (an effective mu of 0.487 for 0.5), which the small "
    "difference sin t - mu cos t turns into a 20 % miss; the cause is not yet found (Bullet's is 2.7 % long)";
constexpr const char* kStaleRollingContact =
    "a contact point stays where it was found on the rolling body until it has moved 16 cm, and its normal "
    "turns with the body: the body rolls over a point behind it whose push leans forward, sinks up to 3.5 cm "
    "and runs 7 to 9 % fast";
constexpr const char* kColdRampCreep =
    "cold, every step's impulses start from zero and its 10 passes leave the corners' Coulomb frictions "
    "short of found: the block creeps 1.3 mm in 2 s (warm holds it to under a micrometre)";

/// The friction coefficient of the contact between two of the scene's bodies.
double contactFriction(const SceneDescription& s, int a, int b) {
    return combinedFriction(s.bodies[a].friction, s.bodies[b].friction);
}

/// Distance covered in n steps of dt by a body sliding from speed v0 and slowing at a, as the
/// semi-implicit Euler step sums it, until it stops (then the continuous v0^2 / 2a).
double slideDistance(double v0, double a, int n, double dt) {
    if (v0 - n * a * dt >= 0.0) {
        return integratedPosition(0.0, v0, -a, n, dt);
    }
    return v0 * v0 / (2.0 * a);
}

/// The angle in the ground plane from a's direction to b's (degrees, unsigned).
double turnInPlane(const VECTOR& a, const VECTOR& b) {
    const double crossZ = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    const double along = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y;
    return std::fabs(std::atan2(crossZ, along)) * kDegreesPerRadian;
}

/// A box sliding on flat ground slows at mu g: x(1 s) = x0 + v0 - mu g / 2 while it slides.
ValidationCase slidingBox() {
    CaseFigure f;
    f.name = "sliding-box";
    f.quantity = "x after 1 s (m)";
    f.tolerance = kSlideTolerance;
    f.absolute = true;
    f.knownFailure = kOutrunContacts;
    f.answer = [](const SceneDescription& s, float) {
        const BodyDescription& b = s.bodies[1];
        const double mu = std::sqrt(static_cast<double>(b.friction) * s.bodies[0].friction);
        return b.position.x + b.linearVelocity.x - mu * length(s.world.gravity) / 2.0;
    };
    ValidationCase c;
    c.name = f.name;
    c.scene = "validation/sliding-box.json";
    c.figures = {f};
    c.measure = [](CaseRun& run, float dt) {
        runSteps(run, stepsOf(kSlideSeconds, dt), dt);
        return std::vector<double>{run.position(1).x};
    };
    return c;
}

/// Twelve boxes sliding on flat ground (body 0) every 30 degrees, each turned to its direction:
/// each slows at mu g along its own path whatever its direction in the world, and neither its
/// heading nor its path turns. The figures are the worst over the twelve.
ValidationCase slidingDirections() {
    CaseFigure where;
    where.name = "sliding-directions-position";
    where.quantity = "worst miss after 1 s (m)";
    where.tolerance = kSlideTolerance;
    where.absolute = true;
    where.knownFailure = kOutrunContacts;
    where.answer = [](const SceneDescription&, float) { return 0.0; };
    CaseFigure turn;
    turn.name = "sliding-directions-turn";
    turn.quantity = "worst turn in 1 s (deg)";
    turn.tolerance = kSlideTurnTolerance;
    turn.absolute = true;
    turn.knownFailure = kOutrunTurns;
    turn.answer = [](const SceneDescription&, float) { return 0.0; };
    ValidationCase c;
    c.name = "sliding-directions";
    c.scene = "validation/sliding-directions.json";
    c.figures = {where, turn};
    c.measure = [](CaseRun& run, float dt) {
        const SceneDescription& s = run.scene();
        const int n = run.bodyCount();
        std::vector<VECTOR> start;
        std::vector<VECTOR> heading;
        for (int i = 0; i < n; ++i) {
            start.push_back(run.position(i));
            heading.push_back(rotate(run.orientation(i), VECTOR(1, 0, 0)));
        }
        double worstTurn = 0.0;
        const int steps = stepsOf(kSlideSeconds, dt);
        for (int step = 0; step < steps; ++step) {
            run.step(dt);
            for (int i = 1; i < n; ++i) {
                worstTurn =
                    std::max(worstTurn, turnInPlane(heading[i], rotate(run.orientation(i), VECTOR(1, 0, 0))));
                worstTurn =
                    std::max(worstTurn, turnInPlane(s.bodies[i].linearVelocity, run.linearVelocity(i)));
            }
        }
        double worstMiss = 0.0;
        const double g = length(s.world.gravity);
        for (int i = 1; i < n; ++i) {
            const VECTOR v0 = s.bodies[i].linearVelocity;
            const double along = slideDistance(length(v0), contactFriction(s, 0, i) * g, steps, dt);
            const VECTOR expected = start[i] + normalise(v0) * static_cast<float>(along);
            worstMiss = std::max(worstMiss, static_cast<double>(length(run.position(i) - expected)));
        }
        return std::vector<double>{worstMiss, worstTurn};
    };
    return c;
}

/// A block on a fixed ramp (body 0, turned about x so that its +y runs downhill) from rest:
/// friction holds it while tan(theta) <= mu; beyond, it slides at g (sin theta - mu cos theta).
double rampAcceleration(const SceneDescription& s) {
    const double sinTheta = slopeSine(s.bodies[0].orientation);
    const double cosTheta = std::sqrt(1.0 - sinTheta * sinTheta);
    const double a = length(s.world.gravity) * (sinTheta - contactFriction(s, 0, 1) * cosTheta);
    return std::max(a, 0.0);
}

/// How far body 1 has come down the slope of body 0 since `start` (m).
double downhill(const CaseRun& run, const VECTOR& start) {
    const VECTOR down = rotate(run.scene().bodies[0].orientation, VECTOR(0, 1, 0));
    return static_cast<double>(dot(run.position(1) - start, down));
}

void addRampCases(std::vector<ValidationCase>& cases) {
    // Below the angle of friction: the distance it slips in 2 s.
    CaseFigure hold;
    hold.name = "ramp-holds";
    hold.quantity = "slip down the ramp in 2 s, settled (m)";
    hold.tolerance = kRampCreep;
    hold.absolute = true;
    hold.knownFailure = kColdRampCreep;
    hold.answer = [](const SceneDescription& s, float dt) {
        const int n = stepsOf(kRampSeconds, dt);
        return integratedPosition(0.0, 0.0, rampAcceleration(s), n, dt);
    };
    ValidationCase holds;
    holds.name = hold.name;
    holds.scene = "validation/ramp-holds.json";
    holds.figures = {hold};
    holds.measure = [](CaseRun& run, float dt) {
        // Settled into the ramp first, as the resting cases are: holding is not slipping after.
        runSteps(run, stepsOf(kRampSettleSeconds, dt), dt);
        const VECTOR start = run.position(1);
        runSteps(run, stepsOf(kRampSeconds, dt), dt);
        return std::vector<double>{downhill(run, start)};
    };
    cases.push_back(holds);

    // Above it: the acceleration that the distance down the slope in 2 s from rest gives.
    CaseFigure slide;
    slide.name = "ramp-slides";
    slide.quantity = "acceleration down the ramp (m/s^2)";
    slide.tolerance = kSlopeTolerance;
    slide.knownFailure = kSlowSlide;
    slide.answer = [](const SceneDescription& s, float) { return rampAcceleration(s); };
    ValidationCase slides;
    slides.name = slide.name;
    slides.scene = "validation/ramp-slides.json";
    slides.figures = {slide};
    slides.measure = [](CaseRun& run, float dt) {
        const VECTOR start = run.position(1);
        const int n = stepsOf(kRampSeconds, dt);
        runSteps(run, n, dt);
        return std::vector<double>{integratedAcceleration(downhill(run, start), n, dt)};
    };
    cases.push_back(slides);
}

/// A sphere rolling from rest down a slab without slipping: s(t) = a t^2 / 2,
/// a = g sin(theta) / (1 + 2/5).
ValidationCase rollingSphere() {
    CaseFigure f;
    f.name = "rolling-sphere";
    f.quantity = "distance in 1.5 s (m)";
    f.tolerance = kSlopeTolerance;
    f.knownFailure = kStaleRollingContact;
    f.answer = [](const SceneDescription& s, float) {
        const double a =
            length(s.world.gravity) * slopeSine(s.bodies[0].orientation) / (1.0 + kSphereInertiaShare);
        return a * kRollSeconds * kRollSeconds / 2.0;
    };
    ValidationCase c;
    c.name = f.name;
    c.scene = "validation/rolling-sphere.json";
    c.figures = {f};
    c.measure = [](CaseRun& run, float dt) {
        const VECTOR start = run.position(1);
        runSteps(run, stepsOf(kRollSeconds, dt), dt);
        return std::vector<double>{length(run.position(1) - start)};
    };
    return c;
}

/// A cylinder rolling from rest down a slab, its axis across the slope: a = g sin(theta) /
/// (1 + 1/2), taken from the distance down the slope in 1.5 s as the ramp's is.
ValidationCase rollingCylinder() {
    CaseFigure f;
    f.name = "rolling-cylinder";
    f.quantity = "acceleration down the slope (m/s^2)";
    f.tolerance = kCylinderRollTolerance;
    f.knownFailure = kStaleRollingContact;
    f.answer = [](const SceneDescription& s, float) {
        return length(s.world.gravity) * slopeSine(s.bodies[0].orientation) / (1.0 + kCylinderInertiaShare);
    };
    ValidationCase c;
    c.name = f.name;
    c.scene = "validation/rolling-cylinder.json";
    c.figures = {f};
    c.measure = [](CaseRun& run, float dt) {
        const VECTOR start = run.position(1);
        const int n = stepsOf(kRollSeconds, dt);
        runSteps(run, n, dt);
        return std::vector<double>{integratedAcceleration(downhill(run, start), n, dt)};
    };
    return c;
}

}  // namespace

void addFrictionCases(std::vector<ValidationCase>& cases) {
    cases.push_back(slidingBox());
    cases.push_back(slidingDirections());
    addRampCases(cases);
    cases.push_back(rollingSphere());
    cases.push_back(rollingCylinder());
}
