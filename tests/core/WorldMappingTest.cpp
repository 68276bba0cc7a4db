// The mapping of one pose for many vectors, worked on lanes, against the free functions: the
// same bits for every pose and vector, signed zeros included (a dropped or reordered term shows
// there first).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "core/Transform.h"

namespace {

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

::testing::AssertionResult sameBits(const VECTOR& a, const VECTOR& b) {
    if (bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

void expectSame(const TRANSFORM& t, const VECTOR& v) {
    const WorldMapping lanes(t);
    EXPECT_TRUE(sameBits(lanes.toWorldDirection(v), toWorldDirection(t, v)));
    EXPECT_TRUE(sameBits(lanes.toWorld(v), toWorld(t, v)));
}

TEST(WorldMapping, MatchesTheFreeFunctionsOnPosesWithZeros) {
    // Identity and axis turns leave exact zeros in the products, whose signs hang on the
    // zero terms and the order of the sums.
    const QUAT turns[] = {QUAT(), QUAT(0.0f, 0.0f, 0.0f, -1.0f), QUAT(1.0f, 0.0f, 0.0f, 0.0f),
                          QUAT(0.0f, -0.70710677f, 0.0f, 0.70710677f), QUAT(-0.0f, 0.0f, 0.5f, -0.0f)};
    const VECTOR vectors[] = {VECTOR(), VECTOR(-0.0f, -0.0f, -0.0f), VECTOR(1.0f, 0.0f, -0.0f),
                              VECTOR(-0.0f, 2.5f, 0.0f), VECTOR(0.25f, -0.5f, 0.75f)};
    const VECTOR positions[] = {VECTOR(), VECTOR(-0.0f, 0.0f, -0.0f), VECTOR(3.0f, -1.0f, 0.5f)};
    for (const QUAT& q : turns) {
        for (const VECTOR& p : positions) {
            for (const VECTOR& v : vectors) {
                TRANSFORM t;
                t.orientation = q;
                t.position = p;
                expectSame(t, v);
            }
        }
    }
}

TEST(WorldMapping, MatchesTheFreeFunctionsOnRandomPoses) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    std::uniform_real_distribution<float> s(0.25f, 3.0f);
    for (int n = 0; n < 2000; ++n) {
        TRANSFORM t;
        // Not normalised: the inverse's 1/|q|^2 must be carried the same way.
        t.orientation = QUAT(u(rng), u(rng), u(rng), u(rng));
        t.position = VECTOR(u(rng), u(rng), u(rng));
        if (n % 2 == 1) {
            t.scale = VECTOR(s(rng), s(rng), s(rng));
        }
        expectSame(t, VECTOR(u(rng), u(rng), u(rng)));
    }
}

}  // namespace
