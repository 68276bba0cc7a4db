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
        order.push_back(pool.indexOf(e));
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
        EXPECT_EQ(head == nullptr ? -1 : pool.indexOf(head), c.freeHead);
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

// Elements are built in blocks as they are first asked for, up to the capacity: a pool that
// held n elements builds no more until it holds more than n, and the elements come in the
// order one array would give them.
TEST(ObjectPool, BuildsElementsAsFirstAskedForUpToItsCapacity) {
    ObjectPool<Item> pool(100);
    EXPECT_EQ(pool.built(), 0);
    EXPECT_EQ(pool.firstFree(), nullptr);
    std::vector<Item*> taken;
    for (int i = 0; i < 100; ++i) {
        Item* e = pool.acquire();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(pool.indexOf(e), i);
        EXPECT_TRUE(pool.owns(e));
        EXPECT_EQ(&pool.at(i), e);
        EXPECT_GE(pool.built(), i + 1);
        taken.push_back(e);
    }
    EXPECT_EQ(pool.built(), 100);
    EXPECT_EQ(pool.acquire(), nullptr);  // the capacity
    for (Item* e : taken) {
        pool.release(e);
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(pool.acquire(), taken[static_cast<size_t>(99 - i)]);  // the last given back first
    }
    EXPECT_EQ(pool.built(), 100);
    Item stranger;
    EXPECT_FALSE(pool.owns(&stranger));

    ObjectPool<Item> small(100);
    for (int i = 0; i < 5; ++i) {
        small.release(small.acquire());
    }
    EXPECT_LT(small.built(), 100);  // one element in use at a time builds one block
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
