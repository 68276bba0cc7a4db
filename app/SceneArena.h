// SceneArena: fixed-capacity, contiguous storage for the objects and bodies a scene creates
// once and keeps for the whole run. Elements are built in place in creation order on storage
// aligned to a page, so element i always has the same address relative to a page boundary:
// the broad phase orders a pair by address and hashes pairs by the low bits of their
// addresses, and this keeps its results the same in every run of a scene, also when one
// process builds the scene twice. The memory is reserved, not touched, until an element is
// built in it.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

/// Alignment of the storage (bytes): a page.
inline constexpr size_t kSceneArenaAlignment = 4096;

template <typename T>
class SceneArena {
public:
    explicit SceneArena(int capacity)
        : capacity(capacity),
          storage(static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(capacity),
                                                 std::align_val_t(kSceneArenaAlignment)))) {}
    ~SceneArena() {
        while (count > 0) {
            storage[--count].~T();
        }
        ::operator delete(storage, std::align_val_t(kSceneArenaAlignment));
    }
    SceneArena(const SceneArena&) = delete;
    SceneArena& operator=(const SceneArena&) = delete;

    /// A new element built from args, or null when the arena is full.
    template <typename... Args>
    T* create(Args&&... args) {
        if (count >= capacity) {
            return nullptr;
        }
        T* element = new (storage + count) T(std::forward<Args>(args)...);
        ++count;
        return element;
    }
    int size() const { return count; }

private:
    int capacity;   // elements
    T* storage;     // capacity elements, the first `count` built
    int count = 0;  // elements built
};
