#include "app/PileLayout.h"

VECTOR pileGroundPoint(int index) {
    const int i = index % kPileGroundSide;
    const int j = index / kPileGroundSide;
    const float step = 2.0f * kPileGroundHalf / static_cast<float>(kPileGroundCells);
    return {-kPileGroundHalf + step * static_cast<float>(i), -kPileGroundHalf + step * static_cast<float>(j),
            0.0f};
}

std::vector<PileTriangle> pileGroundTriangles() {
    std::vector<PileTriangle> triangles;
    triangles.reserve(2 * kPileGroundCells * kPileGroundCells);
    // Faces take their normal as (B - C) x (A - C) of their corners A, B, C, so each triangle's
    // corners are given in the order that makes that normal +z: (v00, v11, v10) and
    // (v00, v01, v11).
    for (int j = 0; j < kPileGroundCells; ++j) {
        for (int i = 0; i < kPileGroundCells; ++i) {
            const int v00 = j * kPileGroundSide + i;
            const int v10 = v00 + 1;
            const int v01 = v00 + kPileGroundSide;
            const int v11 = v01 + 1;
            triangles.push_back({v00, v11, v10});
            triangles.push_back({v00, v01, v11});
        }
    }
    return triangles;
}

VECTOR pileBoxCentre(int i, int count) {
    const int k = i / kPileTowerHeight;
    const int l = i % kPileTowerHeight;
    const int c = k % kPileTowersPerRow;
    const int r = k / kPileTowersPerRow;
    const int boxesPerRow = kPileTowerHeight * kPileTowersPerRow;
    const int rows = (count + boxesPerRow - 1) / boxesPerRow;
    const float x = kPileTowerSpacing * (static_cast<float>(c) - 3.5f);
    const float y = kPileTowerSpacing * (static_cast<float>(r) - static_cast<float>(rows - 1) / 2.0f);
    const float z = kPileFirstLevelZ + kPileLevelSpacing * static_cast<float>(l);
    return {x, y, z};
}
