#include "geometry/WorldObject.h"

#include <algorithm>

#include "core/DebugDraw.h"
#include "core/RigidBody.h"
#include "core/Settings.h"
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

void WorldObject::updateBounds() {
    const TRANSFORM& pose = body != nullptr ? body->getNewTransform() : transform;
    // One quaternion inverse for the eight corners.
    const WorldMapping mapping(pose);
    VECTOR lo(kFarAway, kFarAway, kFarAway);
    VECTOR hi(-kFarAway, -kFarAway, -kFarAway);
    for (int corner = 0; corner < 8; ++corner) {
        VECTOR local((corner & 1) ? model.boxMax.x : model.boxMin.x, (corner & 2) ? model.boxMax.y : model.boxMin.y,
                     (corner & 4) ? model.boxMax.z : model.boxMin.z);
        VECTOR p = mapping.toWorld(local);
        lo = VECTOR(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = VECTOR(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    VECTOR margin(kCollisionSkin, kCollisionSkin, kCollisionSkin);
    aabbMin = lo - margin;
    aabbMax = hi + margin;
}

const TRANSFORM& WorldObject::drawPose() const { return body != nullptr ? body->transform : transform; }
