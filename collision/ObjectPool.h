// ObjectPool: a fixed array of elements built once, whose elements move between a free list
// and an in-use list. Taking or giving back an element relinks two doubly linked lists in
// constant time; nothing is allocated after construction.
//
// Every pooled type keeps two link members as its last two fields, `poolNext` and
// `poolPrev` (pointers to the same type). An element is always in exactly one of the two
// lists; the pool never reads any other field, and it neither constructs nor clears an
// element when it moves: the user re-initialises what it takes.
#pragma once

template <typename T>
class ObjectPool {
public:
    /// Allocates `capacity` default-constructed elements and links them into the free list
    /// in array order.
    explicit ObjectPool(int capacity) : capacity(capacity > 0 ? capacity : 0) {
        elements = new T[this->capacity];
        for (int i = 0; i < this->capacity; ++i) {
            elements[i].poolNext = i + 1 < this->capacity ? &elements[i + 1] : nullptr;
            elements[i].poolPrev = i > 0 ? &elements[i - 1] : nullptr;
        }
        freeHead = this->capacity > 0 ? &elements[0] : nullptr;
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    /// Destroys every element, those in use included.
    ~ObjectPool() { delete[] elements; }

    /// Moves the first free element to the front of the in-use list and returns it with the
    /// state its last user left in it. Null when the pool is exhausted: the caller then
    /// refuses whatever it wanted the element for.
    T* acquire() {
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
    /// First element of the free list; null when exhausted.
    T* firstFree() const { return freeHead; }
    int getCapacity() const { return capacity; }
    int inUse() const { return usedCount; }
    /// True when e is an element of this pool's array.
    bool owns(const T* e) const { return e >= elements && e < elements + capacity; }
    /// The element at array index i (0 <= i < capacity).
    T& at(int i) { return elements[i]; }

private:
    int capacity;              // number of elements, fixed at construction
    T* elements = nullptr;     // the array, allocated once
    T* freeHead = nullptr;     // first free element, null when exhausted
    T* usedHead = nullptr;     // first element in use, null when none
    int usedCount = 0;         // elements in the in-use list
};
