// Models for the drawing tests, built in code.
#pragma once

#include <memory>
#include <vector>

#include "geometry/Model.h"
#include "geometry/Polyhedron.h"

/// An axis-aligned cube of half size h at the origin: 24 points (4 per face, so that each face
/// has texture coordinates (0, 0) to (1, 1)), 12 triangles with outward unit normals, wound
/// clockwise seen from outside as the model import leaves them, all with material m.
std::unique_ptr<Mesh> cubeMesh(float h, Material* m);

/// The cube's six faces as a Polyhedron (square loops, outward normals).
void cubeShape(float h, Polyhedron& shape);
