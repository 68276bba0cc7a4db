#include "core/StepRows.h"

#include <algorithm>
#include <cmath>

#include "core/RigidBody.h"

namespace {

/// Grows v to twice its size (at least kFirstGrowth and `needed`, at most `capacity`); false,
/// with v unchanged, when `needed` passes the capacity. Out of line: a step seldom grows.
template <typename T>
[[gnu::noinline, gnu::cold]] bool grow(std::vector<T>& v, int needed, int capacity) {
    if (needed > capacity) {
        return false;
    }
    const int size = static_cast<int>(v.size());
    v.resize(static_cast<size_t>(std::min(capacity, std::max({needed, 2 * size, StepRows::kFirstGrowth}))));
    return true;
}

/// Makes v hold at least `needed` elements, growing it when it holds fewer (grow).
template <typename T>
inline bool holdAtLeast(std::vector<T>& v, int needed, int capacity) {
    return needed <= static_cast<int>(v.size()) || grow(v, needed, capacity);
}

/// Lanes `from` to the last of r hold no row: each reads the resting entry, writes the scratch
/// entry and has zero J, inertia products, mass, bias and bounds.
void emptyLanes(RowBatch& r, int from, int restingEntry, int scratchEntry) {
    for (int k = from; k < kLaneCount; ++k) {
        for (int c = 0; c < 3; ++c) {
            r.linA[c][k] = 0.0f;
            r.angA[c][k] = 0.0f;
            r.linB[c][k] = 0.0f;
            r.angB[c][k] = 0.0f;
            r.inertiaAngA[c][k] = 0.0f;
            r.inertiaAngB[c][k] = 0.0f;
        }
        r.mass[k] = 0.0f;
        r.bias[k] = 0.0f;
        r.lower[k] = 0.0f;
        r.upper[k] = 0.0f;
        r.selfJoined[k] = 0;
        r.readA[k] = restingEntry;
        r.readB[k] = restingEntry;
        r.writeA[k] = scratchEntry;
        r.writeB[k] = scratchEntry;
    }
}

}  // namespace

void StepRows::begin(RigidBody* const* list, int count) {
    rowCount = 0;
    linkCount = 0;
    batchCount = 0;
    levelCount = 0;
    bodyCount = 0;
    leftOut = 0;
    // Room for the listed bodies at once; those met only through a constraint may add more.
    const int listed = kFirstBodyEntry + std::min(count, kMaxBodies);
    holdAtLeast(bodies, listed, kFirstBodyEntry + kMaxBodies);
    holdAtLeast(entries, listed, kFirstBodyEntry + kMaxBodies);
    bodies[kRestingEntry] = StepBody{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < count; ++i) {
        indexOf(list[i]);
    }
}

inline int StepRows::indexOf(RigidBody* b) {
    // The index a body got this step, unless it is stale (a body of an earlier step whose
    // slot now holds another one).
    const int i = b->stepIndex;
    if (i >= kFirstBodyEntry && i < kFirstBodyEntry + bodyCount && entries[i].body == b) {
        return i;
    }
    return appendBody(b);
}

int StepRows::appendBody(RigidBody* b) {
    const int capacity = kFirstBodyEntry + kMaxBodies;
    if (!holdAtLeast(bodies, kFirstBodyEntry + bodyCount + 1, capacity) ||
        !holdAtLeast(entries, kFirstBodyEntry + bodyCount + 1, capacity)) {
        return -1;
    }
    const int i = kFirstBodyEntry + bodyCount++;
    b->stepIndex = i;
    const VECTOR& v = b->newLinearVelocity;
    const VECTOR& w = b->newAngularVelocity;
    const float inverse = 1.0f / b->mass;
    bodies[i] = StepBody{v.x, w.x, v.y, w.y, v.z, w.z, b->mass, inverse};
    BodyEntry& e = entries[i];
    e.body = b;
    e.fixed = b->fixed;
    // 1/m is exact when it times m is 1 exactly (a product of two floats is exact in double)
    // and it is a normal float.
    e.exactInverse =
        std::isnormal(inverse) && static_cast<double>(inverse) * static_cast<double>(b->mass) == 1.0;
    e.dividesByMass = !e.fixed && !e.exactInverse;
    e.nextLevel = 0;
    return i;
}

inline int StepRows::batchOfLevel(int level) {
    if (level < levelCount && batchEntries[openBatch[level]].lanesUsed < kLaneCount) {
        return openBatch[level];
    }
    return openBatchOf(level);
}

int StepRows::openBatchOf(int level) {
    if (!holdAtLeast(batches, batchCount + 1, kMaxBatches) ||
        !holdAtLeast(batchEntries, batchCount + 1, kMaxBatches) ||
        !holdAtLeast(openBatch, level + 1, kMaxBatches)) {
        return -1;
    }
    // Only what the rows do not write: the lanes left without a row are made empty when the
    // last row is in (orderByLevel).
    const int n = batchCount++;
    RowBatch& batch = batches[n];
    batch.accumulated = Lanes{};
    batch.anySelfJoined = false;
    batch.divides = false;
    batch.linked = false;
    BatchEntry& entry = batchEntries[n];
    entry.level = level;
    entry.lanesUsed = 0;
    for (int k = 0; k < kLaneCount; ++k) {
        entry.impulseOf[k] = nullptr;
    }
    if (level == levelCount) {
        ++levelCount;
    }
    openBatch[level] = n;
    return n;
}

bool StepRows::add(Constraint& c, int j, const JacobianRow& row, float bias, const ImpulseBounds& bounds) {
    if (!holdAtLeast(laneOfRow, rowCount + 1, kMaxRowsPerStep)) {
        ++leftOut;
        return false;
    }
    const int a = indexOf(c.bodyA);
    const int b = indexOf(c.bodyB);
    if (a < 0 || b < 0) {
        ++leftOut;
        return false;
    }
    // The row's level: one past the last level of an earlier row on either of its moving
    // bodies, so that the rows of one level touch distinct moving bodies.
    const bool movesA = !entries[a].fixed;
    const bool movesB = !entries[b].fixed;
    int level = 0;
    if (movesA && entries[a].nextLevel > level) {
        level = entries[a].nextLevel;
    }
    if (movesB && entries[b].nextLevel > level) {
        level = entries[b].nextLevel;
    }
    const int n = batchOfLevel(level);
    if (n < 0) {
        ++leftOut;
        return false;
    }
    if (movesA) {
        entries[a].nextLevel = level + 1;
    }
    if (movesB) {
        entries[b].nextLevel = level + 1;
    }
    BatchEntry& entry = batchEntries[n];
    const int k = entry.lanesUsed++;
    laneOfRow[rowCount++] = n * kLaneCount + k;
    entry.impulseOf[k] = &c.impulses[j];
    if (j == 0) {
        c.stepSlot = n * kLaneCount + k;
    }

    RowBatch& batch = batches[n];
    VECTOR inertiaAngA;
    VECTOR inertiaAngB;
    batch.mass[k] = c.effectiveMass(row, inertiaAngA, inertiaAngB);
    const auto put = [k](Lanes(&lanes)[3], const VECTOR& v) {
        lanes[0][k] = v.x;
        lanes[1][k] = v.y;
        lanes[2][k] = v.z;
    };
    put(batch.linA, row.linA);
    put(batch.angA, row.angA);
    put(batch.linB, row.linB);
    put(batch.angB, row.angB);
    put(batch.inertiaAngA, inertiaAngA);
    put(batch.inertiaAngB, inertiaAngB);
    batch.bias[k] = bias;
    batch.lower[k] = bounds.lower;
    batch.upper[k] = bounds.upper;
    batch.readA[k] = a;
    batch.readB[k] = b;
    batch.writeA[k] = movesA ? a : kScratchEntry;
    batch.writeB[k] = movesB ? b : kScratchEntry;
    const bool own = a == b && movesA;
    batch.selfJoined[k] = own ? -1 : 0;
    batch.anySelfJoined = batch.anySelfJoined || own;
    batch.divides = batch.divides || entries[a].dividesByMass || entries[b].dividesByMass;
    return true;
}

bool StepRows::addLinked(Constraint& c, int j, const JacobianRow& row, float bias, const BoundLink& link) {
    // Closed until the passes open them: followLinks sets the bounds before every visit. A
    // step holds no more linked rows than rows, so the room for this one is there.
    if (!add(c, j, row, bias, ImpulseBounds{0.0f, 0.0f}) ||
        !holdAtLeast(links, linkCount + 1, kMaxRowsPerStep)) {
        return false;
    }
    const int slot = laneOfRow[rowCount - 1];
    RowBatch& batch = batches[slot / kLaneCount];
    BatchEntry& entry = batchEntries[slot / kLaneCount];
    if (!batch.linked) {
        batch.linked = true;
        for (int k = 0; k < kLaneCount; ++k) {
            entry.linkOfLane[k] = -1;
        }
    }
    entry.linkOfLane[slot % kLaneCount] = linkCount;
    LinkedRow& linked = links[linkCount++];
    linked.link = link;
    linked.slot = slot;
    return true;
}

int StepRows::slotOf(const Constraint* c) const {
    // A slot left from an earlier step names another constraint's impulse, or none.
    const int slot = c != nullptr ? c->stepSlot : -1;
    if (slot < 0 || slot >= batchCount * kLaneCount || impulseAt(slot) != &c->impulses[0]) {
        return -1;
    }
    return slot;
}

float StepRows::linkedLimit(const LinkedRow& row, float source, float cone) {
    const float limit = row.link.scale * (source > 0.0f ? source : 0.0f);
    if (row.coneSlot < 0) {
        return limit;
    }
    const float left = limit * limit - cone * cone;
    return left > 0.0f ? std::sqrt(left) : 0.0f;
}

void StepRows::followLinks(int n) {
    RowBatch& batch = batches[n];
    const BatchEntry& entry = batchEntries[n];
    for (int k = 0; k < kLaneCount; ++k) {
        const int i = entry.linkOfLane[k];
        if (i < 0) {
            continue;
        }
        const LinkedRow& row = links[i];
        const auto held = [this](int slot) {
            return slot >= 0 ? batches[slot / kLaneCount].accumulated[slot % kLaneCount] : 0.0f;
        };
        const float limit = linkedLimit(row, held(row.sourceSlot), held(row.coneSlot));
        batch.lower[k] = -limit;
        batch.upper[k] = limit;
    }
}

void StepRows::orderByLevel() {
    // The lanes of every level's last batch that got no row.
    for (int n = 0; n < batchCount; ++n) {
        if (batchEntries[n].lanesUsed < kLaneCount) {
            emptyLanes(batches[n], batchEntries[n].lanesUsed, kRestingEntry, kScratchEntry);
        }
    }
    // Counting sort of the batches by level, the order made kept within a level. Levels are
    // fewer than batches, so the room is there.
    holdAtLeast(levelStart, levelCount + 1, kMaxBatches + 1);
    holdAtLeast(order, batchCount, kMaxBatches);
    for (int l = 0; l <= levelCount; ++l) {
        levelStart[l] = 0;
    }
    for (int n = 0; n < batchCount; ++n) {
        ++levelStart[batchEntries[n].level + 1];
    }
    for (int l = 0; l < levelCount; ++l) {
        levelStart[l + 1] += levelStart[l];
    }
    for (int n = 0; n < batchCount; ++n) {
        order[levelStart[batchEntries[n].level]++] = n;
    }
    // Every row is in: where the linked rows' sources went.
    for (int i = 0; i < linkCount; ++i) {
        links[i].sourceSlot = slotOf(links[i].link.source);
        links[i].coneSlot = slotOf(links[i].link.cone);
    }
}

void StepRows::loadHeldImpulses() {
    // A linked row starts within the bounds its sources' starting impulses give: the source's
    // held impulse within its own bounds, and the cone's as held. Clamping the cone to the
    // source's limit first would change nothing: a cone at or past it leaves this row nothing
    // either way.
    for (int i = 0; i < linkCount; ++i) {
        LinkedRow& row = links[i];
        float source = 0.0f;
        if (row.sourceSlot >= 0) {
            const RowBatch& r = batches[row.sourceSlot / kLaneCount];
            const int k = row.sourceSlot % kLaneCount;
            source = ImpulseBounds{r.lower[k], r.upper[k]}.clamp(*impulseAt(row.sourceSlot));
        }
        const float cone = row.coneSlot >= 0 ? *impulseAt(row.coneSlot) : 0.0f;
        const float limit = linkedLimit(row, source, cone);
        RowBatch& batch = batches[row.slot / kLaneCount];
        batch.lower[row.slot % kLaneCount] = -limit;
        batch.upper[row.slot % kLaneCount] = limit;
    }
    for (int i = 0; i < rowCount; ++i) {
        batches[laneOfRow[i] / kLaneCount].accumulated[laneOfRow[i] % kLaneCount] = *impulseAt(laneOfRow[i]);
    }
}

void StepRows::end() {
    for (int i = kFirstBodyEntry; i < kFirstBodyEntry + bodyCount; ++i) {
        const StepBody& s = bodies[i];
        entries[i].body->newLinearVelocity = VECTOR(s.vx, s.vy, s.vz);
        entries[i].body->newAngularVelocity = VECTOR(s.wx, s.wy, s.wz);
    }
    for (int i = 0; i < rowCount; ++i) {
        const int n = laneOfRow[i] / kLaneCount;
        const int k = laneOfRow[i] % kLaneCount;
        *impulseAt(laneOfRow[i]) = batches[n].accumulated[k];
    }
}

JacobianRow StepRows::jacobian(int i) const {
    const RowBatch& b = batches[laneOfRow[i] / kLaneCount];
    const int k = laneOfRow[i] % kLaneCount;
    JacobianRow j;
    j.linA = VECTOR(b.linA[0][k], b.linA[1][k], b.linA[2][k]);
    j.angA = VECTOR(b.angA[0][k], b.angA[1][k], b.angA[2][k]);
    j.linB = VECTOR(b.linB[0][k], b.linB[1][k], b.linB[2][k]);
    j.angB = VECTOR(b.angB[0][k], b.angB[1][k], b.angB[2][k]);
    return j;
}
