// The table's cases in order, and those of free bodies: flights, a pendulum, free spins. Each
// answer is computed from the scene as read, so a scene file and its answer cannot drift apart.
#include <algorithm>
#include <cmath>

#include "CaseLists.h"
#include "CaseTools.h"
#include "ValidationCase.h"
#include "app/SceneDescription.h"

namespace {

/// Simulated time of the free-flight cases (s).
constexpr double kFlightSeconds = 2.0;
/// Relative tolerance of a free flight against the integrator's own sum (1).
constexpr double kFlightTolerance = 1e-4;
/// Swings the pendulum's period is averaged over (1).
constexpr int kPendulumSwings = 3;
/// Steps after which a pendulum that has not swung that often gives up.
constexpr int kPendulumStepLimit = 100000;
/// Relative tolerance of the pendulum's period (1).
constexpr double kPeriodTolerance = 0.01;
/// Share of the spin a free body about a principal axis may lose or gain (1).
constexpr double kSpinTolerance = 0.02;
/// Simulated time of the spin about the major axis (s).
constexpr double kMajorSpinSeconds = 10.0;
/// Simulated time of the tumbling spin about the intermediate axis (s).
constexpr double kTumbleSeconds = 20.0;

float component(const VECTOR& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

/// A free flight: the first body's coordinate `axis` (0 x, 1 y, 2 z) after kFlightSeconds,
/// under gravity and its constant force.
ValidationCase flight(const std::string& name, const std::string& scene, int axis) {
    CaseFigure f;
    f.name = name;
    f.quantity = std::string("body 1's ") + "xyz"[axis] + " after 2 s (m)";
    f.tolerance = kFlightTolerance;
    f.answer = [axis](const SceneDescription& s, float dt) {
        const BodyDescription& b = s.bodies.front();
        const double a =
            (b.gravity ? component(s.world.gravity, axis) : 0.0) + component(b.force, axis) / b.mass;
        return integratedPosition(component(b.position, axis), component(b.linearVelocity, axis), a,
                                  stepsOf(kFlightSeconds, dt), dt);
    };
    ValidationCase c;
    c.name = name;
    c.scene = scene;
    c.figures = {f};
    c.measure = [axis](CaseRun& run, float dt) {
        runSteps(run, stepsOf(kFlightSeconds, dt), dt);
        return std::vector<double>{component(run.position(0), axis)};
    };
    return c;
}

/// A simple pendulum: a bob on a rope of length L from a fixed pivot, anchored at its centre so
/// that it swings without turning: T = 2 pi sqrt(L / g) for a small angle.
ValidationCase pendulum() {
    CaseFigure f;
    f.name = "pendulum-period";
    f.quantity = "period (s)";
    f.tolerance = kPeriodTolerance;
    f.answer = [](const SceneDescription& s, float) {
        const VECTOR d = s.bodies[1].position - s.bodies[0].position;
        return 2.0 * kPi *
               std::sqrt(static_cast<double>(length(d)) / static_cast<double>(length(s.world.gravity)));
    };
    ValidationCase c;
    c.name = f.name;
    c.scene = "validation/pendulum.json";
    c.figures = {f};
    c.measure = [](CaseRun& run, float dt) {
        // Upward crossings of the bob through the pivot's vertical, timed between steps.
        const float pivotY = run.position(0).y;
        double previous = run.position(1).y - pivotY;
        double first = -1.0;
        double last = -1.0;
        int crossings = 0;
        for (int step = 1; crossings <= kPendulumSwings && step < kPendulumStepLimit; ++step) {
            run.step(dt);
            const double y = run.position(1).y - pivotY;
            if (previous < 0.0 && y >= 0.0) {
                const double t = (step - 1 + previous / (previous - y)) * dt;
                first = crossings == 0 ? t : first;
                last = t;
                ++crossings;
            }
            previous = y;
        }
        return std::vector<double>{crossings > 1 ? (last - first) / (crossings - 1) : 0.0};
    };
    return c;
}

/// The spin's energy 1/2 w.Iw, in the body's frame.
double spinEnergy(const CaseRun& run, int body) {
    const MATRIX r = rotationMatrix(run.orientation(body));
    const VECTOR wb = transpose(r) * run.angularVelocity(body);
    return 0.5 * static_cast<double>(dot(wb, run.inertia(body) * wb));
}

/// The length of the angular momentum R I R^T w.
double angularMomentum(const CaseRun& run, int body) {
    const MATRIX r = rotationMatrix(run.orientation(body));
    return static_cast<double>(length(r * (run.inertia(body) * (transpose(r) * run.angularVelocity(body)))));
}

/// The spin in the body's frame.
VECTOR bodySpin(const CaseRun& run, int body) {
    return transpose(rotationMatrix(run.orientation(body))) * run.angularVelocity(body);
}

/// A free body's spin about its major axis stays; about its intermediate axis it turns over.
void addSpinCases(std::vector<ValidationCase>& cases) {
    CaseFigure spin;
    spin.name = "spin-major-axis";
    spin.quantity = "spin after 10 s (rad/s)";
    spin.tolerance = kSpinTolerance;
    spin.answer = [](const SceneDescription& s, float) {
        return static_cast<double>(length(s.bodies[0].angularVelocity));
    };
    ValidationCase major;
    major.name = spin.name;
    major.scene = "validation/spin-major.json";
    major.figures = {spin};
    major.measure = [](CaseRun& run, float dt) {
        runSteps(run, stepsOf(kMajorSpinSeconds, dt), dt);
        return std::vector<double>{static_cast<double>(length(run.angularVelocity(0)))};
    };
    cases.push_back(major);

    // Turned over: the spin's component along the start's axis, in the body's frame, reaches
    // minus its size; the world's spin stays along the kept angular momentum while the body
    // turns over about it. Meanwhile its energy 1/2 w.Iw stays (the implicit gyroscopic step
    // may only lose a little of it), and so does its angular momentum, which no torque changes.
    CaseFigure flip;
    flip.name = "spin-intermediate-flip";
    flip.quantity = "least w.w0 / w0.w0 in 20 s";
    flip.tolerance = kSpinTolerance * 10.0;
    flip.absolute = true;
    flip.answer = [](const SceneDescription&, float) { return -1.0; };
    CaseFigure energy;
    energy.name = "spin-intermediate-energy";
    energy.quantity = "energy after 20 s / before";
    energy.tolerance = kSpinTolerance;
    energy.answer = [](const SceneDescription&, float) { return 1.0; };
    CaseFigure momentum = energy;
    momentum.name = "spin-intermediate-momentum";
    momentum.quantity = "length of L after 20 s / before";
    ValidationCase tumble;
    tumble.name = "spin-intermediate";
    tumble.scene = "validation/spin-intermediate.json";
    tumble.figures = {flip, energy, momentum};
    tumble.measure = [](CaseRun& run, float dt) {
        const VECTOR w0 = bodySpin(run, 0);
        const double energyBefore = spinEnergy(run, 0);
        const double momentumBefore = angularMomentum(run, 0);
        double least = 1.0;
        for (int i = 0; i < stepsOf(kTumbleSeconds, dt); ++i) {
            run.step(dt);
            least = std::min(least, static_cast<double>(dot(bodySpin(run, 0), w0) / lengthSq(w0)));
        }
        return std::vector<double>{least, spinEnergy(run, 0) / energyBefore,
                                   angularMomentum(run, 0) / momentumBefore};
    };
    cases.push_back(tumble);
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
    cases.push_back(pendulum());
    addCollisionCases(cases);
    addFrictionCases(cases);
    addRestingCases(cases);
    addSpinCases(cases);
    return cases;
}
