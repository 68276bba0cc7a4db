// Settings: the engine's tuning and sentinels that more than one file relies on. A value that
// only one file uses stays in that file, next to the code it governs.
#pragma once

/// Skin of every moving body's collision shape (m): models are shrunk inwards by it, contact
/// points sit this far out from the inner shapes, and world boxes are widened by it.
inline constexpr float kCollisionSkin = 0.15f;
/// Inner shapes closer than this touch, because their two skins meet (m).
inline constexpr float kContactDistance = 2.0f * kCollisionSkin;

/// Largest number of passes of the sequential-impulse solver over the constraints in one step
/// started from zero impulses.
inline constexpr int kMaxSolverPasses = 10;
/// Largest number of passes of a warm-started step: its rows start near their answer.
inline constexpr int kWarmSolverPasses = 4;
/// A solver pass in which no row's impulse change exceeds this ends the iteration (N s).
inline constexpr float kSolverTolerance = 0.001f;

/// A coordinate, height or ray parameter beyond any scene (m): the start of a bounding box that
/// its first point replaces, or of a search for a smallest value.
inline constexpr float kFarAway = 999999.0f;
/// Magnitude of the corners of a model's box before any mesh widens it (m): beyond any scene
/// coordinate, so the first point sets both corners, and kept as the mark of a model that
/// could not be read.
inline constexpr float kEmptyBoxCorner = 999999.9f;
