// More moving bodies than the engine's fixed capacities hold, in one scene on the pile's
// ground: more than the broad phase sweeps (SweepBroadPhase::kMaxObjects), than the world's
// body array takes (World::kMaxBodies) and than the pair pool and the static tester pool hold
// (one ground pair per moving object). Each capacity refuses the extra element and the scene
// keeps running: no element is taken past a pool, every body stays finite, and the bodies that
// got all they asked for behave as in a small scene.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestUtil.h"
#include "collision/CollisionPools.h"
#include "collision/CollisionScene.h"
#include "collision/SweepBroadPhase.h"
#include "core/Constraint.h"
#include "core/RigidBody.h"
#include "core/World.h"

namespace {

/// Boxes per tower and the side of the square of towers: 23 x 23 towers of 4 = 2116 boxes,
/// beyond every capacity named above.
constexpr int kLevels = 4;
constexpr int kTowersPerSide = 23;
/// Distance between tower centres (m): the 2 m boxes stand 0.5 m apart.
constexpr float kTowerSpacing = 2.5f;
/// Height of the bottom box's centre and the rise per level (m): 0.1 m gaps, as the pile.
constexpr float kFirstLevelZ = 1.1f;
constexpr float kLevelRise = 2.1f;
/// Steps run: one second, time for every tower to settle or fall through.
constexpr int kSteps = 60;
/// Sink below its resting height that a supported box may show (m).
constexpr float kRestTolerance = 0.3f;

TEST(Capacity, BodiesBeyondEveryCapacityAreRefusedAndTheSceneRunsOn) {
    auto pools = std::make_unique<CollisionPools>();
    scene::Scene s(*pools);
    s.addGrid();
    const float half = 0.5f * static_cast<float>(kTowersPerSide - 1);
    for (int row = 0; row < kTowersPerSide; ++row) {
        for (int column = 0; column < kTowersPerSide; ++column) {
            for (int level = 0; level < kLevels; ++level) {
                s.addBox(VECTOR(kTowerSpacing * (static_cast<float>(column) - half),
                                kTowerSpacing * (static_cast<float>(row) - half),
                                kFirstLevelZ + kLevelRise * static_cast<float>(level)));
            }
        }
    }
    const int boxes = kLevels * kTowersPerSide * kTowersPerSide;
    ASSERT_GT(boxes, CollisionPools::kPairCapacity);
    ASSERT_GT(boxes, CollisionPools::kStaticTesterCapacity);
    ASSERT_GT(boxes, World::kMaxBodies);
    ASSERT_GT(boxes, SweepBroadPhase::kMaxObjects);

    World& world = s.physics->world;
    EXPECT_EQ(world.bodyCount, World::kMaxBodies) << "bodies past the array are refused";
    int peakPairs = 0;
    for (int i = 0; i < kSteps; ++i) {
        s.run(1);
        ASSERT_LE(pools->pairs.inUse(), pools->pairs.getCapacity());
        ASSERT_LE(pools->convexTesters.inUse(), pools->convexTesters.getCapacity());
        ASSERT_LE(pools->staticTesters.inUse(), pools->staticTesters.getCapacity());
        ASSERT_LE(pools->contacts.inUse(), pools->contacts.getCapacity());
        ASSERT_LE(pools->frictions.inUse(), pools->frictions.getCapacity());
        ASSERT_LE(world.constraintCount, World::kMaxConstraints);
        peakPairs = std::max(peakPairs, pools->pairs.inUse());
    }
    EXPECT_EQ(peakPairs, pools->pairs.getCapacity()) << "the pair pool ran out";

    for (int i = 0; i < world.bodyCount; ++i) {
        EXPECT_TRUE(finiteState(*world.bodies[i])) << "body " << i;
    }
    // The towers within the broad phase's reach (the first objects in list order) have their
    // moving pairs and their ground pairs: they still stand.
    const int sweptTowers = SweepBroadPhase::kMaxObjects / kLevels;
    for (int t = 0; t < sweptTowers; ++t) {
        for (int level = 0; level < kLevels; ++level) {
            const RigidBody* b = s.physics->objects[static_cast<size_t>(t * kLevels + level)]->body;
            float rest = scene::kBoxHalf + 2.0f * scene::kBoxHalf * static_cast<float>(level);
            EXPECT_GT(b->transform.position.z, rest - kRestTolerance) << "tower " << t << " level " << level;
        }
    }
}

}  // namespace
