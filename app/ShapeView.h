// How the viewer and the stress test put their shapes in view: a camera that frames them
// from a given side and a fill light from that side, so that the faces turned to the eye
// are lit (the scene's one light shines from the far side of a camera south of the origin).
#pragma once

#include "core/Transform.h"
#include "render/Light.h"

class WorldObject;

/// Distance of the farthest corner of the object's model box from the model's origin (m):
/// the radius of the sphere the model sweeps when it turns about its origin; 0 without points.
float modelRadius(const WorldObject& object);

/// A camera looking at centre from the side of fromDirection, far enough that spheres of
/// radius halfHeight about centre and about the points halfWidth - halfHeight to its left and
/// right (seen from the eye) fit into a view of fovDegrees vertically at the given aspect.
/// With halfWidth = halfHeight = r it frames one sphere of radius r.
TRANSFORM framingCamera(const VECTOR& centre, float halfWidth, float halfHeight, const VECTOR& fromDirection,
                        float fovDegrees, float aspect);

/// Near and far clipping distances (m).
struct ClipPlanes {
    float nearPlane;
    float farPlane;
};
/// The clipping planes for an eye at eyeDistance from the centre of a sphere of the given radius:
/// the far plane beyond the whole sphere (never nearer than defaults.farPlane), the near one a
/// fixed share of it (never nearer than defaults.nearPlane), so that a model of any size stays
/// whole at any zoom and the depth buffer keeps its precision.
ClipPlanes clipPlanesFor(float eyeDistance, float radius, ClipPlanes defaults);

/// A directional light shining from the side of fromDirection towards the origin.
Light fillLight(const VECTOR& fromDirection);
