#include "app/ShapeView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/WorldObject.h"
#include "render/CameraControl.h"

namespace {

/// Room around a framed sphere: the distance over the one at which the sphere just fits.
constexpr float kFramingMargin = 1.15f;
/// Distance of the fill light's placement from the origin (m); only its direction matters.
constexpr float kFillLightDistance = 10.0f;
/// Diffuse intensity of the fill light (the scene light's is 1).
constexpr float kFillDiffuse = 0.55f;

}  // namespace

float modelRadius(const WorldObject& object) {
    const Model& m = object.model;
    if (m.boxMin.x > m.boxMax.x) {
        return 0.0f;
    }
    VECTOR corner(std::max(std::fabs(m.boxMin.x), std::fabs(m.boxMax.x)),
                  std::max(std::fabs(m.boxMin.y), std::fabs(m.boxMax.y)),
                  std::max(std::fabs(m.boxMin.z), std::fabs(m.boxMax.z)));
    return length(corner);
}

ClipPlanes clipPlanesFor(float eyeDistance, float radius, ClipPlanes defaults) {
    // A far plane this many times the near one keeps the depth buffer's 24 bits fine enough
    // for faces a fraction of a percent of the distance apart.
    constexpr float kFarPerNear = 2000.0f;
    const float farPlane = std::max(defaults.farPlane, eyeDistance + 2.0f * radius);
    return {std::max(defaults.nearPlane, farPlane / kFarPerNear), farPlane};
}

TRANSFORM framingCamera(const VECTOR& centre, float halfWidth, float halfHeight, const VECTOR& fromDirection,
                        float fovDegrees, float aspect) {
    // Each half field of view, seen from the eye, must cover its extent as it covers a
    // sphere of that radius: sin(half angle) = extent / distance.
    const float halfVertical = fovDegrees * static_cast<float>(std::numbers::pi) / 360.0f;
    const float halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
    const float fit = std::max(halfWidth / std::sin(halfHorizontal), halfHeight / std::sin(halfVertical));
    // No closer than the zoom lets the eye come to the origin, where the shapes sit.
    const float distance = std::max(kMinEyeDistance, kFramingMargin * fit);
    return lookAt(centre + normalise(fromDirection) * distance, VECTOR(0, 0, 1), centre);
}

Light fillLight(const VECTOR& fromDirection) {
    Light light;
    light.type = kDirectionalLight;
    for (int i = 0; i < 3; ++i) {
        light.ambient[i] = 0.0f;
        light.diffuse[i] = kFillDiffuse;
        light.specular[i] = 0.0f;
    }
    light.transform = lookAt(normalise(fromDirection) * kFillLightDistance, VECTOR(0, 0, 1), VECTOR());
    return light;
}
