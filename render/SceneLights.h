// The lights of every scene: a key light from above at one side, and a fill light that keeps
// the faces the key light leaves in the dark readable.
//
// A uniform ambient term would lift every face, the lit ones too, and give all faces turned
// away from the key light the same flat shade. The fill light instead shines from the side
// opposite the key light and a little from below: it shades the faces turned away by their
// angle and reaches the slopes that the key light only grazes, while the faces that look up or
// towards the key light (n . f <= 0 for the direction f towards the fill) get nothing from it
// and look as they did. Shining level it would light many gently sloping lit faces too; shining
// exactly against the key light it would leave the grazed slopes as black as before.
#pragma once

#include <vector>

#include "core/Transform.h"
#include "render/Light.h"

/// The key light: directional, shining from (10, 10, 10) towards the origin.
inline Light sceneKeyLight() {
    Light light;
    light.type = kDirectionalLight;
    const float ambient[4] = {0.1f, 0.1f, 0.3f, 1.0f};
    const float diffuse[4] = {1.0f, 1.0f, 0.5f, 1.0f};
    const float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        light.ambient[i] = ambient[i];
        light.diffuse[i] = diffuse[i];
        light.specular[i] = specular[i];
    }
    light.transform = lookAt(VECTOR(10, 10, 10), VECTOR(1, 0, 0), VECTOR(0, 0, 0));
    return light;
}

/// Diffuse colour of the fill light: a cool grey at about half the key light's strength.
inline constexpr float kFillDiffuse[4] = {0.55f, 0.55f, 0.6f, 1.0f};

/// The fill light: directional, shining from (-10, -10, -5) towards the origin, diffuse only.
inline Light sceneFillLight() {
    Light light;
    light.type = kDirectionalLight;
    for (int i = 0; i < 4; ++i) {
        light.ambient[i] = i == 3 ? 1.0f : 0.0f;
        light.diffuse[i] = kFillDiffuse[i];
        light.specular[i] = i == 3 ? 1.0f : 0.0f;
    }
    light.transform = lookAt(VECTOR(-10, -10, -5), VECTOR(0, 0, 1), VECTOR(0, 0, 0));
    return light;
}

/// The key light first, then its fill.
inline std::vector<Light> sceneLights() {
    return {sceneKeyLight(), sceneFillLight()};
}
