// Light: one fixed-function light source of the Renderer, placed by a TRANSFORM.
#pragma once

#include "core/Transform.h"

/// Light types: a point light sits at its position.
inline constexpr int kPointLight = 0;
/// A spot light sits at its position and points along its local +Z.
inline constexpr int kSpotLight = 1;
/// A directional light shines along its local +Z from infinitely far away.
inline constexpr int kDirectionalLight = 2;

struct Light {
    int type = kPointLight;            // kPointLight, kSpotLight or kDirectionalLight
    float ambient[4] = {0, 0, 0, 1};   // RGBA
    float diffuse[4] = {1, 1, 1, 1};   // RGBA
    float specular[4] = {0, 0, 0, 1};  // RGBA
    TRANSFORM transform;               // pose in the world
};
