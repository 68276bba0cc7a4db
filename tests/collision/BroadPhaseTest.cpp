#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "CollisionScene.h"
#include "collision/CollisionPair.h"
#include "collision/PolyhedronCollisionManager.h"
#include "collision/SweepBroadPhase.h"
#include "core/Intersect.h"

namespace {

using PairSet = std::set<std::pair<const WorldObject*, const WorldObject*>>;

/// Whether two boxes share a volume: each of width on every axis, and overlapping.
bool shareVolume(const WorldObject* a, const WorldObject* b) {
    for (const WorldObject* o : {a, b}) {
        if (!(o->aabbMin.x < o->aabbMax.x && o->aabbMin.y < o->aabbMax.y && o->aabbMin.z < o->aabbMax.z)) {
            return false;
        }
    }
    return boxesOverlap(a->aabbMin, a->aabbMax, b->aabbMin, b->aabbMax);
}

std::pair<const WorldObject*, const WorldObject*> ordered(const WorldObject* a, const WorldObject* b) {
    return std::less<const WorldObject*>()(a, b) ? std::make_pair(a, b) : std::make_pair(b, a);
}

/// Objects with the box shape whose world boxes the tests set directly.
struct Boxes {
    explicit Boxes(int n) {
        for (int i = 0; i < n; ++i) {
            objects.push_back(std::make_unique<WorldObject>());
            objects.back()->shape = scene::boxShape();
            list.push_back(objects.back().get());
        }
    }
    void place(int i, const VECTOR& lo, const VECTOR& hi) {
        objects[i]->aabbMin = lo;
        objects[i]->aabbMax = hi;
    }
    /// Sweeps the boxes as they are and returns the pairs reported.
    PairSet sweep(SweepBroadPhase& phase) {
        phase.collect(list);
        PairSet out;
        phase.reportPairs([&](WorldObject* a, WorldObject* b) { out.insert(ordered(a, b)); });
        return out;
    }
    std::vector<std::unique_ptr<WorldObject>> objects;
    std::vector<WorldObject*> list;
};

TEST(SweepBroadPhase, RadixSortIsStableAndOrdersLikeTheFloats) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    std::vector<char> tags(SweepBroadPhase::kMaxEndpoints);
    for (int count : {0, 1, 2, 37, SweepBroadPhase::kMaxEndpoints}) {
        SCOPED_TRACE(count);
        std::vector<float> keys(count);
        std::vector<WorldObject*> values(count);
        for (int i = 0; i < count; ++i) {
            // Few distinct values, so that equal keys are common; small and huge magnitudes.
            float k = std::round(value(rng) / 250.0f) * 250.0f + 0.0f;  // no negative zero
            keys[i] = (i % 7 == 0) ? k * 1e-30f : (i % 11 == 0 ? -1e30f : k);
            if (count == 37) {
                // Keys whose lowest digit is the same: its pass is skipped, the others made.
                keys[i] = 1.0f + static_cast<float>(i % 5) / 32768.0f;
            }
            values[i] = reinterpret_cast<WorldObject*>(&tags[i]);
        }
        std::vector<std::pair<float, WorldObject*>> expected;
        for (int i = 0; i < count; ++i) {
            expected.emplace_back(keys[i], values[i]);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        SweepBroadPhase::sortEndpoints(keys.data(), values.data(), count);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(keys[i], expected[i].first) << i;
            ASSERT_EQ(values[i], expected[i].second) << i;
        }
    }
    EXPECT_LT(SweepBroadPhase::sortableKey(-2.0f), SweepBroadPhase::sortableKey(-1.0f));
    EXPECT_LT(SweepBroadPhase::sortableKey(-1.0f), SweepBroadPhase::sortableKey(0.0f));
    EXPECT_LT(SweepBroadPhase::sortableKey(0.0f), SweepBroadPhase::sortableKey(1e-30f));
}

TEST(SweepBroadPhase, PairsBoxesThatShareAVolume) {
    struct Case {
        const char* name;
        VECTOR lo1, hi1;  // first object in the list
        VECTOR lo2, hi2;  // second
        bool paired;
    };
    const Case cases[] = {
        {"overlap on x and y, apart on z", VECTOR(0, 0, 0), VECTOR(2, 2, 2), VECTOR(1, 1, 3), VECTOR(3, 3, 5),
         false},
        {"overlap on all three axes", VECTOR(0, 0, 0), VECTOR(2, 2, 2), VECTOR(1, 1, 1), VECTOR(3, 3, 3),
         true},
        {"one inside the other", VECTOR(0, 0, 0), VECTOR(4, 4, 4), VECTOR(1, 1, 1), VECTOR(2, 2, 2), true},
        {"touching on x, the earlier box below", VECTOR(0, 0, 0), VECTOR(2, 2, 2), VECTOR(2, 1, 1),
         VECTOR(4, 3, 3), false},
        {"touching on x, the later box below", VECTOR(2, 1, 1), VECTOR(4, 3, 3), VECTOR(0, 0, 0),
         VECTOR(2, 2, 2), false},
        {"touching on z", VECTOR(0, 0, 0), VECTOR(2, 2, 2), VECTOR(1, 1, 2), VECTOR(3, 3, 4), false},
        {"no width on x, inside the other", VECTOR(1, 1, 1), VECTOR(1, 2, 2), VECTOR(0, 0, 0),
         VECTOR(3, 3, 3), false},
        {"inside out on x", VECTOR(2, 1, 1), VECTOR(1, 2, 2), VECTOR(0, 0, 0), VECTOR(3, 3, 3), false},
        {"apart on every axis", VECTOR(0, 0, 0), VECTOR(1, 1, 1), VECTOR(2, 2, 2), VECTOR(3, 3, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes boxes(2);
        boxes.place(0, c.lo1, c.hi1);
        boxes.place(1, c.lo2, c.hi2);
        EXPECT_EQ(shareVolume(boxes.list[0], boxes.list[1]), c.paired);  // the reference agrees
        SweepBroadPhase phase;
        EXPECT_EQ(boxes.sweep(phase).size(), c.paired ? 1u : 0u);
        EXPECT_EQ(boxes.sweep(phase).size(),
                  c.paired ? 1u : 0u);  // again: nothing left over, sorted from the last order
    }
}

TEST(SweepBroadPhase, ReportsExactlyThePairsWhoseBoxesOverlapInIdOrder) {
    // Random boxes on a coarse grid (many equal endpoints, touching boxes, boxes of no width)
    // and at random places, with ids out of list order.
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid ? "grid" : "random");
        std::mt19937 rng(grid ? 5 : 99);
        std::uniform_real_distribution<float> coord(-6.0f, 6.0f);
        std::uniform_real_distribution<float> size(0.5f, 4.0f);
        std::uniform_int_distribution<int> cell(0, 8);
        std::uniform_int_distribution<int> extent(0, 3);
        const int n = 90;
        std::vector<int> ids(n);
        std::iota(ids.begin(), ids.end(), 0);
        std::shuffle(ids.begin(), ids.end(), rng);
        Boxes boxes(n);
        for (int i = 0; i < n; ++i) {
            if (grid) {
                VECTOR lo(static_cast<float>(cell(rng)), static_cast<float>(cell(rng)),
                          static_cast<float>(cell(rng)));
                boxes.place(i, lo,
                            lo + VECTOR(static_cast<float>(extent(rng)), static_cast<float>(extent(rng)),
                                        static_cast<float>(extent(rng))));
            } else {
                VECTOR lo(coord(rng), coord(rng), coord(rng));
                boxes.place(i, lo, lo + VECTOR(size(rng), size(rng), size(rng)));
            }
            boxes.objects[i]->id = ids[i];
        }
        // The reference: every two boxes, each pair the lower id first, sorted by the ids.
        std::vector<std::pair<int, int>> expected;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                const WorldObject* a = boxes.list[i];
                const WorldObject* b = boxes.list[j];
                if (shareVolume(a, b)) {
                    expected.emplace_back(std::min(a->id, b->id), std::max(a->id, b->id));
                }
            }
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_GT(expected.size(), 20u);
        auto phase = std::make_unique<SweepBroadPhase>();
        phase->collect(boxes.list);
        std::vector<std::pair<int, int>> reported;
        phase->reportPairs([&](WorldObject* a, WorldObject* b) { reported.emplace_back(a->id, b->id); });
        EXPECT_EQ(reported, expected);
    }
}

TEST(SweepBroadPhase, ObjectsBeyondTheLimitAndPairsBeyondTheCapacityAreLeftOut) {
    // 300 boxes along a diagonal, each overlapping its neighbours on every axis: only the
    // first 256 take part.
    const int n = SweepBroadPhase::kMaxObjects + 44;
    Boxes row(n);
    for (int i = 0; i < n; ++i) {
        float x = 0.6f * static_cast<float>(i);
        row.place(i, VECTOR(x, x, x), VECTOR(x + 1, x + 1, x + 1));
        row.objects[i]->id = i;
    }
    auto phase = std::make_unique<SweepBroadPhase>();
    PairSet pairs = row.sweep(*phase);
    PairSet expected;
    for (int i = 0; i + 1 < SweepBroadPhase::kMaxObjects; ++i) {
        expected.insert(ordered(row.list[i], row.list[i + 1]));
    }
    EXPECT_EQ(pairs, expected);

    // Room for 100 pairs of the 190: the first 100 in id order, then nothing left over.
    Boxes few(20);
    for (int i = 0; i < 20; ++i) {
        float d = 0.01f * static_cast<float>(i);
        few.place(i, VECTOR(d, d, d), VECTOR(1 + d, 1 + d, 1 + d));
        few.objects[i]->id = i;
    }
    auto small = std::make_unique<SweepBroadPhase>(SweepBroadPhase::kMaxObjects, 100);
    std::vector<std::pair<int, int>> counted;
    small->collect(few.list);
    small->reportPairs([&](WorldObject* a, WorldObject* b) { counted.emplace_back(a->id, b->id); });
    ASSERT_EQ(counted.size(), 100u);
    EXPECT_EQ(counted.front(), std::make_pair(0, 1));
    EXPECT_TRUE(std::is_sorted(counted.begin(), counted.end()));
    EXPECT_EQ(few.sweep(*small).size(), 100u);
}

// The sort starts from the order of the frame before, when there is one. A phase that has
// swept other frames must report exactly what a new one reports: boxes on a coarse grid (equal
// endpoints, and boxes of no width) that shift a cell at a time, then all at once, then fewer.
TEST(SweepBroadPhase, ReportsAsANewPhaseAfterOtherFrames) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(0, 9);
    std::uniform_int_distribution<int> extent(0, 3);
    std::uniform_int_distribution<int> step(-1, 1);
    const int n = 120;
    Boxes boxes(n);
    std::vector<VECTOR> lo(n);
    std::vector<VECTOR> size(n);
    auto grid = [&](std::uniform_int_distribution<int>& d) {
        return VECTOR(static_cast<float>(d(rng)), static_cast<float>(d(rng)), static_cast<float>(d(rng)));
    };
    for (int i = 0; i < n; ++i) {
        lo[i] = grid(cell);
        size[i] = grid(extent);
        boxes.objects[i]->id = i;
    }
    auto kept = std::make_unique<SweepBroadPhase>();
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        for (int i = 0; i < n; ++i) {
            lo[i] += frame == 5 ? grid(cell) : grid(step);  // frame 5 moves every box far
            boxes.place(i, lo[i], lo[i] + size[i]);
        }
        if (frame == 6) {
            boxes.list.resize(n - 7);  // fewer endpoints than the kept order holds
        }
        std::vector<std::pair<WorldObject*, WorldObject*>> report[2];
        auto fresh = std::make_unique<SweepBroadPhase>();
        for (int k = 0; k < 2; ++k) {
            SweepBroadPhase& phase = k == 0 ? *fresh : *kept;
            phase.collect(boxes.list);
            phase.reportPairs([&](WorldObject* a, WorldObject* b) { report[k].emplace_back(a, b); });
        }
        EXPECT_GT(report[0].size(), 0u);
        EXPECT_EQ(report[0], report[1]);
    }
}

/// Moving boxes with bodies at random poses, swept by the manager and compared with every
/// pair of boxes that overlap (strictly), over several frames of random motion.
TEST(PolyhedronCollisionManager, BroadPhasePairsMatchBruteForceOverlaps) {
    CollisionPools pools(16, 1024, 32, 1024, 16);
    scene::Scene s(pools);
    PolyhedronCollisionManager* manager = &s.physics->movingManager;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coord(-8.0f, 8.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const int n = 80;
    for (int i = 0; i < n; ++i) {
        s.addBox(VECTOR(coord(rng), coord(rng), coord(rng)));
    }
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        for (WorldObject* o : s.physics->objects) {
            TRANSFORM& t = o->body->newTransform;
            t.position += VECTOR(unit(rng), unit(rng), unit(rng));
            t.orientation = QUAT(unit(rng), unit(rng), unit(rng), 1.0f + unit(rng));
            float len = std::sqrt(lengthSq(t.orientation));
            t.orientation = QUAT(t.orientation.x / len, t.orientation.y / len, t.orientation.z / len,
                                 t.orientation.w / len);
        }
        manager->broadPhase(s.physics->objects);
        manager->prunePairs();

        PairSet found;
        for (CollisionPair* p = manager->pairs; p != nullptr; p = p->nextInManager) {
            EXPECT_TRUE(found.insert(ordered(p->objectA, p->objectB)).second);
            EXPECT_LT(p->objectA->id, p->objectB->id);
            EXPECT_NE(p->convexTester, nullptr);
        }
        PairSet truth;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                const WorldObject* a = s.physics->objects[i];
                const WorldObject* b = s.physics->objects[j];
                if (boxesOverlap(a->aabbMin, a->aabbMax, b->aabbMin, b->aabbMax)) {
                    truth.insert(ordered(a, b));
                }
            }
        }
        EXPECT_GT(truth.size(), 0u);
        EXPECT_EQ(found, truth);
        EXPECT_EQ(pools.convexTesters.inUse(), static_cast<int>(truth.size()));
    }
}

TEST(PolyhedronCollisionManager, ObjectsBeyondItsLimitAndEmptyShapesGetNoPair) {
    CollisionPools pools(16, 64, 32, 64, 16);
    auto manager = std::make_unique<PolyhedronCollisionManager>(pools, 4);
    scene::Scene s(pools);
    WorldObject& empty = s.addEmpty(VECTOR(0, 0, 0));
    for (int i = 0; i < 6; ++i) {
        s.addBox(VECTOR(0.1f * static_cast<float>(i), 0, 0));
    }
    manager->broadPhase(s.physics->objects);
    manager->prunePairs();
    std::set<const WorldObject*> seen;
    int pairs = 0;
    for (CollisionPair* p = manager->pairs; p != nullptr; p = p->nextInManager) {
        seen.insert(p->objectA);
        seen.insert(p->objectB);
        ++pairs;
    }
    EXPECT_EQ(pairs, 6);  // the first four boxes, pairwise
    EXPECT_EQ(seen.count(&empty), 0u);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_FALSE(empty.inPair);
}

}  // namespace

// Pairs are ordered by the objects' ids, not by where they sit in memory: the same
// crowd of boxes, stored front to back and back to front, reports the same pairs, each the same
// way round, in the same order.
TEST(SweepBroadPhase, ReportsByIdWhereverTheObjectsLie) {
    constexpr int n = 40;
    std::vector<std::vector<std::pair<int, int>>> reports;
    for (bool reversed : {false, true}) {
        Boxes boxes(n);
        // The i-th object of the list is the i-th allocated, or the (n-1-i)-th.
        std::vector<WorldObject*> list(n);
        for (int i = 0; i < n; ++i) {
            WorldObject* o = boxes.objects[reversed ? n - 1 - i : i].get();
            o->id = i;
            list[i] = o;
        }
        for (int i = 0; i < n; ++i) {
            // A row of boxes, each overlapping its next two.
            const float x = 0.7f * static_cast<float>(i);
            list[i]->aabbMin = VECTOR(x, 0, 0);
            list[i]->aabbMax = VECTOR(x + 1.5f, 1, 1);
        }
        SweepBroadPhase phase;
        phase.collect(list);
        std::vector<std::pair<int, int>> report;
        phase.reportPairs([&](WorldObject* a, WorldObject* b) { report.emplace_back(a->id, b->id); });
        reports.push_back(report);
    }
    EXPECT_EQ(reports[0].size(), 2u * n - 3u);
    EXPECT_EQ(reports[0], reports[1]);
    for (const auto& [first, second] : reports[0]) {
        EXPECT_LT(first, second);
    }
}
