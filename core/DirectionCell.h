// A coarse quantisation of unit directions into 10-bit cells: bits 6..9 hold a latitude
// band (0..15), bits 0..5 a longitude sector (0..31). The poles (bands 0 and 15) have sector 0.
#pragma once

#include "core/Vector.h"

/// Number of cell indices (only sectors 0..31 of each band are used).
inline constexpr int kDirectionCellCount = 1024;

/// The cell of direction d (of any length); a d with a NaN or infinite component gets cell 0.
int directionToCell(const VECTOR& d);
VECTOR cellToDirection(int cell);
/// The neighbouring cell dSector sectors on (mod 32) and dBand bands up (mod 16).
inline int offsetCell(int cell, int dSector, int dBand) {
    return ((cell + dSector) & 31) | ((cell + (dBand & 255) * 64) & 0x3C0);
}
