#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "collision/CollisionPools.h"
#include "collision/ObjectPool.h"

namespace {

struct Item {
    int value = 0;
    Item* poolNext = nullptr;
    Item* poolPrev = nullptr;
};

/// Array indices of the in-use list, front first, checking the back links on the way.
std::vector<int> usedOrder(ObjectPool<Item>& pool) {
    std::vector<int> order;
    Item* prev = nullptr;
    for (Item* e = pool.firstInUse(); e != nullptr; e = e->poolNext) {
        EXPECT_EQ(e->poolPrev, prev);
        order.push_back(static_cast<int>(e - &pool.at(0)));
        prev = e;
    }
    return order;
}

TEST(ObjectPool, AcquireAndReleaseKeepBothListsInOrder) {
    // ops: a positive number n acquires n elements; -(i + 1) releases element i.
    struct Case {
        const char* name;
        std::vector<int> ops;
        std::vector<int> used;  // in-use list, front first
        int freeHead;           // array index at the free list's head, -1 when empty
    };
    const Case cases[] = {
        {"acquire takes the array in order, newest in front", {3}, {2, 1, 0}, 3},
        {"releasing the only element empties the in-use list", {1, -1}, {}, 0},
        {"releasing from the middle keeps the others' order", {4, -3}, {3, 1, 0}, 2},
        {"releasing the front keeps the others' order", {3, -3}, {1, 0}, 2},
        {"releasing the back keeps the others' order", {3, -1}, {2, 1}, 0},
        {"a released element is the next one taken", {3, -2, 1}, {1, 2, 0}, 3},
        {"acquiring all empties the free list", {4}, {3, 2, 1, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectPool<Item> pool(4);
        for (int op : c.ops) {
            if (op > 0) {
                for (int k = 0; k < op; ++k) {
                    ASSERT_NE(pool.acquire(), nullptr);
                }
            } else {
                pool.release(&pool.at(-op - 1));
            }
        }
        EXPECT_EQ(usedOrder(pool), c.used);
        EXPECT_EQ(pool.inUse(), static_cast<int>(c.used.size()));
        Item* head = pool.firstFree();
        EXPECT_EQ(head == nullptr ? -1 : static_cast<int>(head - &pool.at(0)), c.freeHead);
        if (head != nullptr) {
            EXPECT_EQ(head->poolPrev, nullptr);
        }
    }
}

TEST(ObjectPool, ExhaustedPoolRefusesAndRecoversAfterRelease) {
    ObjectPool<Item> pool(5);
    std::set<Item*> taken;
    for (int i = 0; i < 5; ++i) {
        Item* e = pool.acquire();
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(pool.owns(e));
        taken.insert(e);
    }
    EXPECT_EQ(taken.size(), 5u);  // every element exactly once
    EXPECT_EQ(pool.firstFree(), nullptr);
    EXPECT_EQ(pool.acquire(), nullptr);
    EXPECT_EQ(pool.inUse(), 5);

    Item* back = &pool.at(2);
    pool.release(back);
    EXPECT_EQ(pool.acquire(), back);
    EXPECT_EQ(pool.acquire(), nullptr);

    ObjectPool<Item> empty(0);
    EXPECT_EQ(empty.acquire(), nullptr);
}

TEST(ObjectPool, ReacquiredElementKeepsItsPreviousFields) {
    ObjectPool<Item> pool(3);
    Item* e = pool.acquire();
    e->value = 42;
    pool.acquire();
    pool.release(e);
    Item* again = pool.acquire();
    ASSERT_EQ(again, e);
    EXPECT_EQ(again->value, 42);
}

TEST(CollisionPools, DefaultCapacitiesAndSmallOnes) {
    CollisionPools pools;
    EXPECT_EQ(pools.contacts.getCapacity(), CollisionPools::kContactCapacity);
    EXPECT_EQ(pools.convexTesters.getCapacity(), CollisionPools::kConvexTesterCapacity);
    EXPECT_EQ(pools.frictions.getCapacity(), CollisionPools::kFrictionCapacity);
    EXPECT_EQ(pools.pairs.getCapacity(), CollisionPools::kPairCapacity);
    EXPECT_EQ(pools.staticTesters.getCapacity(), CollisionPools::kStaticTesterCapacity);
    EXPECT_EQ(CollisionPools::kFrictionCapacity, 2 * CollisionPools::kContactCapacity);

    CollisionPools small(1, 2, 3, 4, 5);
    EXPECT_EQ(small.contacts.getCapacity(), 1);
    EXPECT_EQ(small.staticTesters.getCapacity(), 5);
}

}  // namespace
