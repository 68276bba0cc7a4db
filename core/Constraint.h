// Constraint: the base of every joint and contact between two bodies. The solver sees a
// constraint only as scalar rows J.v + bias = 0 with one accumulated impulse per row that
// the kind may clamp. Kinds supply rows, bias, bounds and lifetime; once per step each hands
// its rows to the solver's StepRows (prepareRows), where the row arithmetic lives.
//
// Terms: J = (linA, angA, linB, angB) a JacobianRow; mA, mB the bodies' masses; WA, WB
// their world inverse inertia tensors; m = 1 / (J M^-1 J^T) the row's effective mass.
#pragma once

#include <limits>

#include "core/RigidBody.h"
#include "core/Vector.h"

class DebugDraw;
class RigidBody;

/// Linear and angular parts for body A, then for body B.
struct JacobianRow {
    VECTOR linA;
    VECTOR angA;
    VECTOR linB;
    VECTOR angB;
};

/// Bounds of a row's accumulated impulse, the kind's clamp: below lower becomes lower, then
/// above upper becomes upper. The defaults clamp nothing.
struct ImpulseBounds {
    float lower = -std::numeric_limits<float>::infinity();  // least accumulated impulse (N s)
    float upper = std::numeric_limits<float>::infinity();   // greatest accumulated impulse (N s)
};

class StepRows;

class Constraint {
public:
    /// Largest row count of any kind (the hinge with both limits).
    static constexpr int kMaxRows = 7;

    Constraint() = default;
    Constraint(const Constraint&) = delete;
    Constraint& operator=(const Constraint&) = delete;

    /// Identifies the kind: distance 1, contact 2, friction 3, wheel 4, hinge 5, grab 6.
    virtual int getType() const { return 0; }
    /// Debug details, drawn for constraints of a selected body.
    virtual void drawDetails() {}
    /// Drawn for every constraint every frame.
    virtual void draw() {}
    /// Start of every step's preparation, for every constraint, before any prepareRows.
    virtual void update() {}
    /// Every step, for active constraints, before the rows.
    virtual void prepare() {}
    virtual float bias(int row, float dt) {
        (void)row;
        (void)dt;
        return 0.0f;
    }
    /// The clamp of row j's accumulated impulse (unbounded by default).
    virtual ImpulseBounds impulseBounds(int row) const {
        (void)row;
        return {};
    }
    /// Fills row j; false skips it. The row arrives cleared.
    virtual bool getRow(int row, JacobianRow& out) {
        (void)row;
        out = JacobianRow();
        return true;
    }
    /// After the velocities are solved and the predicted poses made: moves those poses to
    /// remove what the kind asks to correct by position rather than by speed (nothing by
    /// default). The solver calls it only when asked for pose passes.
    virtual void projectPose() {}
    virtual int rowCount() const { return 1; }
    virtual bool isActive() const { return true; }
    /// True when each row's impulse at the end of one step is a fair start for the next: the
    /// rows keep their meaning from step to step and a new constraint starts from zero. The
    /// warm-started solver keeps such impulses instead of zeroing them.
    virtual bool carriesImpulse() const { return false; }
    /// The preparation of a step, after every constraint's update: when active, prepare and
    /// every row j from 0 while j < rowCount, each given to `rows` with its bias and bounds,
    /// the rows getRow refuses left out. A kind overrides it to derive what its rows share once.
    virtual void prepareRows(StepRows& rows, float dt);

    /// Stores the bodies, makes the constraint alive with no parent and zeroes its impulses.
    void init(RigidBody* a, RigidBody* b);
    /// False when this constraint or any constraint up its parent chain has ended. Inline:
    /// every frame asks it of every constraint, several times over.
    bool isAlive() const {
        for (const Constraint* c = this; c != nullptr; c = c->parent) {
            if (!c->alive) {
                return false;
            }
        }
        return true;
    }
    /// 1 / (|linA|^2/mA + angA.(WA angA) + |linB|^2/mB + angB.(WB angB)). Both bodies count,
    /// a fixed one too. No guard against a zero denominator: every kind returns rows with a
    /// non-zero part.
    float effectiveMass(const JacobianRow& row) const;
    /// effectiveMass that also hands back the inertia products WA angA and WB angB.
    float effectiveMass(const JacobianRow& row, VECTOR& inertiaAngA, VECTOR& inertiaAngB) const;
    /// Keeps row j's accumulated impulse within impulseBounds(j).
    void clampImpulse(float& accumulated, int row = 0) const;

    // What every step reads of every constraint (with the table of virtual functions, one
    // cache line): the bodies, the lifetime and the impulses.
    RigidBody* bodyA = nullptr;
    RigidBody* bodyB = nullptr;
    Constraint* parent = nullptr;     // lives only as long as the parent, when set
    bool alive = false;               // false once ended; set by init
    int stepSlot = -1;                // where the step's StepRows put row 0; by StepRows::add
    float impulses[kMaxRows] = {};    // accumulated impulse of each row, this step
    DebugDraw* renderer = nullptr;    // debug drawing target, set by addConstraint

    virtual ~Constraint() = default;
};

// Inline: the preparation of every row of every step calls it.
inline float Constraint::effectiveMass(const JacobianRow& row, VECTOR& inertiaAngA, VECTOR& inertiaAngB) const {
    inertiaAngA = bodyA->worldInverseInertia * row.angA;
    inertiaAngB = bodyB->worldInverseInertia * row.angB;
    float k = lengthSq(row.linA) / bodyA->mass + dot(row.angA, inertiaAngA) + lengthSq(row.linB) / bodyB->mass +
              dot(row.angB, inertiaAngB);
    return 1.0f / k;
}
