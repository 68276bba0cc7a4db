// The mark of the selected object: the edges of its model's box, widened a little and turned
// with the object, drawn in a colour that nothing else on screen uses. It is drawn after the
// scene without a depth test, so it shows in the solid, wire and exploded views alike and
// stays visible when something stands in front of the object.
#pragma once

#include <array>

#include "core/Transform.h"
#include "core/Vector.h"

/// Colour of the mark: magenta, which neither the scene nor any debug drawing uses.
inline constexpr float kSelectionColor[3] = {1.0f, 0.0f, 1.0f};
/// Gap between the model's box and the mark, in the model's own units.
inline constexpr float kSelectionMargin = 0.1f;
/// Width of the mark's lines (px).
inline constexpr float kSelectionLineWidth = 3.0f;

/// The corners of the mark in the world; corner i lies on the box's max side in x when bit 0 of
/// i is set, in y when bit 1 is set and in z when bit 2 is set.
using SelectionBox = std::array<VECTOR, 8>;

/// Corner pairs of the box's twelve edges (corners that differ in one bit).
inline constexpr int kSelectionEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                               {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

/// The model box [boxMin, boxMax] widened by kSelectionMargin on every side and placed at pose.
/// False, with box untouched, when the model box is empty (min above max on an axis, as for a
/// model that could not be read).
bool selectionBox(const VECTOR& boxMin, const VECTOR& boxMax, const TRANSFORM& pose, SelectionBox& box);
