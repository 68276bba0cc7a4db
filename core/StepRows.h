// StepRows: everything the solver's passes read and write, as flat arrays. The preparation
// stage fills it once per step; the passes then walk the rows and touch nothing else.
//
// Terms (as in Constraint.h): J = (linA, angA, linB, angB) a row; m its effective mass; WA, WB
// the bodies' world inverse inertia tensors; v, w a body's new linear and angular velocity;
// P the row's accumulated impulse, lambda the change of P that a visit applies.
//
// The rows are kept in batches of eight rows of one dependency level (RowBatch.h), which the
// passes visit lane by lane (RowVisit.h).
//
// Every array grows when a step needs more than any step before it, geometrically and up to
// its capacity, so a scene's steps allocate only while the scene grows; a row past a capacity
// is left out of the step and counted in leftOut.
#pragma once

#include <vector>

#include "core/Constraint.h"
#include "core/RowBatch.h"
#include "core/Vector.h"
#include "core/World.h"

class RigidBody;

class StepRows {
  public:
    /// Rows one step can hold: every constraint of a full world with one row, and as many
    /// again for the kinds with more. A row past it is left out of the step.
    static constexpr int kMaxRowsPerStep = 2 * World::kMaxConstraints;
    /// Bodies one step can hold: the world's, and as many again met only through a constraint.
    static constexpr int kMaxBodies = 2 * World::kMaxBodies;
    /// Batches one step can hold. A level's last batch may hold a single row, so a scene whose
    /// rows fall into very many thin levels (thousands of rows on one body) could need up to one
    /// per row; the rows beyond are left out of the step. Real scenes fill their batches.
    static constexpr int kMaxBatches = kMaxRowsPerStep / 4;
    /// Elements an array takes when it first grows (rows, batches, bodies, levels): the steps of
    /// a small scene never need more, so they never grow it again.
    static constexpr int kFirstGrowth = 256;

    /// Starts a step: the listed bodies, in order, with their new velocities.
    void begin(RigidBody* const* list, int count);
    /// Appends row j of c with its bias and bounds to a batch of its level; the effective mass
    /// and the inertia products are taken here. False, with nothing stored, when full.
    bool add(Constraint& c, int j, const JacobianRow& row, float bias, const ImpulseBounds& bounds);
    /// add for a row whose bounds follow `link`, set anew before every visit of its batch.
    bool addLinked(Constraint& c, int j, const JacobianRow& row, float bias, const BoundLink& link);
    /// The rows of c for this step, the one route of every kind (Constraint::prepareRows): when c
    /// is active, c.prepare(dt), then every row j from 0 while j < c.rowCount(), added with its
    /// bias and its bounds or bound link. A row that getRow refuses, or that finds no room,
    /// holds no impulse: it starts the next step from zero. Kind is c's own type where that is
    /// final, so that the calls to it are direct.
    template <typename Kind>
    void addRowsOf(Kind& c, float dt);
    /// Sets the bounds of batch n's linked rows from the impulses their sources hold now. The
    /// passes call it before they visit a batch marked `linked`.
    void followLinks(int n);
    /// Orders the batches by level for the passes. Call once after the last add.
    void orderByLevel();
    /// The warm start's load: every row's P becomes the impulse its constraint holds (the solver
    /// zeroes those it does not carry over), and each linked row's bounds follow what its
    /// sources start from: their own held impulses, each within its row's bounds (a cone's,
    /// within its source's). The first visit of the rows then clamps each P to its bounds and
    /// gives it to the bodies (RowVisit.h, VisitKind::Start). Call after orderByLevel.
    void loadHeldImpulses();
    /// Ends a step: the solved velocities go back to the bodies, P to the constraints.
    void end();

    /// J of the i-th row added, as the kind gave it.
    JacobianRow jacobian(int i) const;

    int rowCount = 0;
    int batchCount = 0;
    int leftOut = 0;                // rows refused this step for want of room
    bool toldFull = false;          // a step has said that it left rows out; by the solver
    std::vector<RowBatch> batches;  // in the order made; each holds rows of one level
    std::vector<int> order;         // the batches in the order of the passes; orderByLevel
    int bodyCount = 0;              // the step's bodies
    // An entry at rest for the empty lanes to read, one that takes the writes of fixed bodies,
    // then the step's bodies.
    std::vector<StepBody> bodies;

  private:
    static constexpr int kRestingEntry = 0;
    static constexpr int kScratchEntry = 1;
    static constexpr int kFirstBodyEntry = 2;

    /// What the preparation keeps of the body of each entry of `bodies`.
    struct BodyEntry {
        RigidBody* body = nullptr;  // the body
        int nextLevel = 0;          // least level of its next row
        bool fixed = false;         // refuses impulses
        bool exactInverse = false;  // its inverseMass is 1/mass without rounding
        // Its rows' batches divide by the masses: it moves (a fixed body's share is thrown away,
        // so only the moving ones decide) and its inverse is not exact.
        bool dividesByMass = false;
    };
    /// What the preparation keeps of each batch, beside it.
    struct BatchEntry {
        int level = 0;                      // the batch's level
        int lanesUsed = 0;                  // the lanes that hold rows
        float* impulseOf[kLaneCount] = {};  // the constraint's own slot of each lane's row, for P
        // The linked row of each lane (-1: none), in a batch marked `linked` only.
        int linkOfLane[kLaneCount] = {};
    };
    /// A linked row, and where its source's and cone's rows went this step (-1: nowhere).
    struct LinkedRow {
        BoundLink link;
        int slot = 0;
        int sourceSlot = -1;
        int coneSlot = -1;
    };

    /// Index of body b in `bodies`, appending it when the step has not met it yet; -1 when full.
    int indexOf(RigidBody* b);
    /// indexOf for a body the step has not met yet. Out of line, as the new batches below: most
    /// rows meet bodies and levels met before.
    [[gnu::noinline]] int appendBody(RigidBody* b);
    /// A batch of the given level with a free lane, made when there is none; -1 when full.
    int batchOfLevel(int level);
    /// A new batch of the given level, which becomes the level's open one; -1 when full.
    [[gnu::noinline]] int openBatchOf(int level);
    /// The slot of c's first row this step, or -1 when it gave none.
    int slotOf(const Constraint* c) const;
    /// The constraint's own impulse of the row in `slot` (batch * kLaneCount + lane).
    float* impulseAt(int slot) const { return batchEntries[slot / kLaneCount].impulseOf[slot % kLaneCount]; }
    /// The bound of a linked row when its source holds `source` and its cone `cone`.
    static float linkedLimit(const LinkedRow& row, float source, float cone);

    std::vector<BodyEntry> entries;        // beside `bodies`
    std::vector<BatchEntry> batchEntries;  // beside `batches`
    int levelCount = 0;                    // levels met this step
    std::vector<int> openBatch;            // the batch of each level that takes its next row
    std::vector<int> levelStart;           // orderByLevel: first slot of each level
    std::vector<int> laneOfRow;            // where each row went: batch * kLaneCount + lane
    int linkCount = 0;                     // linked rows this step
    std::vector<LinkedRow> links;          // the linked rows, in the order added
};

template <typename Kind>
void StepRows::addRowsOf(Kind& c, float dt) {
    if (!c.isActive()) {
        return;
    }
    c.prepare(dt);
    // The row count is asked again after every row: a kind may change it as it goes.
    for (int j = 0; j < c.rowCount() && j < Constraint::kMaxRowsPerConstraint; ++j) {
        JacobianRow row;
        bool added = false;
        if (c.getRow(j, row)) {
            const BoundLink link = c.boundLink(j);
            added = link.source != nullptr ? addLinked(c, j, row, c.bias(j, dt), link)
                                           : add(c, j, row, c.bias(j, dt), c.impulseBounds(j));
        }
        if (!added) {
            c.impulses[j] = 0.0f;
        }
    }
}
