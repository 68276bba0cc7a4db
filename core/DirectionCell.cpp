#include "core/DirectionCell.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
/// The float nearest to 1/0.99: stretches angles so that the border cells are not empty.
constexpr float kStretch = 1.0101010f;
/// Offset that keeps angles off the cell borders (rad).
constexpr float kBorderOffset = 0.01f;
/// Shrink of decoded angles towards the cell centres.
constexpr float kDecodeShrink = 0.99f;
/// Cell of a direction with a NaN or infinite component: the south pole.
constexpr int kNonFiniteCell = 0;

float asinD(float v) {
    return static_cast<float>(std::asin(static_cast<double>(std::clamp(v, -1.0f, 1.0f))));
}

}  // namespace

int directionToCell(const VECTOR& d) {
    // A NaN or infinite component (a direction computed from degenerate geometry) points
    // nowhere: converting its angles to an int would be undefined and could give a negative
    // index into a table of kDirectionCellCount cells, so it gets the fixed cell 0.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) {
        return kNonFiniteCell;
    }
    const float pi = static_cast<float>(kPi);
    float phi = asinD(d.z);
    float cosPhi = static_cast<float>(std::cos(static_cast<double>(phi)));
    float lambda = asinD(d.y / cosPhi);
    // 0 / 0 when a direction of length 0 lies on the axis: any longitude will do.
    if (std::isnan(lambda)) {
        lambda = 0.0f;
    }
    if (d.x <= 0.0f) {
        lambda = d.y >= 0.0f ? pi - lambda : -pi - lambda;
    }
    int band = static_cast<int>(((phi * kStretch - kBorderOffset) + pi / 2.0f) / pi * 15.0f);
    int sector = static_cast<int>(((lambda * kStretch - kBorderOffset) + pi) / (2.0f * pi) * 31.0f);
    if (band == 0 || band == 15) {
        sector = 0;
    }
    return sector | band << 6;
}

VECTOR cellToDirection(int cell) {
    const float pi = static_cast<float>(kPi);
    int band = cell >> 6;
    int sector = (band == 0 || band == 15) ? 0 : (cell & 63);
    float phi =
        ((static_cast<float>(band) / 15.0f) * 2.0f * (pi / 2.0f) - pi / 2.0f) * kDecodeShrink + kBorderOffset;
    float lambda = ((static_cast<float>(sector) / 31.0f) * 2.0f * pi - pi) * kDecodeShrink + kBorderOffset;
    float cosPhi = static_cast<float>(std::cos(static_cast<double>(phi)));
    float cosLambda = static_cast<float>(std::cos(static_cast<double>(lambda)));
    float sinLambda = static_cast<float>(std::sin(static_cast<double>(lambda)));
    return {cosLambda * cosPhi, sinLambda * cosPhi, static_cast<float>(std::sin(static_cast<double>(phi)))};
}
