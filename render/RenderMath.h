// Matrix and input arithmetic of the Renderer, computed without GL: the model-view matrix
// that applyTransform loads, the material shininess exponent, and the conversion of the
// window system's pointer and wheel values into the Renderer's input fields.
#pragma once

#include <array>

#include "core/Transform.h"

/// A 4x4 matrix in the column-major order that OpenGL loads (element (r, c) at 4c + r).
using Mat4 = std::array<float, 16>;

/// Mat4 product a * b.
Mat4 multiply(const Mat4& a, const Mat4& b);

/// The model-view matrix for drawing in the frame of pose t seen through view:
/// diag(1, 1, -1, 1) * R(view.orientation) * Tr(view.position) * Tr(t.position) *
/// R(t.orientation) * S(t.scale). The z-flip turns the camera's look direction, its local +Z,
/// into OpenGL's -Z. A camera frame (X, Y up, Z ahead) is a rotation, so X = Y x Z points to
/// the viewer's left, and the picture is the world's mirror image: the built-in scenes' models
/// are made for it. With rightHanded, diag(-1, 1, -1, 1) turns X to the right as well, and the
/// world shows as it is.
Mat4 modelViewMatrix(const TRANSFORM& view, const TRANSFORM& t, bool rightHanded = false);

/// Largest specular exponent fixed-function OpenGL accepts.
inline constexpr float kMaxShininessExponent = 128.0f;
/// Exponent of a material's shininess s in [0, 1]: min(128, 2^(10 s)).
float shininessExponent(float shininess);

/// Wheel units per notch, as the sum in the Renderer's `wheel` counts them.
inline constexpr int kWheelUnitsPerNotch = 120;
/// Wheel units of a scroll offset of the window system (1.0 per notch, fractions from
/// smooth-scrolling devices), rounded to the nearest unit.
int wheelDelta(double notches);

/// A pointer coordinate of the window system (client pixels, origin top-left) as the int the
/// Renderer stores: the pixel that holds it (rounded down). While a button is held the pointer
/// can leave the window; such positions stay negative or beyond the client size, so that the
/// motion between passes stays continuous. Values outside int range are clamped.
int cursorCoordinate(double v);

/// Bits per colour channel asked of the window system for a colour depth in bits per pixel.
struct ChannelBits {
    int red;
    int green;
    int blue;
};
ChannelBits channelBitsFor(int colorBits);
