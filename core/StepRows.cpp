#include "core/StepRows.h"

#include <cmath>

#include "core/RigidBody.h"

namespace {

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
    bodies[kRestingEntry] = StepBody{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < count; ++i) {
        indexOf(list[i]);
    }
}

int StepRows::indexOf(RigidBody* b) {
    // The index a body got this step, unless it is stale (a body of an earlier step whose
    // slot now holds another one).
    int i = b->stepIndex;
    if (i >= 0 && i < bodyCount && owners[i] == b) {
        return i;
    }
    if (bodyCount == kMaxBodies) {
        return -1;
    }
    i = bodyCount++;
    owners[i] = b;
    b->stepIndex = i;
    const VECTOR& v = b->newLinearVelocity;
    const VECTOR& w = b->newAngularVelocity;
    const float inverse = 1.0f / b->mass;
    bodies[i] = StepBody{v.x, w.x, v.y, w.y, v.z, w.z, b->mass, inverse};
    fixed[i] = b->fixed;
    // 1/m is exact when it times m is 1 exactly (a product of two floats is exact in double)
    // and it is a normal float.
    exactInverse[i] = std::isnormal(inverse) && static_cast<double>(inverse) * static_cast<double>(b->mass) == 1.0;
    dividesByMass[i] = !fixed[i] && !exactInverse[i];
    nextLevel[i] = 0;
    return i;
}

int StepRows::batchOfLevel(int level) {
    if (level < levelCount && lanesUsed[openBatch[level]] < kLaneCount) {
        return openBatch[level];
    }
    if (batchCount == kMaxBatches) {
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
    levelOf[n] = level;
    lanesUsed[n] = 0;
    for (int k = 0; k < kLaneCount; ++k) {
        impulseOf[n * kLaneCount + k] = nullptr;
    }
    if (level == levelCount) {
        ++levelCount;
    }
    openBatch[level] = n;
    return n;
}

bool StepRows::add(Constraint& c, int j, const JacobianRow& row, float bias, const ImpulseBounds& bounds) {
    if (rowCount == kMaxRows) {
        return false;
    }
    const int a = indexOf(c.bodyA);
    const int b = indexOf(c.bodyB);
    if (a < 0 || b < 0) {
        return false;
    }
    // The row's level: one past the last level of an earlier row on either of its moving
    // bodies, so that the rows of one level touch distinct moving bodies.
    const bool movesA = !fixed[a];
    const bool movesB = !fixed[b];
    int level = 0;
    if (movesA && nextLevel[a] > level) {
        level = nextLevel[a];
    }
    if (movesB && nextLevel[b] > level) {
        level = nextLevel[b];
    }
    const int n = batchOfLevel(level);
    if (n < 0) {
        return false;
    }
    if (movesA) {
        nextLevel[a] = level + 1;
    }
    if (movesB) {
        nextLevel[b] = level + 1;
    }
    const int k = lanesUsed[n]++;
    laneOfRow[rowCount++] = n * kLaneCount + k;
    impulseOf[n * kLaneCount + k] = &c.impulses[j];
    if (j == 0) {
        c.stepSlot = n * kLaneCount + k;
    }

    RowBatch& batch = batches[n];
    VECTOR inertiaAngA;
    VECTOR inertiaAngB;
    batch.mass[k] = c.effectiveMass(row, inertiaAngA, inertiaAngB);
    const auto put = [k](Lanes (&lanes)[3], const VECTOR& v) {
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
    batch.divides = batch.divides || dividesByMass[a] || dividesByMass[b];
    return true;
}

bool StepRows::addLinked(Constraint& c, int j, const JacobianRow& row, float bias, const BoundLink& link) {
    // Closed until the passes open them: followLinks sets the bounds before every visit.
    if (!add(c, j, row, bias, ImpulseBounds{0.0f, 0.0f})) {
        return false;
    }
    const int slot = laneOfRow[rowCount - 1];
    RowBatch& batch = batches[slot / kLaneCount];
    if (!batch.linked) {
        batch.linked = true;
        for (int k = 0; k < kLaneCount; ++k) {
            linkOfLane[slot - slot % kLaneCount + k] = -1;
        }
    }
    linkOfLane[slot] = linkCount;
    LinkedRow& linked = links[linkCount++];
    linked.link = link;
    linked.slot = slot;
    return true;
}

int StepRows::slotOf(const Constraint* c) const {
    // A slot left from an earlier step names another constraint's impulse, or none.
    const int slot = c != nullptr ? c->stepSlot : -1;
    if (slot < 0 || slot >= batchCount * kLaneCount || impulseOf[slot] != &c->impulses[0]) {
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
    for (int k = 0; k < kLaneCount; ++k) {
        const int i = linkOfLane[n * kLaneCount + k];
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
        if (lanesUsed[n] < kLaneCount) {
            emptyLanes(batches[n], lanesUsed[n], kRestingEntry, kScratchEntry);
        }
    }
    // Counting sort of the batches by level, the order made kept within a level.
    for (int l = 0; l <= levelCount; ++l) {
        levelStart[l] = 0;
    }
    for (int n = 0; n < batchCount; ++n) {
        ++levelStart[levelOf[n] + 1];
    }
    for (int l = 0; l < levelCount; ++l) {
        levelStart[l + 1] += levelStart[l];
    }
    for (int n = 0; n < batchCount; ++n) {
        order[levelStart[levelOf[n]]++] = n;
    }
    // Every row is in: where the linked rows' sources went.
    for (int i = 0; i < linkCount; ++i) {
        links[i].sourceSlot = slotOf(links[i].link.source);
        links[i].coneSlot = slotOf(links[i].link.cone);
    }
}

void StepRows::warmStart() {
    // A linked row starts within the bounds its sources' starting impulses give; those start
    // from what they carried, within their own bounds (a cone's, within its source's).
    for (int i = 0; i < linkCount; ++i) {
        LinkedRow& row = links[i];
        const auto carried = [this](int slot) {
            if (slot < 0) {
                return 0.0f;
            }
            const RowBatch& r = batches[slot / kLaneCount];
            const int k = slot % kLaneCount;
            return std::fmin(std::fmax(*impulseOf[slot], r.lower[k]), r.upper[k]);
        };
        const float source = carried(row.sourceSlot);
        float cone = row.coneSlot >= 0 ? *impulseOf[row.coneSlot] : 0.0f;
        const float coneLimit = row.link.scale * (source > 0.0f ? source : 0.0f);
        cone = std::fmin(std::fmax(cone, -coneLimit), coneLimit);
        const float limit = linkedLimit(row, source, cone);
        RowBatch& batch = batches[row.slot / kLaneCount];
        batch.lower[row.slot % kLaneCount] = -limit;
        batch.upper[row.slot % kLaneCount] = limit;
    }
    for (int i = 0; i < rowCount; ++i) {
        RowBatch& r = batches[laneOfRow[i] / kLaneCount];
        const int k = laneOfRow[i] % kLaneCount;
        float p = *impulseOf[laneOfRow[i]];
        if (p < r.lower[k]) {
            p = r.lower[k];
        }
        if (p > r.upper[k]) {
            p = r.upper[k];
        }
        r.accumulated[k] = p;
        if (p != 0.0f) {
            // v += M^-1 J^T p, on A and then on B, as a visit gives its change.
            giveImpulse(r.readA[k], r.writeA[k], r.linA, r.inertiaAngA, k, p);
            giveImpulse(r.readB[k], r.writeB[k], r.linB, r.inertiaAngB, k, p);
        }
    }
}

void StepRows::giveImpulse(int body, int write, const Lanes (&lin)[3], const Lanes (&inertiaAng)[3], int k,
                           float p) {
    if (write == kScratchEntry) {
        return;  // fixed
    }
    StepBody& b = bodies[body];
    const float perMass = exactInverse[body] ? p * b.inverseMass : p / b.mass;
    b.vx += lin[0][k] * perMass;
    b.vy += lin[1][k] * perMass;
    b.vz += lin[2][k] * perMass;
    b.wx += inertiaAng[0][k] * p;
    b.wy += inertiaAng[1][k] * p;
    b.wz += inertiaAng[2][k] * p;
}

void StepRows::end() {
    for (int i = 0; i < bodyCount; ++i) {
        const StepBody& s = bodies[i];
        owners[i]->newLinearVelocity = VECTOR(s.vx, s.vy, s.vz);
        owners[i]->newAngularVelocity = VECTOR(s.wx, s.wy, s.wz);
    }
    for (int i = 0; i < rowCount; ++i) {
        const int n = laneOfRow[i] / kLaneCount;
        const int k = laneOfRow[i] % kLaneCount;
        *impulseOf[laneOfRow[i]] = batches[n].accumulated[k];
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
