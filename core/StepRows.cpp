#include "core/StepRows.h"

#include "core/RigidBody.h"

void StepRows::begin(RigidBody* const* list, int count) {
    rowCount = 0;
    bodyCount = 0;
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
    StepBody& s = bodies[i];
    s.v = b->newLinearVelocity;
    s.w = b->newAngularVelocity;
    s.mass = b->mass;
    s.fixed = b->fixed;
    return i;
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
    StepRow& r = rows[rowCount++];
    r.row = row;
    r.mass = c.effectiveMass(row, r.inertiaAngA, r.inertiaAngB);
    r.bias = bias;
    r.lower = bounds.lower;
    r.upper = bounds.upper;
    r.accumulated = 0.0f;
    r.bodyA = a;
    r.bodyB = b;
    r.impulse = &c.impulses[j];
    return true;
}

void StepRows::orderByDependency() {
    // A visit reads and writes the velocities of its two bodies and its own P, nothing else,
    // and a fixed body's velocities never change. So the rows that share no moving body
    // commute: any order that keeps, for every moving body, its rows in their list order gives
    // every visit the same inputs, hence the same results bit for bit. In list order the rows
    // of one contact and of one pair follow each other, each waiting for the velocities the
    // last one wrote; grouped by level (a row's level is one past the last level of a row
    // before it on either moving body), the rows of one level touch distinct moving bodies
    // and the processor can work on many at once.
    for (int i = 0; i < bodyCount; ++i) {
        nextLevel[i] = 0;
    }
    int levels = 0;
    for (int i = 0; i < rowCount; ++i) {
        const StepRow& r = rows[i];
        const bool movesA = !bodies[r.bodyA].fixed;
        const bool movesB = !bodies[r.bodyB].fixed;
        int level = 0;
        if (movesA && nextLevel[r.bodyA] > level) {
            level = nextLevel[r.bodyA];
        }
        if (movesB && nextLevel[r.bodyB] > level) {
            level = nextLevel[r.bodyB];
        }
        levelOf[i] = level;
        if (movesA) {
            nextLevel[r.bodyA] = level + 1;
        }
        if (movesB) {
            nextLevel[r.bodyB] = level + 1;
        }
        if (level + 1 > levels) {
            levels = level + 1;
        }
    }
    // Counting sort by level, list order kept within a level.
    for (int l = 0; l <= levels; ++l) {
        levelStart[l] = 0;
    }
    for (int i = 0; i < rowCount; ++i) {
        ++levelStart[levelOf[i] + 1];
    }
    for (int l = 0; l < levels; ++l) {
        levelStart[l + 1] += levelStart[l];
    }
    for (int i = 0; i < rowCount; ++i) {
        ordered[levelStart[levelOf[i]]++] = rows[i];
    }
    for (int i = 0; i < rowCount; ++i) {
        rows[i] = ordered[i];
    }
}

void StepRows::end() {
    for (int i = 0; i < bodyCount; ++i) {
        owners[i]->newLinearVelocity = bodies[i].v;
        owners[i]->newAngularVelocity = bodies[i].w;
    }
    for (int i = 0; i < rowCount; ++i) {
        *rows[i].impulse = rows[i].accumulated;
    }
}
