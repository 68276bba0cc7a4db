// CaseLists: the groups of cases, each in its own file, that validationCases puts in the
// table's order.
#pragma once

#include <vector>

#include "ValidationCase.h"

/// Hits: a bounce and its coming to rest, head-on collisions, Newton's cradle.
void addCollisionCases(std::vector<ValidationCase>& cases);
/// Friction: slides on flat ground, a block on a ramp, bodies rolling down a slope.
void addFrictionCases(std::vector<ValidationCase>& cases);
/// Rest: a box and a tower of boxes standing still.
void addRestingCases(std::vector<ValidationCase>& cases);
