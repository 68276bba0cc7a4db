// ObjectPool: up to a fixed capacity of elements, which move between a free list and an
// in-use list. Taking or giving back an element relinks two doubly linked lists in constant
// time. The elements are built in blocks as the pool is first asked for them, each block as
// large as all before it, so that a scene takes the memory it uses: a pool that once held n
// elements allocates no more until it holds more than it ever did, and never beyond its
// capacity. Elements are taken in the same order as from one array built at once: the ones
// given back last first, then those never used, in the order built.
//
// Every pooled type keeps two link members as its last two fields, `poolNext` and
// `poolPrev` (pointers to the same type). An element is always in exactly one of the two
// lists; the pool never reads any other field, and it neither constructs nor clears an
// element when it moves: the user re-initialises what it takes.
#pragma once

#include <algorithm>
#include <memory>

template <typename T>
class ObjectPool {
  public:
    /// A pool of at most `capacity` elements; none is built yet.
    explicit ObjectPool(int capacity) : capacity(capacity > 0 ? capacity : 0) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    /// Destroys every element, those in use included.
    ~ObjectPool() = default;

    /// Moves the first free element to the front of the in-use list and returns it with the
    /// state its last user left in it. Null when the pool is exhausted: the caller then
    /// refuses whatever it wanted the element for.
    T* acquire() {
        if (freeHead == nullptr) {
            grow();
        }
        T* e = freeHead;
        if (e == nullptr) {
            return nullptr;
        }
        freeHead = e->poolNext;
        if (freeHead != nullptr) {
            freeHead->poolPrev = nullptr;
        }
        e->poolNext = usedHead;
        e->poolPrev = nullptr;
        if (usedHead != nullptr) {
            usedHead->poolPrev = e;
        }
        usedHead = e;
        ++usedCount;
        return e;
    }

    /// Unlinks an element of the in-use list and puts it at the front of the free list.
    /// The other elements in use keep their order.
    void release(T* e) {
        if (usedHead == e) {
            usedHead = e->poolNext;
        }
        if (e->poolPrev != nullptr) {
            e->poolPrev->poolNext = e->poolNext;
        }
        if (e->poolNext != nullptr) {
            e->poolNext->poolPrev = e->poolPrev;
        }
        e->poolNext = freeHead;
        if (freeHead != nullptr) {
            freeHead->poolPrev = e;
        }
        e->poolPrev = nullptr;
        freeHead = e;
        --usedCount;
    }

    /// First element of the in-use list; follow `poolNext` for the others (read it before
    /// releasing the element).
    T* firstInUse() const { return usedHead; }
    /// First element of the free list; null when every element built is in use.
    T* firstFree() const { return freeHead; }
    int getCapacity() const { return capacity; }
    int inUse() const { return usedCount; }
    /// Elements built so far (at most the capacity).
    int built() const { return builtCount; }
    /// The place of e in the order the elements were built, or -1 when e is not this pool's.
    int indexOf(const T* e) const {
        int first = 0;
        for (int k = 0; k < blockCount; ++k) {
            if (e >= blocks[k].get() && e < blocks[k].get() + blockSize[k]) {
                return first + static_cast<int>(e - blocks[k].get());
            }
            first += blockSize[k];
        }
        return -1;
    }
    /// True when e is an element of this pool.
    bool owns(const T* e) const { return indexOf(e) >= 0; }
    /// The element built i-th (0 <= i < built()).
    T& at(int i) {
        int k = 0;
        for (; i >= blockSize[k]; ++k) {
            i -= blockSize[k];
        }
        return blocks[k][static_cast<size_t>(i)];
    }

  private:
    /// Elements of the first block; each later one is as large as all before it.
    static constexpr int kFirstBlock = 32;
    /// Blocks at most: doubling from kFirstBlock, more than any int capacity needs.
    static constexpr int kMaxBlocks = 32;

    /// Builds the next block, when the capacity allows, and makes it the free list in the
    /// order built.
    void grow() {
        const int size = std::min(std::max(kFirstBlock, builtCount), capacity - builtCount);
        if (size <= 0 || blockCount == kMaxBlocks) {
            return;
        }
        T* block = new T[static_cast<size_t>(size)];
        for (int i = 0; i < size; ++i) {
            block[i].poolNext = i + 1 < size ? &block[i + 1] : nullptr;
            block[i].poolPrev = i > 0 ? &block[i - 1] : nullptr;
        }
        blocks[blockCount].reset(block);
        blockSize[blockCount] = size;
        ++blockCount;
        builtCount += size;
        freeHead = block;
    }

    int capacity;                             // elements at most, fixed at construction
    std::unique_ptr<T[]> blocks[kMaxBlocks];  // the elements built, block by block
    int blockSize[kMaxBlocks] = {};           // elements of each block
    int blockCount = 0;                       // blocks built
    int builtCount = 0;                       // elements in them
    T* freeHead = nullptr;                    // first free element, null when none is built and free
    T* usedHead = nullptr;                    // first element in use, null when none
    int usedCount = 0;                        // elements in the in-use list
};
