// Constraint: the base of every joint and contact between two bodies. The solver sees a
// constraint only as scalar rows J.v + bias = 0 with one accumulated impulse per row that
// the kind may clamp. The row arithmetic lives here once; kinds supply rows, bias, clamp
// and lifetime.
//
// Terms: J = (linA, angA, linB, angB) a JacobianRow; mA, mB the bodies' masses; WA, WB
// their world inverse inertia tensors; m = 1 / (J M^-1 J^T) the row's effective mass.
#pragma once

#include <limits>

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

/// The one row of a constraint prepared once for a whole step (Constraint::prepareStep): the
/// row and what the solver derives from it, none of which the passes change.
struct StepRow {
    bool active = false;  // isActive() for the step; an inactive constraint is skipped
    JacobianRow row;      // getRow(0)
    VECTOR inertiaAngA;   // WA angA
    VECTOR inertiaAngB;   // WB angB
    float mass = 0.0f;    // effectiveMass(row)
    float bias = 0.0f;    // bias(0, dt)
    // clampImpulse as bounds, applied in its order: below lower becomes lower, then above
    // upper becomes upper. The defaults clamp nothing, as the base clampImpulse.
    float lower = -std::numeric_limits<float>::infinity();  // least accumulated impulse (N s)
    float upper = std::numeric_limits<float>::infinity();   // greatest accumulated impulse (N s)
};

class Constraint {
public:
    /// Largest row count of any kind (the hinge with both limits).
    static constexpr int kMaxRows = 7;

    Constraint() = default;
    Constraint(const Constraint&) = delete;
    Constraint& operator=(const Constraint&) = delete;

    /// Identifies the kind: distance 1, contact 2, friction 3, wheel 4, hinge 5.
    virtual int getType() const { return 0; }
    /// Called by the pool's user right after an object is taken.
    virtual void onAcquire() {}
    /// Called by the pool's user right before an object is returned.
    virtual void onRelease() {}
    /// Debug details, drawn for constraints of a selected body.
    virtual void drawDetails() {}
    /// Drawn for every constraint every frame.
    virtual void draw() {}
    /// Start of every solver pass, for every constraint.
    virtual void update() {}
    /// Every pass, for active constraints, before the rows.
    virtual void prepare() {}
    virtual float bias(int row, float dt) {
        (void)row;
        (void)dt;
        return 0.0f;
    }
    virtual void clampImpulse(float& accumulated) { (void)accumulated; }
    /// Fills row j; false skips it. The row arrives cleared.
    virtual bool getRow(int row, JacobianRow& out) {
        (void)row;
        out = JacobianRow();
        return true;
    }
    virtual int rowCount() const { return 1; }
    virtual bool isActive() const { return true; }
    /// For a one-row kind whose update, isActive, prepare, getRow and bias read only what
    /// stays fixed while the solver runs (the poses, the committed velocities, the inertia):
    /// runs them once, in the solver's order, and returns the prepared row from the kind's
    /// own storage, with lower and upper giving exactly what clampImpulse does. The solver then
    /// replays that row in every pass instead of asking again, with the same results. Null
    /// (the default): the solver asks every pass.
    virtual StepRow* prepareStep(float dt) {
        (void)dt;
        return nullptr;
    }

    /// Stores the bodies, makes the constraint alive with no parent and zeroes its impulses.
    void init(RigidBody* a, RigidBody* b);
    /// False when this constraint or any constraint up its parent chain has ended.
    bool isAlive() const;
    /// 1 / (|linA|^2/mA + angA.(WA angA) + |linB|^2/mB + angB.(WB angB)). Both bodies count,
    /// a fixed one too. No guard against a zero denominator: every kind returns rows with a
    /// non-zero part.
    float effectiveMass(const JacobianRow& row) const;
    /// -m (J.v + bias(j, dt)) with the bodies' new velocities.
    float computeImpulse(int j, const JacobianRow& row, float m, float dt);
    /// Applies lambda along the row to each body that is not fixed.
    void applyRowImpulse(const JacobianRow& row, float lambda);
    /// Fills the effective mass and the inertia products of step.row, for prepareStep.
    void fillStepRow(StepRow& step) const;

    RigidBody* bodyA = nullptr;
    RigidBody* bodyB = nullptr;
    bool alive = false;               // false once ended; set by init
    DebugDraw* renderer = nullptr;    // debug drawing target, set by addConstraint
    Constraint* parent = nullptr;     // lives only as long as the parent, when set
    float impulses[kMaxRows] = {};    // accumulated impulse of each row, this step
    StepRow* stepRow = nullptr;       // this step's prepared row (prepareStep), set by the solver

    virtual ~Constraint() = default;
};
