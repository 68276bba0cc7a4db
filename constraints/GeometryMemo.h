// GeometryMemo: the last result of a pure function together with the inputs it was computed
// from, compared bit for bit. A joint's world geometry depends only on the two poses and the
// joint's own local vectors, none of which change between the solver's passes of one step,
// yet each pass asks for it twice per row (row and bias), each time turning eight vectors
// through quaternion rotations. Handing back the stored result for the same inputs gives
// exactly the values a new computation would.
#pragma once

#include <cstring>
#include <type_traits>

template <typename Key, typename Value>
class GeometryMemo {
    static_assert(std::is_trivially_copyable_v<Key>, "keys are compared byte for byte");

public:
    /// compute() when key differs in any bit from the last one, else the stored result.
    template <typename Compute>
    const Value& get(const Key& key, Compute compute) {
        if (!valid || std::memcmp(&key, &lastKey, sizeof(Key)) != 0) {
            lastKey = key;
            value = compute();
            valid = true;
        }
        return value;
    }

private:
    bool valid = false;  // value holds the result for lastKey
    Key lastKey{};       // inputs of the stored result
    Value value{};       // the stored result
};
