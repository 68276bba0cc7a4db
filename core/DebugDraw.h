// The drawing interface through which engine objects show themselves (force arrows,
// constraint details, tester regions, octree cells, shape wire frames). The Renderer
// implements it with OpenGL; with no target set (a null pointer) nothing is drawn, so
// the engine runs in tests and headless without a window.
#pragma once

#include <span>

#include "core/Transform.h"
#include "core/Vector.h"

struct Model;

class DebugDraw {
  public:
    /// Loads view * pose as the model-view matrix: later coordinates are in T's frame.
    virtual void applyTransform(const TRANSFORM& t) = 0;
    /// Lighting and texturing off, material and texture caches cleared.
    virtual void plainColorMode() = 0;
    virtual void setColor(float r, float g, float b) = 0;
    /// A line from p to p + v with a two-stroke head of 0.1 at the tip.
    virtual void drawArrow(const VECTOR& p, const VECTOR& v) = 0;
    /// A direction d (a normal, a tangent) shown at p: an arrow along d, which a drawing target
    /// may draw larger so that it reads at the current zoom. Points and offsets are drawArrow's.
    virtual void drawDirection(const VECTOR& p, const VECTOR& d) { drawArrow(p, d); }
    virtual void drawLine(const VECTOR& a, const VECTOR& b) = 0;
    /// A line whose colour runs from ca at a to cb at b.
    virtual void drawGradientLine(const VECTOR& a, const VECTOR& ca, const VECTOR& b, const VECTOR& cb) = 0;
    virtual void drawBox(const VECTOR& min, const VECTOR& max) = 0;
    /// A filled polygon, both sides visible.
    virtual void drawPolygon(std::span<const VECTOR> corners) = 0;
    /// A filled 10 x 10 square at p perpendicular to n, with an arrow along n.
    virtual void drawPlane(const VECTOR& p, const VECTOR& n) = 0;
    /// The shaded model under pose t (solid view mode).
    virtual void drawModel(Model& model, const TRANSFORM& t) = 0;
    /// 0 solid, 1 wire, 2 exploded.
    virtual int drawMode() const = 0;

  protected:
    ~DebugDraw() = default;
};
