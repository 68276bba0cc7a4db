// The compiler's vector types, worked lane by lane: each lane's products, sums, quotients and
// comparisons are those of the scalar arithmetic, bit for bit (the build contracts no a * b + c),
// whatever instructions the target has. What they lack is one spelling of a lane shuffle for
// both compilers; it is here.
#pragma once

/// Four floats.
using Quad = float __attribute__((vector_size(16)));

// The shuffles are always inlined, so no vector crosses a call, and the warning about how calls
// would pass eight-float vectors without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vector_lanes {

/// Lanes I... of a then b (indices from 0 to twice the lane count less one); a comparison of two
/// V has the matching index vector's type.
template <int... I, typename V>
[[gnu::always_inline]] inline V shuffle(const V& a, const V& b) {
#if defined(__clang__)
    return __builtin_shufflevector(a, b, I...);
#else
    return __builtin_shuffle(a, b, decltype(a < b){I...});
#endif
}

/// Lanes I... of a.
template <int... I, typename V>
[[gnu::always_inline]] inline V shuffle(const V& a) {
    return shuffle<I...>(a, a);
}

}  // namespace vector_lanes

#pragma GCC diagnostic pop
