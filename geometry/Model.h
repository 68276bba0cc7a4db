// A model as imported from a .3ds file: meshes with transformed points, per-corner normals,
// texture coordinates and triangles bound to registered materials, plus the model's box.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/Vector.h"

struct Texture {
    std::string path;                   // file the image was read from
    int width = 0;                      // pixels
    int height = 0;                     // pixels
    bool hasAlpha = false;              // RGBA pixels (else RGB)
    bool uploaded = false;              // the upload to GL was attempted
    std::vector<unsigned char> pixels;  // rows from the top, 3 or 4 bytes per pixel, packed
    unsigned glName = 0;                // GL texture name, valid once uploaded with pixels
};

struct Material {
    std::string name;                  // registry key: file name + "_" + material name
    float ambient[4] = {1, 1, 1, 1};   // RGBA
    float diffuse[4] = {1, 1, 1, 1};   // RGBA
    float specular[4] = {1, 1, 1, 1};  // RGBA
    float shininess = 0.0f;            // 0..1; the renderer turns it into an exponent
    bool twoSided = false;             // draw both faces
    Texture* texture = nullptr;        // first texture map, or none
};

struct TexCoord {
    float u = 0.0f;
    float v = 0.0f;
};

struct MeshTriangle {
    int a = 0;  // point indices, in the file's corner order
    int b = 0;
    int c = 0;
    Material* material = nullptr;  // null when the face's material is not registered
};

struct Mesh {
    int displayList = 0;  // the renderer's compiled drawing; 0 none yet
    VECTOR boxMin;        // bounding box of this mesh's points
    VECTOR boxMax;
    std::vector<VECTOR> normals;      // three unit normals per triangle, corner order
    std::vector<TexCoord> texCoords;  // one per point (may be empty)
    std::vector<VECTOR> points;       // after the load transform
    std::vector<MeshTriangle> triangles;
};

struct Model {
    VECTOR boxMin{kEmptyBoxCorner, kEmptyBoxCorner, kEmptyBoxCorner};  // smallest coordinates over all meshes
    VECTOR boxMax{-kEmptyBoxCorner, -kEmptyBoxCorner,
                  -kEmptyBoxCorner};  // largest coordinates over all meshes
    /// Column-major 4x4 applied to every point at load time (element (r, c) at 4c + r).
    float loadMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<std::unique_ptr<Mesh>> meshes;  // one per mesh of the file, in file order
};
