/*
 * Implements the 3x3 row-major matrix operations declared in the header: product, transpose,
 * inverse by cofactors, and the rotation matrix of a quaternion.
 */
#include "core/Matrix.h"

MATRIX product(const MATRIX& a, const MATRIX& b) {
    MATRIX r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Entry (i, j) is row i of a dotted with column j of b, summed in index order.
            r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
        }
    }
    return r;
}

MATRIX transpose(const MATRIX& a) {
    return MATRIX(a(0, 0), a(1, 0), a(2, 0), a(0, 1), a(1, 1), a(2, 1), a(0, 2), a(1, 2), a(2, 2));
}

MATRIX inverse(const MATRIX& a) {
    // c00, c01 and c02 are the first-row cofactors, reused both for the determinant and as the
    // first column of the adjugate.
    float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    float c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    float c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    float det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    // Adjugate = transposed cofactor matrix.
    MATRIX r(c00, a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2), a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1),  //
             c01, a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0), a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2),  //
             c02, a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1), a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0));
    // A zero determinant gives infinite or NaN entries here.
    for (float& v : r.m) {
        v /= det;
    }
    return r;
}

MATRIX rotationMatrix(const QUAT& q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // The 1 - 2(...) diagonal assumes |q| = 1; the identity quaternion (0, 0, 0, 1) yields the
    // identity matrix.
    return MATRIX(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),  //
                  2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),  //
                  2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y));
}
