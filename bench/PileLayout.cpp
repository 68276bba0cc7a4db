#include "bench/PileLayout.h"

#include <cmath>

namespace {

/// Vertices per side of the ground grid.
constexpr int kGridVertices = 33;
/// Distance between grid vertices (m).
constexpr float kGridStep = 2.0f;
constexpr float kGridOrigin = -32.0f;
constexpr int kBoxesPerTower = 4;
constexpr int kTowersPerRow = 8;
/// Spacing of the towers (m).
constexpr float kTowerSpacing = 2.5f;
/// Height of the lowest box centre and spacing of the levels (m).
constexpr float kFirstLevel = 1.1f;
constexpr float kLevelSpacing = 2.1f;

}  // namespace

std::vector<PileTriangle> pileGroundTriangles() {
    std::vector<PileTriangle> triangles;
    triangles.reserve(2 * (kGridVertices - 1) * (kGridVertices - 1));
    auto vertex = [](int i, int j) {
        return PileVec{kGridOrigin + kGridStep * static_cast<float>(i), kGridOrigin + kGridStep * static_cast<float>(j),
                       0.0f};
    };
    for (int j = 0; j + 1 < kGridVertices; ++j) {
        for (int i = 0; i + 1 < kGridVertices; ++i) {
            PileVec v00 = vertex(i, j), v10 = vertex(i + 1, j), v11 = vertex(i + 1, j + 1), v01 = vertex(i, j + 1);
            // Clockwise seen from above: with the face-normal rule (B - C) x (A - C) the normals point up.
            triangles.push_back({v00, v11, v10});
            triangles.push_back({v00, v01, v11});
        }
    }
    return triangles;
}

PileVec pileBoxCentre(int i, int n) {
    int tower = i / kBoxesPerTower;
    int level = i % kBoxesPerTower;
    int column = tower % kTowersPerRow;
    int row = tower / kTowersPerRow;
    int rows = (n + kTowersPerRow * kBoxesPerTower - 1) / (kTowersPerRow * kBoxesPerTower);
    return {kTowerSpacing * (static_cast<float>(column) - 3.5f),
            kTowerSpacing * (static_cast<float>(row) - static_cast<float>(rows - 1) / 2.0f),
            kFirstLevel + kLevelSpacing * static_cast<float>(level)};
}
