#include "core/StepRows.h"

#include <cmath>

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
    const VECTOR& v = b->newLinearVelocity;
    const VECTOR& w = b->newAngularVelocity;
    s.x = LanePair{v.x, w.x};
    s.y = LanePair{v.y, w.y};
    s.z = LanePair{v.z, w.z};
    s.mass = b->mass;
    // 1/m is exact when it times m is 1 exactly (a product of two floats is exact in double)
    // and it is a normal float.
    s.inverseMass = 1.0f / b->mass;
    s.exactInverse = std::isnormal(s.inverseMass) &&
                     static_cast<double>(s.inverseMass) * static_cast<double>(b->mass) == 1.0;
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
    impulseOf[rowCount] = &c.impulses[j];
    StepRow& r = rows[rowCount++];
    VECTOR inertiaAngA;
    VECTOR inertiaAngB;
    r.mass = c.effectiveMass(row, inertiaAngA, inertiaAngB);
    r.jA[0] = LanePair{row.linA.x, row.angA.x};
    r.jA[1] = LanePair{row.linA.y, row.angA.y};
    r.jA[2] = LanePair{row.linA.z, row.angA.z};
    r.jB[0] = LanePair{row.linB.x, row.angB.x};
    r.jB[1] = LanePair{row.linB.y, row.angB.y};
    r.jB[2] = LanePair{row.linB.z, row.angB.z};
    r.kA[0] = LanePair{row.linA.x, inertiaAngA.x};
    r.kA[1] = LanePair{row.linA.y, inertiaAngA.y};
    r.kA[2] = LanePair{row.linA.z, inertiaAngA.z};
    r.kB[0] = LanePair{row.linB.x, inertiaAngB.x};
    r.kB[1] = LanePair{row.linB.y, inertiaAngB.y};
    r.kB[2] = LanePair{row.linB.z, inertiaAngB.z};
    r.bias = bias;
    r.lower = bounds.lower;
    r.upper = bounds.upper;
    r.accumulated = 0.0f;
    r.bodyA = a;
    r.bodyB = b;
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
        order[levelStart[levelOf[i]]++] = i;
    }
}

void StepRows::warmStart() {
    for (int i = 0; i < rowCount; ++i) {
        StepRow& r = rows[i];
        r.accumulated = clampToBounds(*impulseOf[i], {r.lower, r.upper});
        if (r.accumulated != 0.0f) {
            applyRowImpulse(r, bodies, r.accumulated);
        }
    }
}

void StepRows::end() {
    for (int i = 0; i < bodyCount; ++i) {
        const StepBody& s = bodies[i];
        owners[i]->newLinearVelocity = VECTOR(s.x[0], s.y[0], s.z[0]);
        owners[i]->newAngularVelocity = VECTOR(s.x[1], s.y[1], s.z[1]);
    }
    for (int i = 0; i < rowCount; ++i) {
        *impulseOf[i] = rows[i].accumulated;
    }
}

JacobianRow StepRow::jacobian() const {
    JacobianRow j;
    j.linA = VECTOR(jA[0][0], jA[1][0], jA[2][0]);
    j.angA = VECTOR(jA[0][1], jA[1][1], jA[2][1]);
    j.linB = VECTOR(jB[0][0], jB[1][0], jB[2][0]);
    j.angB = VECTOR(jB[0][1], jB[1][1], jB[2][1]);
    return j;
}
