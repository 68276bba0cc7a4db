// PileLayout: where everything of the pile scene stands, in one place for our pile application
// and for the peer engine's pile that the benchmarks run beside it, so that both run the same
// boxes on the same ground: N boxes of 2 x 2 x 2 m in towers of four on a flat 64 x 64 m
// ground of 2048 triangles, Z up.
#pragma once

#include <vector>

#include "core/Vector.h"

/// Gravity of the pile (m/s^2, along -z).
inline constexpr float kPileGravity = 20.0f;
/// Half the ground's side (m); the ground spans [-kPileGroundHalf, kPileGroundHalf] in x and y.
inline constexpr float kPileGroundHalf = 32.0f;
/// Ground grid cells per side (cells of 2 x 2 m, two triangles each).
inline constexpr int kPileGroundCells = 32;
/// Ground grid points per side.
inline constexpr int kPileGroundSide = kPileGroundCells + 1;
/// Mass of a box (kg); its inertia is mass x identity.
inline constexpr float kPileBoxMass = 1.0f;
/// Half size of a box's inner hull: the 1 m half size of the box model less the skin (m).
inline constexpr float kPileInnerHalfSize = 0.85f;
/// Boxes per tower; a pile's box count is a multiple of it.
inline constexpr int kPileTowerHeight = 4;
/// Towers per row.
inline constexpr int kPileTowersPerRow = 8;
/// Distance between tower centres along x and y (m).
inline constexpr float kPileTowerSpacing = 2.5f;
/// Height of the lowest box's centre (m).
inline constexpr float kPileFirstLevelZ = 1.1f;
/// Distance between the centres of stacked boxes (m).
inline constexpr float kPileLevelSpacing = 2.1f;

/// One ground triangle as indices of ground points.
struct PileTriangle {
    int a, b, c;
};

/// Ground point `index` (0 to kPileGroundSide^2 - 1): grid point (i, j) = (index %
/// kPileGroundSide, index / kPileGroundSide) at (-32 + 2i, -32 + 2j, 0).
VECTOR pileGroundPoint(int index);
/// The ground's triangles, cell by cell in rows of x: cell (i, j) splits into (v00, v10, v11)
/// and (v00, v11, v01), each given in the corner order that makes its normal point up.
std::vector<PileTriangle> pileGroundTriangles();
/// Centre of box i of a pile of count boxes: tower k = i / 4 at level i % 4, in column k % 8
/// and row k / 8, the rows centred on y = 0.
VECTOR pileBoxCentre(int i, int count);
