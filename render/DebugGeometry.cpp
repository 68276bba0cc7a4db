/*
 * Computes the end points of arrows, box edges and plane squares as plain values for Renderer to
 * draw.
 */
#include "render/DebugGeometry.h"

#include <cmath>

ArrowStrokes arrowStrokes(const VECTOR& p, const VECTOR& v, float headSize) {
    VECTOR tip = p + v;
    // n points back along the shaft; a zero arrow keeps n and s zero, so every stroke
    // collapses onto the point.
    VECTOR n = normalise(p - tip);
    VECTOR s = sideVector(n);
    // back lies headSize behind the tip on the shaft, and each head stroke ends headSize to one
    // side of it.
    VECTOR back = tip + n * headSize;
    ArrowStrokes a;
    a.shaft[0] = p;
    a.shaft[1] = tip;
    a.head1[0] = tip;
    a.head1[1] = back + s * headSize;
    a.head2[0] = tip;
    a.head2[1] = back - s * headSize;
    return a;
}

BoxEdges boxEdges(const VECTOR& min, const VECTOR& max) {
    const float xs[4] = {min.x, max.x, max.x, min.x};
    const float ys[4] = {min.y, min.y, max.y, max.y};
    BoxEdges e;
    // Corners run round the rectangle, so bottom and top close as loops and vertical edge i joins
    // corner i of both.
    for (int i = 0; i < 4; ++i) {
        e.bottom[i] = VECTOR(xs[i], ys[i], min.z);
        e.top[i] = VECTOR(xs[i], ys[i], max.z);
        e.verticalFrom[i] = e.bottom[i];
        e.verticalTo[i] = e.top[i];
    }
    return e;
}

std::array<VECTOR, 4> planeCorners(const VECTOR& p, const VECTOR& n) {
    VECTOR u = normalise(sideVector(n));
    VECTOR w = normalise(cross(n, u));
    VECTOR U = u * kPlaneHalfSize;
    VECTOR W = w * kPlaneHalfSize;
    // Signs alternate round the square so that its edges do not cross.
    return {p + U + W, p + U - W, p - U - W, p - U + W};
}
