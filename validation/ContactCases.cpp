// Cases of contact without friction's part: a bounce and its end, head-on hits, Newton's
// cradle, and bodies at rest on the ground or on each other.
#include <algorithm>
#include <cmath>

#include "CaseLists.h"
#include "CaseTools.h"
#include "app/SceneDescription.h"
#include "core/ContactMaterial.h"

namespace {

/// Steps after which a ball that has not bounced twice gives up.
constexpr int kBounceStepLimit = 60000;
/// Relative tolerance of a bounce's height ratio (1).
constexpr double kBounceTolerance = 0.05;
/// Time over which the settled ball's speed is watched, from twice the time in which the
/// closed form's bounces end (s).
constexpr double kBounceWatch = 2.0;
/// Largest speed of a ball that has come to rest (m/s).
constexpr double kRestingSpeed = 0.01;
/// Time after the start at which the head-on blocks' velocities are read, long after the hit (s).
constexpr double kHitSeconds = 2.0;
/// Relative tolerance of velocities after a collision (1).
constexpr double kCollisionTolerance = 0.02;
/// Time after the start at which the cradle's spheres are read, long after the hits (s).
constexpr double kCradleSeconds = 3.0;
/// Share of the striker's speed by which the cradle's spheres may miss theirs (1).
constexpr double kCradleTolerance = 0.02;
/// Time a body set down at rest is given to settle into its contacts before it is watched (s).
constexpr double kSettleSeconds = 1.0;
/// Time the resting box is watched (s).
constexpr double kRestingBoxSeconds = 60.0;
/// Drift of a resting box (m).
constexpr double kRestingDrift = 0.001;
/// Time the tower is watched (s).
constexpr double kTowerSeconds = 20.0;
/// Drift of the tower's top box (m).
constexpr double kTowerDrift = 0.01;

constexpr const char* kCornerHit =
    "the narrow phase gives a pair one contact point a step, at a corner where the faces meet: the whole "
    "hit goes through that corner and turns the blocks (0.95 rad/s), which takes 5 % of the speed";
constexpr const char* kShallowHit =
    "the blocks sink 3 to 4 cm into each other, short of the 4 cm from which a hit's overlap is removed by "
    "pose; shallower overlap is corrected by a separating speed, which parts them at 0.1 m/s (Bullet, whose "
    "split impulse starts at the same depth, parts them at 0.43 m/s)";
constexpr const char* kColdCreep =
    "cold, every step's impulses start from zero and its 10 passes leave the four corners' Coulomb frictions "
    "short of found: the box creeps 5 mm a minute (warm, which starts from the last step's, holds it to 0.04 "
    "mm)";
constexpr const char* kStackSinks =
    "10 passes (4 warm) do not carry the weight down ten contacts in a step: cold, the stack sinks, rocks "
    "and falls; warm, it sways, and with the pairs met in the order of their ids it falls too (in the order "
    "of "
    "the old overlap table its top stayed within 0.36 m; Bullet's sways 0.8 m)";

/// The largest distance of the body from where it was, over the given steps (m).
double largestMove(CaseRun& run, int body, int steps, float dt) {
    // A body set down on another sinks into the contacts' slop before it rests; drift is what
    // comes after.
    runSteps(run, stepsOf(kSettleSeconds, dt), dt);
    const VECTOR start = run.position(body);
    double largest = 0.0;
    for (int i = 0; i < steps; ++i) {
        run.step(dt);
        largest = std::max(largest, static_cast<double>(length(run.position(body) - start)));
    }
    return largest;
}

/// Time in which a ball of restitution e dropped from h onto flat ground stops bouncing (s):
/// the fall, then flights of 2 e^k v / g that sum to 2 e v / (g (1 - e)), v = sqrt(2 g h).
double bouncesEnd(double h, double e, double g) {
    const double fall = std::sqrt(2.0 * h / g);
    return fall * (1.0 + 2.0 * e / (1.0 - e));
}

/// A ball of restitution e dropped onto the ground (body 0, flat, its top at its z): the second
/// bounce tops out at e^2 of the first, and the bounces end; the ball is watched from twice the
/// time in which they end.
ValidationCase bounce() {
    CaseFigure ratio;
    ratio.name = "bounce-ratio";
    ratio.quantity = "2nd / 1st bounce height";
    ratio.tolerance = kBounceTolerance;
    ratio.answer = [](const SceneDescription& s, float) {
        const double e = s.bodies[1].restitution;
        return e * e;
    };
    CaseFigure rest;
    rest.name = "bounce-rest";
    rest.quantity = "top speed after bounces (m/s)";
    rest.tolerance = kRestingSpeed;
    rest.absolute = true;
    rest.answer = [](const SceneDescription&, float) { return 0.0; };
    ValidationCase c;
    c.name = "bounce";
    c.scene = "validation/bounce.json";
    c.figures = {ratio, rest};
    c.measure = [](CaseRun& run, float dt) {
        // The ball's z at the top of each flight after its first landing, and its top speed
        // once the closed form's bounces have long ended.
        const SceneDescription& s = run.scene();
        const double radius = s.bodies[1].shape.radius;
        const double h = s.bodies[1].position.z - radius - s.bodies[0].position.z;
        const double e = combinedRestitution(s.bodies[0].restitution, s.bodies[1].restitution);
        // A ball that never stops bouncing (e = 1) is watched at the end of the run.
        const double settled = std::min(2.0 * bouncesEnd(h, e, length(s.world.gravity)),
                                        kBounceStepLimit * static_cast<double>(dt) - kBounceWatch);
        const int watchFrom = stepsOf(settled, dt);
        const int watchTo = stepsOf(settled + kBounceWatch, dt);
        std::vector<double> tops;
        double before = run.position(1).z;
        bool rising = false;
        double fastest = 0.0;
        for (int step = 0; step < kBounceStepLimit && (tops.size() < 2 || step < watchTo); ++step) {
            run.step(dt);
            const double z = run.position(1).z;
            if (tops.size() < 2) {
                if (z > before) {
                    rising = true;
                } else if (rising && z < before) {
                    tops.push_back(before);
                    rising = false;
                }
            }
            before = z;
            if (step >= watchFrom && step < watchTo) {
                fastest = std::max(fastest, static_cast<double>(length(run.linearVelocity(1))));
            }
        }
        const double heights = tops.size() == 2 ? (tops[1] - radius) / (tops[0] - radius) : 0.0;
        return std::vector<double>{heights, fastest};
    };
    return c;
}

/// Blocks meeting head on along x: v1' = ((m1 - e m2) v1 + (1 + e) m2 v2) / (m1 + m2), and body
/// 2's the same with the roles exchanged.
ValidationCase headOn(const std::string& name, bool restitutionOne) {
    ValidationCase c;
    c.name = name;
    c.scene = "validation/" + name + ".json";
    for (int which = 0; which < 2; ++which) {
        CaseFigure f;
        f.name = name + (which == 0 ? "-v1" : "-v2");
        f.quantity = std::string("body ") + (which == 0 ? "1" : "2") + "'s vx after (m/s)";
        f.tolerance = kCollisionTolerance;
        f.knownFailure = restitutionOne ? kCornerHit : kShallowHit;
        f.answer = [which](const SceneDescription& s, float) {
            const BodyDescription& a = s.bodies[which];
            const BodyDescription& b = s.bodies[1 - which];
            const double e = std::max(a.restitution, b.restitution);
            return ((a.mass - e * b.mass) * a.linearVelocity.x + (1.0 + e) * b.mass * b.linearVelocity.x) /
                   (a.mass + b.mass);
        };
        c.figures.push_back(f);
    }
    c.measure = [](CaseRun& run, float dt) {
        runSteps(run, stepsOf(kHitSeconds, dt), dt);
        return std::vector<double>{run.linearVelocity(0).x, run.linearVelocity(1).x};
    };
    return c;
}

/// Newton's cradle: the first sphere hits a row of touching equal ones at v, elastically; the
/// hit runs through the row, and the last sphere leaves at v while the others stay.
ValidationCase cradle() {
    CaseFigure last;
    last.name = "cradle-last";
    last.quantity = "last sphere's speed / v";
    last.tolerance = kCradleTolerance;
    last.answer = [](const SceneDescription&, float) { return 1.0; };
    CaseFigure others;
    others.name = "cradle-others";
    others.quantity = "fastest of the others / v";
    others.tolerance = kCradleTolerance;
    others.absolute = true;
    others.answer = [](const SceneDescription&, float) { return 0.0; };
    ValidationCase c;
    c.name = "cradle";
    c.scene = "validation/cradle.json";
    c.figures = {last, others};
    c.measure = [](CaseRun& run, float dt) {
        const double v = length(run.scene().bodies[0].linearVelocity);
        runSteps(run, stepsOf(kCradleSeconds, dt), dt);
        const int n = run.bodyCount();
        double fastest = 0.0;
        for (int i = 0; i + 1 < n; ++i) {
            fastest = std::max(fastest, static_cast<double>(length(run.linearVelocity(i))));
        }
        return std::vector<double>{length(run.linearVelocity(n - 1)) / v, fastest / v};
    };
    return c;
}

}  // namespace

void addCollisionCases(std::vector<ValidationCase>& cases) {
    cases.push_back(bounce());
    cases.push_back(headOn("head-on-elastic", true));
    cases.push_back(headOn("head-on-plastic", false));
    cases.push_back(cradle());
}

void addRestingCases(std::vector<ValidationCase>& cases) {
    CaseFigure box;
    box.name = "resting-box";
    box.quantity = "largest move in 60 s, settled (m)";
    box.tolerance = kRestingDrift;
    box.absolute = true;
    box.knownFailure = kColdCreep;
    box.answer = [](const SceneDescription&, float) { return 0.0; };
    ValidationCase resting;
    resting.name = box.name;
    resting.scene = "validation/resting-box.json";
    resting.figures = {box};
    resting.measure = [](CaseRun& run, float dt) {
        return std::vector<double>{largestMove(run, 1, stepsOf(kRestingBoxSeconds, dt), dt)};
    };
    cases.push_back(resting);

    // Ten boxes stacked on the ground: the top one, which every contact below carries, stays.
    CaseFigure top;
    top.name = "tower";
    top.quantity = "top box's largest move in 20 s, settled (m)";
    top.tolerance = kTowerDrift;
    top.absolute = true;
    top.knownFailure = kStackSinks;
    top.answer = [](const SceneDescription&, float) { return 0.0; };
    ValidationCase tower;
    tower.name = top.name;
    tower.scene = "validation/tower.json";
    tower.figures = {top};
    tower.measure = [](CaseRun& run, float dt) {
        return std::vector<double>{largestMove(run, run.bodyCount() - 1, stepsOf(kTowerSeconds, dt), dt)};
    };
    cases.push_back(tower);
}
