// The fast solver against the plain algorithm. The fast one prepares every row once per step,
// reorders the rows into batches by dependency level and works them lane by lane over flat
// arrays; the plain one asks every constraint for its rows again in every pass and applies each
// in list order through the bodies themselves. Both must give the same step bit for bit, cold
// and warm, eight lanes at a time and four at a time, for every kind of constraint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "constraints/ContactConstraint.h"
#include "constraints/DistanceConstraint.h"
#include "constraints/FrictionConstraint.h"
#include "constraints/GrabConstraint.h"
#include "constraints/HingeConstraint.h"
#include "constraints/WheelConstraint.h"
#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/Settings.h"
#include "core/Solver.h"
#include "core/StepRows.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
const VECTOR kGravity(0.0f, 0.0f, -9.8f);

/// The bounds of row j of c as they stand now: its own, or those its link gives from the
/// impulses its source and cone hold at this moment.
ImpulseBounds boundsNow(const Constraint& c, int j) {
    const BoundLink link = c.boundLink(j);
    if (link.source == nullptr) {
        return c.impulseBounds(j);
    }
    const float source = link.source->impulses[0];
    float limit = link.scale * (source > 0.0f ? source : 0.0f);
    if (link.cone != nullptr) {
        const float cone = link.cone->impulses[0];
        const float left = limit * limit - cone * cone;
        limit = left > 0.0f ? std::sqrt(left) : 0.0f;
    }
    return {-limit, limit};
}

/// The impulse p along row: v += linA (p / mA), w += (WA angA) p on A, then the same on B; a
/// fixed body takes nothing.
void applyRow(Constraint& c, const JacobianRow& row, float p) {
    RigidBody* a = c.bodyA;
    RigidBody* b = c.bodyB;
    if (!a->fixed) {
        a->applyImpulse(row.linA * (p / a->mass), a->worldInverseInertia * row.angA * p);
    }
    if (!b->fixed) {
        b->applyImpulse(row.linB * (p / b->mass), b->worldInverseInertia * row.angB * p);
    }
}

/// The solver as written down.
int referenceSolve(const VECTOR& g, float dt, const std::vector<RigidBody*>& bodies,
                   const std::vector<Constraint*>& constraints, const SolverSettings& settings) {
    const bool warm = settings.mode == SolverMode::Warm;
    for (RigidBody* b : bodies) {
        b->updateWorldInertia();
        b->integrateVelocities(g, dt);
    }
    // Impulses start from zero unless carried; a carried one of a constraint out of the step goes.
    for (Constraint* c : constraints) {
        const bool carried = warm && c->carriesImpulse();
        if (!carried) {
            for (float& p : c->impulses) {
                p = 0.0f;
            }
        }
        c->update();
        if (carried && !c->isActive()) {
            for (float& p : c->impulses) {
                p = 0.0f;
            }
        }
    }
    // Each active constraint derives its step once; a row it refuses holds no impulse.
    for (Constraint* c : constraints) {
        if (!c->isActive()) {
            continue;
        }
        c->prepare(dt);
        for (int j = 0; j < c->rowCount(); ++j) {
            JacobianRow row;
            if (!c->getRow(j, row)) {
                c->impulses[j] = 0.0f;
            }
        }
    }
    // Visits every row of the step in list order.
    const auto visitRows = [&](auto&& visit) {
        for (Constraint* c : constraints) {
            if (!c->isActive()) {
                continue;
            }
            for (int j = 0; j < c->rowCount(); ++j) {
                JacobianRow row;
                if (c->getRow(j, row)) {
                    visit(*c, j, row);
                }
            }
        }
    };
    // Warm: each row starts from its held impulse within its bounds, applied at once.
    if (warm) {
        visitRows([](Constraint& c, int j, const JacobianRow& row) {
            c.impulses[j] = boundsNow(c, j).clamp(c.impulses[j]);
            applyRow(c, row, c.impulses[j]);
        });
    }
    const int passLimit = settings.maxPasses > 1 ? settings.maxPasses : 1;
    int passes = 0;
    bool changed = true;
    while (changed && passes < passLimit) {
        changed = false;
        visitRows([&](Constraint& c, int j, const JacobianRow& row) {
            const RigidBody* a = c.bodyA;
            const RigidBody* b = c.bodyB;
            const float jv = dot(row.linA, a->newLinearVelocity) + dot(row.angA, a->newAngularVelocity) +
                             dot(row.linB, b->newLinearVelocity) + dot(row.angB, b->newAngularVelocity);
            const float delta = -c.effectiveMass(row) * (jv + c.bias(j, dt));
            changed = changed || std::fabs(delta) > settings.tolerance;
            const float old = c.impulses[j];
            c.impulses[j] = boundsNow(c, j).clamp(old + delta);
            applyRow(c, row, c.impulses[j] - old);
        });
        ++passes;
    }
    for (RigidBody* b : bodies) {
        b->integratePositions(dt);
        b->clearForces();
    }
    return passes;
}

/// A one-row push with both bounds, whose rows the solver may not reorder across the tie
/// that shares its bodies.
class BoundedPush : public Constraint {
  public:
    explicit BoundedPush(const VECTOR& direction) : direction(direction) {}
    bool getRow(int, JacobianRow& row) override {
        row.linA = direction;
        row.angA = VECTOR(0.0f, 0.5f, 0.0f);
        row.linB = -direction;
        return true;
    }
    float bias(int, float) override { return -5.0f; }  // asks for more than the limit gives
    ImpulseBounds impulseBounds(int) const override { return {0.0f, kLimit}; }
    static constexpr float kLimit = 0.05f;
    VECTOR direction;
};

/// Equal velocities of the two bodies along x.
class TieX : public Constraint {
  public:
    bool getRow(int, JacobianRow& row) override {
        row.linA = VECTOR(1, 0, 0);
        row.linB = VECTOR(-1, 0, 0);
        return true;
    }
};

/// Ten bodies, the last one fixed, pushed and tied in an interleaved order: rows that share
/// no moving body alternate with rows that wait for one another, more rows share a level than
/// a batch holds, one row joins a body to itself, and the masses are partly powers of two.
struct PushedBodies {
    static constexpr int kBodies = 10;
    static constexpr int kPairs = 16;
    PushedBodies() {
        for (int i = 0; i < kBodies; ++i) {
            const float f = static_cast<float>(i);
            body[i].setInertia(diagonal(1.0f + f, 2.0f, 3.0f));
            body[i].setMass(1.0f + 0.5f * f);
            body[i].linearVelocity = VECTOR(0.3f * f, -1.0f, 0.7f);
            body[i].angularVelocity = VECTOR(0.1f, 0.2f * f, -0.4f);
            bodies.push_back(&body[i]);
        }
        body[kBodies - 1].fixed = true;
        const int pairs[kPairs][2] = {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {0, 1}, {2, 3},
                                      {3, 3}, {1, 2}, {4, 5}, {6, 7}, {8, 9}, {7, 8}, {5, 6}, {0, 8}};
        for (int k = 0; k < kPairs; ++k) {
            Constraint& c = k % 2 == 0 ? static_cast<Constraint&>(push[k / 2]) : tie[k / 2];
            c.init(&body[pairs[k][0]], &body[pairs[k][1]]);
            constraints.push_back(&c);
        }
    }
    /// Notes, after a step, whether some push is held at its upper bound.
    void observe() {
        for (const BoundedPush& p : push) {
            held = held || p.impulses[0] == BoundedPush::kLimit;
        }
    }
    /// The bounds took part.
    bool exercised() const { return held; }
    /// Nothing changes between steps.
    void betweenSteps() {}
    bool held = false;
    RigidBody body[kBodies] = {RigidBody(nullptr), RigidBody(nullptr), RigidBody(nullptr), RigidBody(nullptr),
                               RigidBody(nullptr), RigidBody(nullptr), RigidBody(nullptr), RigidBody(nullptr),
                               RigidBody(nullptr), RigidBody(nullptr)};
    BoundedPush push[kPairs / 2] = {
        BoundedPush(VECTOR(1.0f, 0.2f, 0.0f)),  BoundedPush(VECTOR(0.0f, 0.1f, 1.0f)),
        BoundedPush(VECTOR(0.5f, -1.0f, 0.3f)), BoundedPush(VECTOR(0.0f, 1.0f, 0.0f)),
        BoundedPush(VECTOR(0.3f, 0.3f, 0.9f)),  BoundedPush(VECTOR(-1.0f, 0.0f, 0.2f)),
        BoundedPush(VECTOR(0.2f, 0.7f, -0.4f)), BoundedPush(VECTOR(0.0f, 0.0f, 1.0f))};
    TieX tie[kPairs / 2];
    std::vector<RigidBody*> bodies;
    std::vector<Constraint*> constraints;
};

/// Rotation by `angle` radians about the unit `axis`.
QUAT turn(const VECTOR& axis, float angle) {
    const float s = std::sin(0.5f * angle);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

/// Every kind of constraint at once: a sliding, spinning box sunk past the slop into fixed
/// ground on four corner contacts with the engine's own friction; a second box sliding across
/// it on two contacts with Coulomb's friction, the second contact listed after its frictions
/// (as the world's removals leave them); a wheel knocked off its axle on the second box; a flap
/// hinged to the ground past its upper limit, with a bob on a rope; and the first box grabbed
/// towards a point beside it. Between steps the ground's frictions are shared among more
/// contacts, so their carried impulses pass their new bounds.
struct EveryKind {
    /// Friction coefficient of every contact (1).
    static constexpr float kMu = 0.5f;
    /// Sinking of every contact point (m): past the slop.
    static constexpr float kSink = 0.02f;

    EveryKind() {
        const VECTOR up(0, 0, 1);
        const VECTOR down(0, 0, -1);
        RigidBody& ground = place(0, VECTOR(0, 0, -1), 1000.0f);
        ground.fixed = true;
        ground.gravityEnabled = false;
        RigidBody& box = place(1, VECTOR(0, 0, 1.0f - kSink), 1.5f, turn(VECTOR(0, 0, 1), 0.1f));
        box.linearVelocity = VECTOR(1.5f, 0.5f, -0.3f);
        box.angularVelocity = VECTOR(0.0f, 0.1f, 0.3f);
        RigidBody& top = place(2, VECTOR(0, 0, 3.0f - 2.0f * kSink), 2.0f);
        top.linearVelocity = VECTOR(1.2f, 0.8f, 0.0f);
        RigidBody& wheel = place(3, VECTOR(1.6f, 0, 3.0f), 0.75f);
        RigidBody& flap = place(4, VECTOR(5, 0, 0), 1.25f);
        RigidBody& bob = place(5, VECTOR(7, 0, -0.5f), 0.5f);
        bob.linearVelocity = VECTOR(1.0f, 0.0f, -2.0f);

        // The box's corners on the ground, and the top box's two edges on the box.
        const float corners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (int i = 0; i < 4; ++i) {
            const VECTOR onGround(corners[i][0], corners[i][1], 0.0f);
            addContact(i, box, ground, onGround + VECTOR(0, 0, -kSink), down, onGround, up, false);
        }
        for (int i = 0; i < 2; ++i) {
            const VECTOR onBox(corners[2 * i][0], corners[2 * i][1], 2.0f - kSink);
            addContact(4 + i, top, box, onBox + VECTOR(0, 0, -kSink), down, onBox, up, true);
        }
        std::rotate(constraints.end() - 3, constraints.end() - 2, constraints.end());
        // The wheel's hub joins the top box's side; the wheel then sits off it and askew.
        wheelJoint.init(&top, &wheel, VECTOR(-0.6f, 0, 0), VECTOR(1, 0, 0), VECTOR(1, 0, 0));
        wheel.transform.position += VECTOR(0.05f, -0.03f, 0.02f);
        wheel.transform.orientation = turn(VECTOR(0, 0, 1), 0.1f);
        wheel.angularVelocity = VECTOR(5.0f, 0.0f, 0.0f);
        constraints.push_back(&wheelJoint);
        // The flap turns about y on the ground's pivot, already past its upper limit.
        hinge.init(&ground, &flap, VECTOR(-1, 0, 0), VECTOR(0, 1, 0), VECTOR(0, 1, 0));
        flap.transform.orientation = turn(VECTOR(0, 1, 0), 0.7f);
        flap.angularVelocity = VECTOR(0.0f, 1.0f, 0.0f);
        constraints.push_back(&hinge);
        rope.init(&flap, VECTOR(1, 0, 0), &bob, VECTOR(), true);
        constraints.push_back(&rope);
        grab.init(&box, VECTOR(1, 1, 1), 30.0f);
        grab.setTarget(VECTOR(1.5f, 1.2f, 1.4f));
        constraints.push_back(&grab);
        for (RigidBody& b : body) {
            b.newTransform = b.transform;
        }
    }

    RigidBody& place(int i, const VECTOR& position, float mass, const QUAT& orientation = QUAT()) {
        RigidBody& b = body[i];
        b.setMass(mass);
        b.setInertia(diagonal(mass, 1.5f * mass, 0.8f * mass));
        b.transform.position = position;
        b.transform.orientation = orientation;
        b.newTransform = b.transform;
        bodies.push_back(&b);
        return b;
    }

    /// Contact i of a on b, with its two frictions, in the collision managers' order.
    void addContact(int i, RigidBody& a, RigidBody& b, const VECTOR& pA, const VECTOR& nA, const VECTOR& pB,
                    const VECTOR& nB, bool coulomb) {
        ContactConstraint& c = contact[i];
        c.init(&a, &b, pA, nA, pB, nB, 0.3f);
        FrictionConstraint& first = friction[2 * i];
        FrictionConstraint& second = friction[2 * i + 1];
        first.init(c, VECTOR(1, 0, 0), VECTOR(1, 0, 0), kMu, kGravity);
        second.init(c, VECTOR(0, 1, 0), VECTOR(0, 1, 0), kMu, kGravity);
        first.setContactCount(coulomb ? 2 : 4);
        second.copyLoadOf(first);
        if (coulomb) {
            first.setCoulomb(nullptr);
            second.setCoulomb(&first);
        }
        constraints.insert(constraints.end(), {&c, &first, &second});
    }

    /// Notes, after a step, what took part: the hinge's limit row, a Coulomb friction pair at
    /// its cone, and the rope's pull.
    void observe() {
        const float cone = std::hypot(friction[8].impulses[0], friction[9].impulses[0]);
        limited = limited || hinge.impulses[HingeConstraint::kUpperLimitRow] != 0.0f;
        coned = coned ||
                (contact[4].impulses[0] > 0.0f && std::fabs(cone - kMu * contact[4].impulses[0]) <= 1e-6f);
        pulled = pulled || rope.impulses[0] < 0.0f;
    }
    bool exercised() const { return limited && coned && pulled; }
    /// The ground's load shared among more contacts at every step.
    void betweenSteps() {
        ++groundShares;
        for (int i = 0; i < 8; ++i) {
            friction[i].setContactCount(groundShares);
        }
    }
    int groundShares = 4;
    bool limited = false;
    bool coned = false;
    bool pulled = false;

    RigidBody body[6] = {RigidBody(nullptr), RigidBody(nullptr), RigidBody(nullptr),
                         RigidBody(nullptr), RigidBody(nullptr), RigidBody(nullptr)};
    ContactConstraint contact[6];
    FrictionConstraint friction[12];
    WheelConstraint wheelJoint;
    HingeConstraint hinge;
    DistanceConstraint rope;
    GrabConstraint grab;
    std::vector<RigidBody*> bodies;
    std::vector<Constraint*> constraints;
};

bool sameBits(const VECTOR& a, const VECTOR& b) {
    return std::memcmp(&a, &b, sizeof(VECTOR)) == 0;
}

/// Steps two copies of Scene, one with each solver, and compares every velocity and impulse.
template <typename Scene>
void expectSameSteps(SolverMode mode) {
    constexpr int kSteps = 4;
    const SolverSettings settings{mode, defaultPassLimit(mode)};
    Scene plain;
    Scene prepared;
    StepRows rows;
    for (int step = 0; step < kSteps; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(
            referenceSolve(kGravity, kDt, plain.bodies, plain.constraints, settings),
            solve(rows, kGravity, kDt, prepared.bodies.data(), static_cast<int>(prepared.bodies.size()),
                  prepared.constraints.data(), static_cast<int>(prepared.constraints.size()), settings));
        for (size_t i = 0; i < plain.bodies.size(); ++i) {
            EXPECT_TRUE(sameBits(plain.bodies[i]->newLinearVelocity, prepared.bodies[i]->newLinearVelocity))
                << i;
            EXPECT_TRUE(sameBits(plain.bodies[i]->newAngularVelocity, prepared.bodies[i]->newAngularVelocity))
                << i;
            plain.bodies[i]->commit();
            prepared.bodies[i]->commit();
        }
        plain.betweenSteps();
        prepared.betweenSteps();
        for (size_t c = 0; c < plain.constraints.size(); ++c) {
            for (int j = 0; j < plain.constraints[c]->rowCount(); ++j) {
                EXPECT_EQ(plain.constraints[c]->impulses[j], prepared.constraints[c]->impulses[j])
                    << "constraint " << c << " row " << j;
            }
        }
        prepared.observe();
    }
    EXPECT_TRUE(prepared.exercised());
}

}  // namespace

TEST(Solver, PreparedRowsGiveThePlainAlgorithmsStepBitForBit) {
    for (bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "four lanes" : "widest lanes");
        useNarrowPasses(narrow);
        for (SolverMode mode : {SolverMode::Cold, SolverMode::Warm}) {
            SCOPED_TRACE(mode == SolverMode::Warm ? "warm" : "cold");
            {
                SCOPED_TRACE("pushed bodies");
                expectSameSteps<PushedBodies>(mode);
            }
            {
                SCOPED_TRACE("every kind");
                expectSameSteps<EveryKind>(mode);
            }
        }
    }
    useNarrowPasses(false);
}
