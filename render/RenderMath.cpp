/*
 * Builds column-major 4x4 matrices from poses and converts window-system values. The private
 * builders make identity, rotation, translation and scale matrices. modelViewMatrix chains them
 * with multiply, each new factor on the right, so the last factor acts first on a vertex. The
 * remaining functions turn shininess, wheel offsets, cursor positions and colour depths into the
 * values GL and the Renderer use.
 */
#include "render/RenderMath.h"

#include <climits>
#include <cmath>

#include "core/Matrix.h"

namespace {

Mat4 identity4() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

/// The row-major 3x3 rotation laid out column-major in a 4x4 matrix.
Mat4 rotation4(const QUAT& q) {
    MATRIX r = rotationMatrix(q);
    Mat4 m = identity4();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Element (row, col) goes to index 4 col + row, so the row-major 3x3 is transposed
            // into the column-major layout.
            m[4 * col + row] = r(row, col);
        }
    }
    return m;
}

Mat4 translation4(const VECTOR& p) {
    Mat4 m = identity4();
    // Indices 12 to 14 form the fourth column, which holds the translation.
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
    return m;
}

Mat4 scaling4(const VECTOR& s) {
    Mat4 m = identity4();
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
    return m;
}

}  // namespace

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 c{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Sums a(row, k) times b(k, col), reading both through the 4c + r layout.
                sum += a[4 * k + row] * b[4 * col + k];
            }
            c[4 * col + row] = sum;
        }
    }
    return c;
}

Mat4 modelViewMatrix(const TRANSFORM& view, const TRANSFORM& t, bool rightHanded) {
    // The flip is the leftmost factor. It acts last, after the object's scale, rotation and
    // position and the view's translation and rotation.
    Mat4 m = scaling4(VECTOR(rightHanded ? -1.0f : 1.0f, 1.0f, -1.0f));
    m = multiply(m, rotation4(view.orientation));
    m = multiply(m, translation4(view.position));
    m = multiply(m, translation4(t.position));
    m = multiply(m, rotation4(t.orientation));
    return multiply(m, scaling4(t.scale));
}

float shininessExponent(float shininess) {
    // The power is taken in double from the float product, then narrowed.
    double power = std::pow(2.0, static_cast<double>(10.0f * shininess));
    // Example: s = 0.5 gives 2^5 = 32, while s = 0.8 gives 2^8 = 256, which is clamped to 128.
    return std::fmin(kMaxShininessExponent, static_cast<float>(power));
}

int wheelDelta(double notches) {
    // Example: 1.5 notches gives 180 units, and 0.004 notches gives lround(0.48) = 0.
    return static_cast<int>(std::lround(notches * kWheelUnitsPerNotch));
}

int cursorCoordinate(double v) {
    // The negated test is also true for NaN, because every comparison with NaN is false.
    if (!(v >= static_cast<double>(INT_MIN))) {
        return INT_MIN;  // also a NaN
    }
    if (v >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    // Flooring maps -0.5 to -1, the pixel left of the window, where truncation would give 0.
    return static_cast<int>(std::floor(v));
}

ChannelBits channelBitsFor(int colorBits) {
    if (colorBits >= 24) {
        return {8, 8, 8};
    }
    if (colorBits == 16) {
        return {5, 6, 5};
    }
    // Depths other than 16 below 24 are split evenly: 15 bits gives 5 per channel, and 8 bits
    // gives 2.
    int each = colorBits / 3;
    return {each, each, each};
}
