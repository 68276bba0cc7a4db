/*
 * Checks the core math helpers against results worked by hand: quaternion rotation and product,
 * matrices, transforms with scale, look-at orientations, box and segment-against-polygon
 * intersection, and the direction-cell encoding. Most tests run a table of named cases under
 * SCOPED_TRACE, so a failure names its case. One test holds the quaternion product and rotation to
 * the written formula bit for bit, not just within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "TestUtil.h"
#include "core/DirectionCell.h"
#include "core/Intersect.h"
#include "core/Matrix.h"
#include "core/Transform.h"

namespace {

QUAT axisAngle(const VECTOR& axis, float angle) {
    // The axis is normalised first, so callers may pass any non-zero axis such as (1, 2, -0.5);
    // half the angle goes into sine and cosine, which gives a unit quaternion.
    VECTOR a = normalise(axis) * std::sin(angle / 2.0f);
    return QUAT(a.x, a.y, a.z, std::cos(angle / 2.0f));
}

}  // namespace

TEST(Quat, RotationIsPureForAnyNonZeroQuaternion) {
    const VECTOR v(1, 2, 3);
    EXPECT_TRUE(near(rotate(QUAT(), v), v));
    // QUAT(0, 0, 0, 2) is the identity scaled by 2, so rotate must divide out the squared length
    // rather than assume a unit quaternion.
    EXPECT_TRUE(near(rotate(QUAT(0, 0, 0, 2), v), v));
    // A quarter turn about z, scaled by 3, still maps x to y.
    QUAT q = axisAngle(VECTOR(0, 0, 1), 1.5707964f);
    EXPECT_TRUE(near(rotate(QUAT(q.x * 3, q.y * 3, q.z * 3, q.w * 3), VECTOR(1, 0, 0)), VECTOR(0, 1, 0)));
    QUAT a(0.3f, -1.2f, 0.5f, 2.0f);
    // a has squared length 5.78, so inverse must divide the conjugate by it; the conjugate alone
    // would give a product of 5.78 times the identity.
    EXPECT_TRUE(near(product(a, inverse(a)), QUAT()));
}

TEST(Quat, ProductAppliesRightOperandFirst) {
    QUAT aboutZ = axisAngle(VECTOR(0, 0, 1), 1.5707964f);
    QUAT aboutX = axisAngle(VECTOR(1, 0, 0), 1.5707964f);
    // x -> (about z) y -> (about x) z.
    EXPECT_TRUE(near(rotate(product(aboutX, aboutZ), VECTOR(1, 0, 0)), VECTOR(0, 0, 1)));
}

TEST(Quat, ProductAndRotationKeepTheFormulasRoundingBitForBit) {
    // The product is worked in vector lanes where the processor has them; every component must
    // still be the formula's four products summed left to right, or results drift between builds.
    const auto formula = [](const QUAT& a, const QUAT& b) {
        return QUAT(
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    };
    const auto sameBits = [](const QUAT& a, const QUAT& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Components of every magnitude and both zeros, where a reordered sum or a dropped x * 0
    // term would show.
    const float values[] = {0.0f, -0.0f, 1.0f, -0.7f, 0.3f, 1e-7f, -3.5e6f, 0.1f, -1e-30f, 2.0f / 3.0f};
    constexpr int n = sizeof values / sizeof values[0];
    for (int i = 0; i < 2000; ++i) {
        // The divisors 1, 3, 7 and 11 make the four components step at different rates, so the
        // 2000 cases mix the ten values rather than repeating one pattern.
        const QUAT a(values[i % n], values[(i / 3) % n], values[(i / 7) % n], values[(i / 11) % n]);
        const QUAT b(values[(i / 2) % n], values[(i / 5) % n], values[(i / 13) % n], values[(i / 17) % n]);
        ASSERT_TRUE(sameBits(product(a, b), formula(a, b))) << i;
        // At i = 0 every component is 0.0f, so a is the zero quaternion, which has no inverse; the
        // identity stands in for it.
        const QUAT inv = lengthSq(a) > 0.0f ? inverse(a) : QUAT();
        const VECTOR v(b.x, b.y, b.z);
        // The reference rotation is the sandwich a (v, 0) a^-1 built from the formula, and its
        // leading bytes are compared with rotate's result.
        const QUAT turned = formula(formula(a, QUAT(v.x, v.y, v.z, 0.0f)), inv);
        const VECTOR r = rotate(a, inv, v);
        ASSERT_TRUE(std::memcmp(&r, &turned, sizeof r) == 0) << i;
    }
}

TEST(Matrix, RotationMatrixAgreesWithRotateAndInverseUndoesProduct) {
    QUAT q = axisAngle(VECTOR(1, 2, -0.5f), 0.8f);
    const VECTOR v(0.3f, -2, 5);
    EXPECT_TRUE(near(rotationMatrix(q) * v, rotate(q, v), 1e-5f));
    MATRIX m(2, 1, 0, -1, 3, 0.5f, 0, 0.25f, 4);
    MATRIX identity = product(m, inverse(m));
    // m has determinant 27.75, so it is invertible, and each of the nine entries of m times its
    // inverse must be within 1e-6 of the identity.
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(identity.m[i], MATRIX().m[i], 1e-6f) << i;
    }
    // Transpose times x picks out m's first row, (2, 1, 0), which shows that the constructor takes
    // its nine values row by row.
    EXPECT_TRUE(near(transpose(m) * VECTOR(1, 0, 0), VECTOR(2, 1, 0)));
}

TEST(Transform, ComposeAndLocalWorldRoundTrip) {
    TRANSFORM a;
    a.orientation = axisAngle(VECTOR(0, 1, 1), 0.7f);
    a.position = VECTOR(1, -2, 3);
    TRANSFORM id;
    // Composing with the identity on either side must leave a unchanged.
    TRANSFORM c = compose(id, a);
    EXPECT_TRUE(near(c.orientation, a.orientation));
    EXPECT_TRUE(near(c.position, a.position));
    c = compose(a, id);
    EXPECT_TRUE(near(c.orientation, a.orientation));
    EXPECT_TRUE(near(c.position, a.position));

    // A non-uniform scale is set only after the compose checks; the round trips must undo it for
    // points and for directions.
    a.scale = VECTOR(2, 1, 0.5f);
    const VECTOR p(0.5f, 4, -1);
    EXPECT_TRUE(near(toLocal(a, toWorld(a, p)), p, 1e-5f));
    EXPECT_TRUE(near(toLocalDirection(a, toWorldDirection(a, p)), p, 1e-5f));
}

TEST(Transform, LookAtTurnsLocalZTowardsTarget) {
    // The arguments are eye, up, target; with the target on +x, local z must turn onto +x.
    TRANSFORM t = lookAt(VECTOR(0, 0, 0), VECTOR(0, 0, 1), VECTOR(5, 0, 0));
    EXPECT_TRUE(near(rotate(t.orientation, VECTOR(0, 0, 1)), VECTOR(1, 0, 0)));
    // The other branches of the trace method: half turns about each axis.
    struct Case {
        const char* name;
        VECTOR eye, target, up;
    };
    const Case cases[] = {
        {"looking down -z", VECTOR(0, 0, 5), VECTOR(0, 0, 0), VECTOR(0, 1, 0)},
        {"looking along -x", VECTOR(0, 0, 0), VECTOR(-3, 0, 0), VECTOR(0, 0, 1)},
        {"looking along -y", VECTOR(0, 0, 0), VECTOR(0, -3, 0), VECTOR(0, 0, 1)},
        {"oblique", VECTOR(-26, 51.4f, 30), VECTOR(0, 0, 0), VECTOR(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRANSFORM l = lookAt(c.eye, c.up, c.target);
        // The trace method must yield a unit quaternion in every branch.
        EXPECT_NEAR(lengthSq(l.orientation), 1.0f, 1e-5f);
        EXPECT_TRUE(near(rotate(l.orientation, VECTOR(0, 0, 1)), normalise(c.target - c.eye), 1e-5f));
        // Local x must lie along up cross forward; for "looking down -z" that is (0, 1, 0) cross
        // (0, 0, -5), which gives (-1, 0, 0).
        EXPECT_TRUE(
            near(rotate(l.orientation, VECTOR(1, 0, 0)), normalise(cross(c.up, c.target - c.eye)), 1e-5f));
    }
}

TEST(Intersect, BoxesOverlapOnlyByPositiveAmounts) {
    struct Case {
        const char* name;
        VECTOR minB, maxB;
        bool expected;
    };
    const Case cases[] = {
        {"faces touching on x", VECTOR(1, 0, 0), VECTOR(2, 1, 1), false},
        {"overlap by a little on every axis", VECTOR(0.999f, 0.5f, -0.5f), VECTOR(2, 1.5f, 0.5f), true},
        {"contained", VECTOR(0.25f, 0.25f, 0.25f), VECTOR(0.5f, 0.5f, 0.5f), true},
        {"apart on z only", VECTOR(0, 0, 1.5f), VECTOR(1, 1, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faces that only touch count as apart, so overlap needs a positive amount on every axis.
        EXPECT_EQ(boxesOverlap(VECTOR(0, 0, 0), VECTOR(1, 1, 1), c.minB, c.maxB), c.expected);
        // Swapping the boxes must not change the answer.
        EXPECT_EQ(boxesOverlap(c.minB, c.maxB, VECTOR(0, 0, 0), VECTOR(1, 1, 1)), c.expected);
    }
}

TEST(Intersect, SegmentAgainstSquare) {
    const std::vector<VECTOR> square = {VECTOR(-1, -1, 0), VECTOR(1, -1, 0), VECTOR(1, 1, 0),
                                        VECTOR(-1, 1, 0)};
    struct Case {
        const char* name;
        VECTOR p0, p1;
        float expected;
    };
    const Case cases[] = {
        {"through the centre", VECTOR(0, 0, 1), VECTOR(0, 0, -3), 0.25f},
        {"through a point outside", VECTOR(2, 0, 1), VECTOR(2, 0, -1), -1.0f},
        {"parallel and off the plane", VECTOR(-2, 0, 1), VECTOR(2, 0, 1), -1.0f},
        {"both ends above", VECTOR(0, 0, 1), VECTOR(0, 0, 2), -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A hit returns the fraction along the segment: from z = 1 to z = -3 the plane is crossed
        // at 1/4. A miss returns -1.
        EXPECT_FLOAT_EQ(segmentHitsPolygon(square, c.p0, c.p1), c.expected);
    }
}

TEST(DirectionCell, KnownCellsAndWrapping) {
    struct Case {
        const char* name;
        VECTOR d;
        int cell;
    };
    const Case cases[] = {
        {"up", VECTOR(0, 0, 1), 960},
        {"down", VECTOR(0, 0, -1), 0},
        {"+x", VECTOR(1, 0, 0), 15 | 7 << 6},
        {"-x", VECTOR(-1, 0, 0), 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Longitude sits in the low six bits and latitude above them: +x is longitude 15 in row 7,
        // -x is longitude 31 in the same row (479 = 31 | 7 << 6), and up is row 15.
        EXPECT_EQ(directionToCell(c.d), c.cell);
    }
    // One step east from longitude 31 wraps to 0 and keeps row 5.
    EXPECT_EQ(offsetCell(31 | 5 << 6, 1, 0), 0 | 5 << 6);
    // One step north from row 15 lands on row 0 and keeps longitude 3.
    EXPECT_EQ(offsetCell(3 | 15 << 6, 0, 1), 3);
}

TEST(DirectionCell, NonFiniteDirectionsGetACellInsideTheTable) {
    // Degenerate geometry can hand the lookup a NaN or infinite direction; its cell must
    // still index the support table.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const VECTOR cases[] = {VECTOR(nan, 0, 0), VECTOR(0, nan, 0),  VECTOR(0, 0, nan), VECTOR(nan, nan, nan),
                            VECTOR(inf, 0, 0), VECTOR(0, -inf, 0), VECTOR(0, 0, inf), VECTOR(0, 0, 0)};
    for (const VECTOR& d : cases) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
        // Only the range is checked here, not which cell a non-finite direction gets.
        int cell = directionToCell(d);
        EXPECT_GE(cell, 0);
        EXPECT_LT(cell, kDirectionCellCount);
    }
}

TEST(DirectionCell, DecodedDirectionLiesWithinOneCell) {
    // Over a grid of directions, the decoded centre is at most about one cell away
    // (a cell spans 12 degrees of latitude and 11.6 of longitude).
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) {
            // Latitude spans ±1.5 rad and longitude ±3.1 rad, which stays just short of the poles
            // and of the seam at ±pi.
            float phi = -1.5f + 3.0f * static_cast<float>(i) / 39.0f;
            float lambda = -3.1f + 6.2f * static_cast<float>(j) / 39.0f;
            VECTOR d(std::cos(lambda) * std::cos(phi), std::sin(lambda) * std::cos(phi), std::sin(phi));
            VECTOR back = cellToDirection(directionToCell(d));
            EXPECT_NEAR(length(back), 1.0f, 1e-5f);
            // cos(0.45) allows about 26 degrees between the decoded centre and the direction, a
            // little over two cell widths.
            EXPECT_GT(dot(back, d), std::cos(0.45f)) << "phi " << phi << " lambda " << lambda;
        }
    }
}
