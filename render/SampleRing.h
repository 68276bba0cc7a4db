// SampleRing: the last N values of a series, oldest first, in a fixed array: a push never
// allocates, and once the ring is full it overwrites the oldest value.
#pragma once

template <typename T, int N>
class SampleRing {
  public:
    static_assert(N > 0, "a ring holds at least one value");
    static constexpr int kCapacity = N;

    void push(const T& value) {
        values[(first + count) % N] = value;
        if (count < N) {
            ++count;
        } else {
            first = (first + 1) % N;
        }
    }
    void clear() {
        first = 0;
        count = 0;
    }
    int size() const { return count; }
    /// Value i of those held, 0 the oldest; i in [0, size()).
    const T& operator[](int i) const { return values[(first + i) % N]; }

  private:
    T values[N] = {};
    int first = 0;  // index of the oldest value
    int count = 0;  // values held, at most N
};
