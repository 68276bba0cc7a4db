#include "geometry/WorldObject.h"

#include <algorithm>

#include "core/DebugDraw.h"
#include "core/RigidBody.h"
#include "core/Settings.h"
#include "core/VectorLanes.h"
#include "geometry/ModelLoader.h"

void WorldObject::draw(DebugDraw* renderer) {
    if (renderer == nullptr) {
        return;
    }
    switch (renderer->drawMode()) {
        case 0:
            renderer->drawModel(model, drawPose());
            break;
        case 1:
            shape.drawDebug(renderer, drawPose(), inPair, false);
            break;
        case 2:
            shape.drawDebug(renderer, drawPose(), inPair, true);
            break;
        default:
            break;
    }
}

bool WorldObject::load(ResourceRegistry& registry, const float importMatrix[16]) {
    std::copy(importMatrix, importMatrix + 16, model.loadMatrix);
    return loadModel(model, name, registry);
}

void WorldObject::setPose(const TRANSFORM& t) {
    spawnTransform = t;
    body->setTransform(t);
}

void WorldObject::buildShape(bool isDynamic) {
    std::vector<const Mesh*> meshes;
    meshes.reserve(model.meshes.size());
    for (const auto& mesh : model.meshes) {
        meshes.push_back(mesh.get());
    }
    shape.buildFromMeshes(meshes, isDynamic);
}

// Every function on Corners is inlined into updateBounds, so no vector crosses a call and the
// warning about how calls would pass eight-float vectors without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

/// One float per corner of a box. Lane l holds corner c = l with its three bits reversed
/// (corner bit 0 picks the maximum x, bit 1 y, bit 2 z), so that halving the lanes pairs
/// the corners as ((c0 c1) (c2 c3)) ((c4 c5) (c6 c7)) and keeps them in corner order.
using Corners = float __attribute__((vector_size(32)));

using vector_lanes::shuffle;

/// The lanes of a corner component by the lane bit that picks it: lo where the bit is clear.
[[gnu::always_inline]] inline Corners byLaneBit2(float lo, float hi) {
    return Corners{lo, lo, lo, lo, hi, hi, hi, hi};
}
[[gnu::always_inline]] inline Corners byLaneBit1(float lo, float hi) {
    return Corners{lo, lo, hi, hi, lo, lo, hi, hi};
}
[[gnu::always_inline]] inline Corners byLaneBit0(float lo, float hi) {
    return Corners{lo, hi, lo, hi, lo, hi, lo, hi};
}

[[gnu::always_inline]] inline Corners splat(float f) {
    return Corners{f, f, f, f, f, f, f, f};
}

/// b where b < a, else a: std::min(a, b) lane by lane (a NaN b gives a).
[[gnu::always_inline]] inline Corners lesser(const Corners& a, const Corners& b) {
    return b < a ? b : a;
}
/// b where a < b, else a: std::max(a, b) lane by lane.
[[gnu::always_inline]] inline Corners greater(const Corners& a, const Corners& b) {
    return a < b ? b : a;
}

/// What lo = std::min(lo, c) over the corners in order, from lo = start, leaves. That loop
/// keeps the first corner of the least value, skipping NaNs (a NaN is never less): the same
/// as starting each lane at start (which no NaN survives) and keeping, of two neighbouring
/// runs of corners, the earlier unless the later is less. Keeping the earlier of equal
/// values (only -0 and +0 differ in bits) does not depend on how the runs are grouped, so
/// the halving gives the loop's answer bit for bit.
[[gnu::always_inline]] inline float least(const Corners& c, float start) {
    const Corners s = lesser(splat(start), c);
    const Corners h = lesser(s, shuffle<4, 5, 6, 7, 4, 5, 6, 7>(s));
    const Corners q = lesser(h, shuffle<2, 3, 2, 3, 2, 3, 2, 3>(h));
    return lesser(q, shuffle<1, 1, 1, 1, 1, 1, 1, 1>(q))[0];
}
/// The same for hi = std::max(hi, c), from hi = start.
[[gnu::always_inline]] inline float most(const Corners& c, float start) {
    const Corners s = greater(splat(start), c);
    const Corners h = greater(s, shuffle<4, 5, 6, 7, 4, 5, 6, 7>(s));
    const Corners q = greater(h, shuffle<2, 3, 2, 3, 2, 3, 2, 3>(h));
    return greater(q, shuffle<1, 1, 1, 1, 1, 1, 1, 1>(q))[0];
}

}  // namespace

void WorldObject::updateBounds() {
    const TRANSFORM& pose = predictedPose();
    // The eight corners side by side, each lane doing exactly what WorldMapping::toWorld does
    // for one corner (its comment spells the two products out): v = corner * scale with
    // w = 0 * 1 = +0, P = q (v, 0), R = P q^-1, corner = position + R. The terms that multiply
    // w stay, as there: dropping one would change the sign of a zero.
    const QUAT& q = pose.orientation;
    const QUAT i = inverse(q);
    const VECTOR& s = pose.scale;
    const float w = 0.0f * 1.0f;
    const Corners vx = byLaneBit2(model.boxMin.x * s.x, model.boxMax.x * s.x);
    const Corners vy = byLaneBit1(model.boxMin.y * s.y, model.boxMax.y * s.y);
    const Corners vz = byLaneBit0(model.boxMin.z * s.z, model.boxMax.z * s.z);
    const Corners px = ((q.w * vx + q.x * w) + q.y * vz) - q.z * vy;
    const Corners py = ((q.w * vy + q.y * w) + q.z * vx) - q.x * vz;
    const Corners pz = ((q.w * vz + q.z * w) + q.x * vy) - q.y * vx;
    const Corners pw = ((q.w * w + -q.x * vx) + -q.y * vy) - q.z * vz;
    const Corners rx = ((pw * i.x + px * i.w) + py * i.z) - pz * i.y;
    const Corners ry = ((pw * i.y + py * i.w) + pz * i.x) - px * i.z;
    const Corners rz = ((pw * i.z + pz * i.w) + px * i.y) - py * i.x;
    const VECTOR& t = pose.position;
    const Corners x = t.x + rx;
    const Corners y = t.y + ry;
    const Corners z = t.z + rz;
    VECTOR lo(least(x, kFarAway), least(y, kFarAway), least(z, kFarAway));
    VECTOR hi(most(x, -kFarAway), most(y, -kFarAway), most(z, -kFarAway));
    VECTOR margin(kCollisionSkin, kCollisionSkin, kCollisionSkin);
    aabbMin = lo - margin;
    aabbMax = hi + margin;
}

const TRANSFORM& WorldObject::drawPose() const {
    return body != nullptr ? body->transform : transform;
}

const TRANSFORM& WorldObject::predictedPose() const {
    return body != nullptr ? body->getNewTransform() : transform;
}
