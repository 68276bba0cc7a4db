// StepRows: everything the solver's passes read and write, as flat arrays. The preparation
// stage fills it once per step; the passes then walk the rows and touch nothing else.
//
// Terms (as in Constraint.h): J = (linA, angA, linB, angB) a row; m its effective mass; WA, WB
// the bodies' world inverse inertia tensors; v, w a body's new linear and angular velocity;
// P the row's accumulated impulse, lambda the change of P that a visit applies.
//
// The rows are kept in batches of eight rows of one dependency level (RowBatch.h), which the
// passes visit lane by lane (RowVisit.h).
#pragma once

#include "core/Constraint.h"
#include "core/RowBatch.h"
#include "core/Vector.h"
#include "core/World.h"

class RigidBody;

/// Bounds of a row that follow other rows' impulses while the passes go: |P| <= scale P_source,
/// where P_source is the impulse of `source`'s first row (0 while it is negative or the source
/// gave no row this step), and, with a `cone`, P^2 + P_cone^2 <= (scale P_source)^2, the cone's
/// first row keeping what it holds. A friction row follows its contact this way, the second
/// tangent also its first.
struct BoundLink {
    const Constraint* source = nullptr;  // the row that loads this one
    const Constraint* cone = nullptr;    // a row that shares the load's limit with this one, or none
    float scale = 0.0f;                  // limit per unit of the source's impulse (1)
};

class StepRows {
  public:
    /// Rows one step can hold: every constraint of a full world with one row, and as many
    /// again for the kinds with more. A row past it is left out of the step.
    static constexpr int kMaxRows = 2 * World::kMaxConstraints;
    /// Bodies one step can hold: the world's, and as many again met only through a constraint.
    static constexpr int kMaxBodies = 2 * World::kMaxBodies;
    /// Batches one step can hold. A level's last batch may hold a single row, so a scene whose
    /// rows fall into very many thin levels (thousands of rows on one body) could need up to one
    /// per row; the rows beyond are left out of the step. Real scenes fill their batches.
    static constexpr int kMaxBatches = kMaxRows / 4;

    /// Starts a step: the listed bodies, in order, with their new velocities.
    void begin(RigidBody* const* list, int count);
    /// Appends row j of c with its bias and bounds to a batch of its level; the effective mass
    /// and the inertia products are taken here. False, with nothing stored, when full.
    bool add(Constraint& c, int j, const JacobianRow& row, float bias, const ImpulseBounds& bounds);
    /// add for a row whose bounds follow `link`, set anew before every visit of its batch.
    bool addLinked(Constraint& c, int j, const JacobianRow& row, float bias, const BoundLink& link);
    /// Sets the bounds of batch n's linked rows from the impulses their sources hold now. The
    /// passes call it before they visit a batch marked `linked`.
    void followLinks(int n);
    /// Orders the batches by level for the passes. Call once after the last add.
    void orderByLevel();
    /// Starts every row from the impulse its constraint holds (the solver zeroes those it does
    /// not carry over), clamped to the row's bounds, and gives each starting impulse to the
    /// bodies, in list order. Call after the last add, before the passes.
    void warmStart();
    /// Ends a step: the solved velocities go back to the bodies, P to the constraints.
    void end();

    /// J of the i-th row added, as the kind gave it.
    JacobianRow jacobian(int i) const;

    int rowCount = 0;
    int batchCount = 0;
    RowBatch batches[kMaxBatches];  // in the order made; each holds rows of one level
    int order[kMaxBatches];         // the batches in the order of the passes; orderByLevel
    int bodyCount = 0;
    // The step's bodies, then an entry at rest for the empty lanes to read and one that takes
    // the writes of fixed bodies.
    StepBody bodies[kMaxBodies + 2];

  private:
    static constexpr int kRestingEntry = kMaxBodies;
    static constexpr int kScratchEntry = kMaxBodies + 1;

    /// Index of body b in `bodies`, appending it when the step has not met it yet; -1 when full.
    int indexOf(RigidBody* b);
    /// A batch of the given level with a free lane, made when there is none; -1 when full.
    int batchOfLevel(int level);
    /// A linked row, and where its source's and cone's rows went this step (-1: nowhere).
    struct LinkedRow {
        BoundLink link;
        int slot = 0;
        int sourceSlot = -1;
        int coneSlot = -1;
    };
    /// The slot of c's first row this step, or -1 when it gave none.
    int slotOf(const Constraint* c) const;
    /// The bound of a linked row when its source holds `source` and its cone `cone`.
    static float linkedLimit(const LinkedRow& row, float source, float cone);

    /// Adds the impulse p of lane k's row to the body of entry `body` (its new velocities going
    /// to `write`, which is the scratch entry for a fixed one): v += lin (p / m), w += inertiaAng p.
    void giveImpulse(int body, int write, const Lanes (&lin)[3], const Lanes (&inertiaAng)[3], int k, float p);

    RigidBody* owners[kMaxBodies] = {};        // the body behind each entry of `bodies`
    bool fixed[kMaxBodies] = {};               // the body of each entry refuses impulses
    bool exactInverse[kMaxBodies] = {};        // its inverseMass is 1/mass without rounding
    // Its rows' batches divide by the masses: it moves (a fixed body's share is thrown away, so
    // only the moving ones decide) and its inverse is not exact.
    bool dividesByMass[kMaxBodies] = {};
    int nextLevel[kMaxBodies] = {};            // least level of a body's next row
    int levelCount = 0;                        // levels met this step
    int openBatch[kMaxRows] = {};              // the batch of each level that takes its next row
    int levelOf[kMaxBatches] = {};             // each batch's level
    int lanesUsed[kMaxBatches] = {};           // the lanes of each batch that hold rows
    int laneOfRow[kMaxRows] = {};              // where each row went: batch * kLaneCount + lane
    float* impulseOf[kMaxBatches * kLaneCount] = {};  // the constraint's own slot of each lane's row, for P
    int levelStart[kMaxRows + 1] = {};         // orderByLevel: first slot of each level
    int linkCount = 0;                         // linked rows this step
    LinkedRow links[kMaxRows];                 // the linked rows, in the order added
    // The linked row of each lane of a batch marked `linked` (-1: none); other batches' lanes
    // are never written or read.
    int linkOfLane[kMaxBatches * kLaneCount];
};
