// The pile scene's layout, shared by our engine's and the peer engine's versions so that
// both run the same boxes on the same ground: N boxes in towers of four on a flat
// 64 x 64 ground of 2048 triangles, Z up.
#pragma once

#include <vector>

struct PileVec {
    float x, y, z;
};

struct PileTriangle {
    PileVec a, b, c;
};

/// Gravity along z (m/s^2).
inline constexpr float kPileGravityZ = -20.0f;
/// Step of every pile run (s).
inline constexpr float kPileDt = 1.0f / 60.0f;

/// 33 x 33 vertices at (-32 + 2i, -32 + 2j, 0); each cell split into (v00, v10, v11) and
/// (v00, v11, v01), wound so that the normals point up.
std::vector<PileTriangle> pileGroundTriangles();
/// Centre of box i of n: tower k = i / 4, level l = i % 4, column k % 8, row k / 8.
PileVec pileBoxCentre(int i, int n);
