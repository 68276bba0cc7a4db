// SceneArena: fixed-capacity, contiguous storage for the objects and bodies a scene creates
// once and keeps for the whole run. Elements are built in place in creation order and never
// move, so the pointers the world keeps stay valid. The memory is reserved, not touched, until
// an element is built in it.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

template <typename T>
class SceneArena {
  public:
    explicit SceneArena(int capacity)
        : capacity(capacity),
          storage(static_cast<T*>(
              ::operator new(sizeof(T) * static_cast<size_t>(capacity), std::align_val_t(alignof(T))))) {}
    ~SceneArena() {
        while (count > 0) {
            storage[--count].~T();
        }
        ::operator delete(storage, std::align_val_t(alignof(T)));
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
