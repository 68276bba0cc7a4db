// Constraint: the base of every joint and contact between two bodies. The solver sees a
// constraint only as scalar rows J.v + bias = 0 with one accumulated impulse per row that
// the kind may clamp. Kinds supply rows, bias, bounds and lifetime, and derive once per step
// what their rows share (prepare); every kind hands its rows to the solver's StepRows by one
// route (prepareRows, StepRows::addRowsOf), and the row arithmetic lives there.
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

    /// p within the bounds, in that order (a NaN stays NaN).
    float clamp(float p) const {
        if (p < lower) {
            p = lower;
        }
        if (p > upper) {
            p = upper;
        }
        return p;
    }
};

class Constraint;

/// Bounds of a row that follow other rows' impulses while the passes go: |P| <= scale P_source,
/// where P_source is the impulse of `source`'s first row (0 while it is negative or the source
/// gave no row this step), and, with a `cone`, P^2 + P_cone^2 <= (scale P_source)^2, the cone's
/// first row keeping what it holds. A friction row follows its contact this way, the second
/// tangent also its first. No source: the row keeps its own impulseBounds.
struct BoundLink {
    const Constraint* source = nullptr;  // the row that loads this one
    const Constraint* cone = nullptr;    // a row that shares the load's limit with this one, or none
    float scale = 0.0f;                  // limit per unit of the source's impulse (1)
};

class StepRows;

class Constraint {
  public:
    /// Largest row count of one constraint, of any kind (the hinge with both limits).
    static constexpr int kMaxRowsPerConstraint = 7;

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
    /// Every step, for active constraints, before their rows: derives once what the step's
    /// rows share (dt the step, s). Nothing by default.
    virtual void prepare(float dt) { (void)dt; }
    /// Fills row j from what update and prepare derived; false leaves it out of the step. The
    /// row arrives cleared.
    virtual bool getRow(int row, JacobianRow& out) {
        (void)row;
        out = JacobianRow();
        return true;
    }
    /// Row j's bias, of the same step as getRow (dt the step, s).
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
    /// What row j's bounds follow instead of impulseBounds, when its source is set (none by
    /// default).
    virtual BoundLink boundLink(int row) const {
        (void)row;
        return {};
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

    /// The preparation of a step, after every constraint's update: hands the rows to `rows` by
    /// the one route of every kind (StepRows::addRowsOf). The kinds that make most of a step's
    /// rows take it with their own type, so that its calls to them are direct.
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

    // What every step reads of every constraint (with the table of virtual functions, one
    // cache line): the bodies, the lifetime and the impulses.
    RigidBody* bodyA = nullptr;
    RigidBody* bodyB = nullptr;
    Constraint* parent = nullptr;                // lives only as long as the parent, when set
    bool alive = false;                          // false once ended; set by init
    int stepSlot = -1;                           // where the step's StepRows put row 0; by StepRows::add
    float impulses[kMaxRowsPerConstraint] = {};  // accumulated impulse of each row (N s), this step
    DebugDraw* renderer = nullptr;               // debug drawing target, set by addConstraint

    virtual ~Constraint() = default;
};

// Inline: the preparation of every row of every step calls it.
inline float Constraint::effectiveMass(const JacobianRow& row, VECTOR& inertiaAngA,
                                       VECTOR& inertiaAngB) const {
    inertiaAngA = bodyA->worldInverseInertia * row.angA;
    inertiaAngB = bodyB->worldInverseInertia * row.angB;
    float k = lengthSq(row.linA) / bodyA->mass + dot(row.angA, inertiaAngA) +
              lengthSq(row.linB) / bodyB->mass + dot(row.angB, inertiaAngB);
    return 1.0f / k;
}
