// The cases and their closed forms. Each answer is computed from the scene as read, so a scene
// file and its answer cannot drift apart.
#include <algorithm>
#include <cmath>

#include "ValidationCase.h"
#include "app/SceneApp.h"
#include "core/RigidBody.h"

namespace {

/// Simulated time of the free-flight cases (s).
constexpr double kFlightSeconds = 2.0;
/// Relative tolerance of a free flight against the integrator's own sum (1).
constexpr double kFlightTolerance = 1e-4;
/// Swings the pendulum's period is averaged over (1).
constexpr int kPendulumSwings = 3;
/// Relative tolerance of the pendulum's period (1).
constexpr double kPeriodTolerance = 0.01;
/// Relative tolerance of a bounce's height ratio (1).
constexpr double kBounceTolerance = 0.05;
/// Relative tolerance of velocities after a collision (1).
constexpr double kCollisionTolerance = 0.02;
/// Distance of a sliding box from its closed form after 1 s (m).
constexpr double kSlideTolerance = 0.02;
/// Relative tolerance of a rolling body's distance (1).
constexpr double kRollTolerance = 0.05;
/// Drift of a resting body (m).
constexpr double kRestingDrift = 0.001;
/// Share of the spin a free body about a principal axis may lose or gain (1).
constexpr double kSpinTolerance = 0.02;
/// What the engine leaves out that the textbook has.
constexpr const char* kFrictionModel =
    "the engine bounds a step's friction impulse by mu times the supported weight, not times the step: "
    "at 60 Hz it holds about 60 times as hard as Coulomb's";
constexpr const char* kFrictionOnFacets =
    "the engine's friction bound (60 times Coulomb's at 60 Hz) holds the faceted sphere at every facet's edge";
constexpr const char* kCorrectionPush =
    "the contact's depth correction (0.8 of the depth past the slop each step, as a speed) pushes the bodies apart after a fast hit";
constexpr const char* kRestingBounce =
    "every contact bounces with restitution however slowly it closes, so a resting box hops";
constexpr double kPi = 3.14159265358979323846;

int stepsOf(double seconds, float dt) {
    return static_cast<int>(std::lround(seconds / static_cast<double>(dt)));
}

void run(SceneApp& app, int steps, float dt) {
    for (int i = 0; i < steps; ++i) {
        app.update(dt);
    }
}

const RigidBody& body(SceneApp& app, int index) {
    return *app.world().bodies[index];
}

/// The semi-implicit Euler step's exact sum for a constant acceleration a from x0, v0:
/// v_n = v0 + n a dt, x_n = x0 + n v0 dt + a dt^2 n (n + 1) / 2.
double integratedPosition(double x0, double v0, double a, int n, double dt) {
    return x0 + n * v0 * dt + a * dt * dt * n * (n + 1) / 2.0;
}

/// A free flight: the first body's coordinate `axis` (0 x, 1 y, 2 z) after kFlightSeconds,
/// under gravity and its constant force.
ValidationCase flight(const std::string& name, const std::string& scene, int axis) {
    ValidationCase c;
    c.name = name;
    c.scene = scene;
    c.quantity = std::string("body 1's ") + "xyz"[axis] + " after 2 s (m)";
    c.answer = [axis](const SceneDescription& s, float dt) {
        const BodyDescription& b = s.bodies.front();
        const float* x0 = &b.position.x;
        const float* v0 = &b.linearVelocity.x;
        const float* g = &s.world.gravity.x;
        const float* f = &b.force.x;
        const double a = (b.gravity ? g[axis] : 0.0) + f[axis] / b.mass;
        return integratedPosition(x0[axis], v0[axis], a, stepsOf(kFlightSeconds, dt), dt);
    };
    c.measure = [axis](SceneApp& app, float dt) {
        run(app, stepsOf(kFlightSeconds, dt), dt);
        return static_cast<double>((&body(app, 0).transform.position.x)[axis]);
    };
    c.tolerance = kFlightTolerance;
    return c;
}

/// z of body 1 at the top of each flight after its first landing, for `bounces` tops.
std::vector<double> bounceTops(SceneApp& app, float dt, int bounces) {
    std::vector<double> tops;
    double before = body(app, 1).transform.position.z;
    double rising = false;
    for (int step = 0; step < 60000 && static_cast<int>(tops.size()) < bounces; ++step) {
        app.update(dt);
        const double z = body(app, 1).transform.position.z;
        if (z > before) {
            rising = true;
        } else if (rising && z < before) {
            tops.push_back(before);
            rising = false;
        }
        before = z;
    }
    return tops;
}

/// Cases of contact: a bounce, two collisions, a slide, a roll and a rest.
void addContactCases(std::vector<ValidationCase>& cases) {
    ValidationCase bounce;
    bounce.name = "bounce-ratio";
    bounce.scene = "validation/bounce.json";
    bounce.quantity = "2nd / 1st bounce height";
    bounce.tolerance = kBounceTolerance;
    bounce.answer = [](const SceneDescription& s, float) {
        const double e = s.bodies[1].restitution;
        return e * e;
    };
    bounce.measure = [](SceneApp& app, float dt) {
        const double rest = app.description().bodies[1].shape.radius;
        const std::vector<double> tops = bounceTops(app, dt, 2);
        return tops.size() == 2 ? (tops[1] - rest) / (tops[0] - rest) : 0.0;
    };
    cases.push_back(bounce);

    // After a head-on hit along x: v1' = ((m1 - e m2) v1 + (1 + e) m2 v2) / (m1 + m2), and
    // body 2's the same with the roles exchanged; read 2 s after the start, long after the hit.
    for (const char* name : {"head-on-elastic", "head-on-plastic"}) {
        for (int which = 0; which < 2; ++which) {
            ValidationCase c;
            c.name = std::string(name) + (which == 0 ? "-v1" : "-v2");
            c.scene = std::string("validation/") + name + ".json";
            c.quantity = std::string("body ") + (which == 0 ? "1" : "2") + "'s vx after (m/s)";
            c.tolerance = kCollisionTolerance;
            c.knownFailure = kCorrectionPush;
            c.answer = [which](const SceneDescription& s, float) {
                const BodyDescription& a = s.bodies[which];
                const BodyDescription& b = s.bodies[1 - which];
                const double e = std::max(a.restitution, b.restitution);
                return ((a.mass - e * b.mass) * a.linearVelocity.x + (1.0 + e) * b.mass * b.linearVelocity.x) /
                       (a.mass + b.mass);
            };
            c.measure = [which](SceneApp& app, float dt) {
                run(app, stepsOf(kFlightSeconds, dt), dt);
                return static_cast<double>(body(app, which).linearVelocity.x);
            };
            cases.push_back(c);
        }
    }

    // A box sliding on flat ground slows at mu g: x(1 s) = x0 + v0 - mu g / 2 while it slides.
    ValidationCase slide;
    slide.name = "sliding-box";
    slide.scene = "validation/sliding-box.json";
    slide.quantity = "x after 1 s (m)";
    slide.tolerance = kSlideTolerance;
    slide.absolute = true;
    slide.knownFailure = kFrictionModel;
    slide.answer = [](const SceneDescription& s, float) {
        const BodyDescription& b = s.bodies[1];
        const double mu = std::sqrt(static_cast<double>(b.friction) * s.bodies[0].friction);
        return b.position.x + b.linearVelocity.x - mu * length(s.world.gravity) / 2.0;
    };
    slide.measure = [](SceneApp& app, float dt) {
        run(app, stepsOf(1.0, dt), dt);
        return static_cast<double>(body(app, 1).transform.position.x);
    };
    cases.push_back(slide);

    // A sphere rolling without slipping from rest: s(t) = a t^2 / 2, a = g sin(theta) / (1 + 2/5).
    ValidationCase roll;
    roll.name = "rolling-sphere";
    roll.scene = "validation/rolling-sphere.json";
    roll.quantity = "distance in 1.5 s (m)";
    roll.tolerance = kRollTolerance;
    roll.knownFailure = kFrictionOnFacets;
    roll.answer = [](const SceneDescription& s, float) {
        const VECTOR down = rotate(s.bodies[0].orientation, VECTOR(0, 1, 0));
        const double sinTheta = -down.z;
        const double a = length(s.world.gravity) * sinTheta / (1.0 + 2.0 / 5.0);
        return a * 1.5 * 1.5 / 2.0;
    };
    roll.measure = [](SceneApp& app, float dt) {
        const VECTOR start = body(app, 1).transform.position;
        run(app, stepsOf(1.5, dt), dt);
        return static_cast<double>(length(body(app, 1).transform.position - start));
    };
    cases.push_back(roll);

    ValidationCase rest;
    rest.name = "resting-box";
    rest.scene = "validation/resting-box.json";
    rest.quantity = "largest move in 60 s (m)";
    rest.tolerance = kRestingDrift;
    rest.knownFailure = kRestingBounce;
    rest.absolute = true;
    rest.answer = [](const SceneDescription&, float) { return 0.0; };
    rest.measure = [](SceneApp& app, float dt) {
        const VECTOR start = body(app, 1).transform.position;
        double largest = 0.0;
        for (int i = 0; i < stepsOf(60.0, dt); ++i) {
            app.update(dt);
            largest = std::max(largest, static_cast<double>(length(body(app, 1).transform.position - start)));
        }
        return largest;
    };
    cases.push_back(rest);
}

/// A free body's spin about its major axis stays; about its intermediate axis it turns over.
void addSpinCases(std::vector<ValidationCase>& cases) {
    ValidationCase major;
    major.name = "spin-major-axis";
    major.scene = "validation/spin-major.json";
    major.quantity = "spin after 10 s (rad/s)";
    major.tolerance = kSpinTolerance;
    major.answer = [](const SceneDescription& s, float) { return static_cast<double>(length(s.bodies[0].angularVelocity)); };
    major.measure = [](SceneApp& app, float dt) {
        run(app, stepsOf(10.0, dt), dt);
        return static_cast<double>(length(body(app, 0).angularVelocity));
    };
    cases.push_back(major);

    // Turned over: the spin's component along the start's axis reaches minus its size.
    ValidationCase flip;
    flip.name = "spin-intermediate-flip";
    flip.scene = "validation/spin-intermediate.json";
    flip.quantity = "least w.w0 / w0.w0 in 20 s";
    flip.tolerance = kSpinTolerance * 10.0;
    flip.absolute = true;
    flip.answer = [](const SceneDescription&, float) { return -1.0; };
    flip.measure = [](SceneApp& app, float dt) {
        // In the body's frame: the world's spin stays along the kept angular momentum while
        // the body turns over about it.
        const auto bodySpin = [&app] {
            const RigidBody& b = body(app, 0);
            return transpose(rotationMatrix(b.transform.orientation)) * b.angularVelocity;
        };
        const VECTOR w0 = bodySpin();
        double least = 1.0;
        for (int i = 0; i < stepsOf(20.0, dt); ++i) {
            app.update(dt);
            least = std::min(least, static_cast<double>(dot(bodySpin(), w0) / lengthSq(w0)));
        }
        return least;
    };
    cases.push_back(flip);

    // While it tumbles, its energy 1/2 w.Iw stays (the implicit gyroscopic step may only lose
    // a little of it).
    ValidationCase energy;
    energy.name = "spin-intermediate-energy";
    energy.scene = "validation/spin-intermediate.json";
    energy.quantity = "energy after 20 s / before";
    energy.tolerance = kSpinTolerance;
    energy.answer = [](const SceneDescription&, float) { return 1.0; };
    energy.measure = [](SceneApp& app, float dt) {
        const auto spinEnergy = [&app] {
            const RigidBody& b = body(app, 0);
            const MATRIX r = rotationMatrix(b.transform.orientation);
            const VECTOR wb = transpose(r) * b.angularVelocity;
            return 0.5 * static_cast<double>(dot(wb, b.inertia * wb));
        };
        const double before = spinEnergy();
        run(app, stepsOf(20.0, dt), dt);
        return spinEnergy() / before;
    };
    cases.push_back(energy);

    // ... and so does its angular momentum R I w, which no torque changes.
    ValidationCase momentum = energy;
    momentum.name = "spin-intermediate-momentum";
    momentum.quantity = "length of L after 20 s / before";
    momentum.measure = [](SceneApp& app, float dt) {
        const auto angularMomentum = [&app] {
            const RigidBody& b = body(app, 0);
            const MATRIX r = rotationMatrix(b.transform.orientation);
            return static_cast<double>(length(r * (b.inertia * (transpose(r) * b.angularVelocity))));
        };
        const double before = angularMomentum();
        run(app, stepsOf(20.0, dt), dt);
        return angularMomentum() / before;
    };
    cases.push_back(momentum);
}

}  // namespace

std::vector<ValidationCase> validationCases() {
    std::vector<ValidationCase> cases;
    // A body thrown up and sideways, at two steps: its height and its sideways flight.
    cases.push_back(flight("thrown-z-dt60", "validation/thrown-60.json", 2));
    cases.push_back(flight("thrown-z-dt120", "validation/thrown-120.json", 2));
    cases.push_back(flight("thrown-x-dt60", "validation/thrown-60.json", 0));
    // A constant force on a free body without gravity.
    cases.push_back(flight("constant-force", "validation/constant-force.json", 0));

    // A simple pendulum: a bob on a rope of length L from a fixed pivot, anchored at its
    // centre so that it swings without turning: T = 2 pi sqrt(L / g) for a small angle.
    ValidationCase pendulum;
    pendulum.name = "pendulum-period";
    pendulum.scene = "validation/pendulum.json";
    pendulum.quantity = "period (s)";
    pendulum.answer = [](const SceneDescription& s, float) {
        const VECTOR d = s.bodies[1].position - s.bodies[0].position;
        return 2.0 * kPi * std::sqrt(static_cast<double>(length(d)) / static_cast<double>(length(s.world.gravity)));
    };
    pendulum.measure = [](SceneApp& app, float dt) {
        // Upward crossings of the bob through the pivot's vertical, timed between steps.
        const float pivotY = body(app, 0).transform.position.y;
        double previous = body(app, 1).transform.position.y - pivotY;
        double first = -1.0;
        double last = -1.0;
        int crossings = 0;
        for (int step = 1; crossings <= kPendulumSwings && step < 100000; ++step) {
            app.update(dt);
            const double y = body(app, 1).transform.position.y - pivotY;
            if (previous < 0.0 && y >= 0.0) {
                const double t = (step - 1 + previous / (previous - y)) * dt;
                first = crossings == 0 ? t : first;
                last = t;
                ++crossings;
            }
            previous = y;
        }
        return crossings > 1 ? (last - first) / (crossings - 1) : 0.0;
    };
    pendulum.tolerance = kPeriodTolerance;
    cases.push_back(pendulum);
    addContactCases(cases);
    addSpinCases(cases);
    return cases;
}
