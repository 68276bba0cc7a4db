// Import of .3ds models: the file is read once and its chunk tree checked (ThreeDsValidator)
// before lib3ds parses it, because lib3ds 1.3 crashes or hangs on malformed input.
//
// Matrices are column-major 4x4, element (r, c) at index 4c + r; lib3ds stores element
// (r, c) of a mesh matrix at matrix[c][r], so L(r, c) = sum_k load(r, k) * mesh[c][k].
#include "geometry/ModelLoader.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Console.h"
#include "geometry/Model.h"
#include "geometry/ResourceRegistry.h"
#include "geometry/ThreeDsValidator.h"

namespace {

/// Largest model file read (bytes); the largest mesh lib3ds can hold (65535 points and
/// faces) takes well under this.
constexpr std::size_t kMaxModelFileBytes = std::size_t{64} << 20;
/// Bytes read from the file per call.
constexpr std::size_t kReadBlockBytes = std::size_t{64} << 10;
/// Size of a 4x4 matrix stored column by column.
constexpr int kMatrixSide = 4;
/// Corners per triangle.
constexpr int kCorners = 3;

/// Magnitude of the corners of an empty box (m): beyond any scene coordinate, so the first
/// point sets both corners.
constexpr float kEmptyBoxCorner = 999999.9f;

void widen(VECTOR& boxMin, VECTOR& boxMax, const VECTOR& p) {
    boxMin = VECTOR(std::fmin(boxMin.x, p.x), std::fmin(boxMin.y, p.y), std::fmin(boxMin.z, p.z));
    boxMax = VECTOR(std::fmax(boxMax.x, p.x), std::fmax(boxMax.y, p.y), std::fmax(boxMax.z, p.z));
}

void report(const std::string& path, const char* reason) {
    consolePrint(ConsoleLevel::Warning, "%s: %s\n", path.c_str(), reason);
}

/// Reads the whole file; false with the reason when it cannot be read.
bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    std::uint8_t block[kReadBlockBytes];
    bool ok = true;
    for (;;) {
        std::size_t got = std::fread(block, 1, sizeof block, file);
        bytes.insert(bytes.end(), block, block + got);
        if (bytes.size() > kMaxModelFileBytes) {
            reason = "file too large for a model";
            ok = false;
            break;
        }
        if (got < sizeof block) {
            if (std::ferror(file) != 0) {
                reason = std::strerror(errno);
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    return ok;
}

/// L = load x mesh, both column-major (see the top of this file).
void combine(const float load[16], const Lib3dsMatrix meshMatrix, float out[16]) {
    for (int c = 0; c < kMatrixSide; ++c) {
        for (int r = 0; r < kMatrixSide; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < kMatrixSide; ++k) {
                sum += load[kMatrixSide * k + r] * meshMatrix[c][k];
            }
            out[kMatrixSide * c + r] = sum;
        }
    }
}

VECTOR mapDirection(const float m[16], const float v[3]) {
    return {m[0] * v[0] + m[4] * v[1] + m[8] * v[2], m[1] * v[0] + m[5] * v[1] + m[9] * v[2],
            m[2] * v[0] + m[6] * v[1] + m[10] * v[2]};
}

VECTOR mapPoint(const float m[16], const float p[3]) {
    VECTOR d = mapDirection(m, p);
    return {d.x + m[12], d.y + m[13], d.z + m[14]};
}

void copyColour(const Lib3dsRgba from, float to[4]) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 1.0f;
}

void importMaterials(Lib3dsFile* file, const std::string& directory, const std::string& fileName,
                     ResourceRegistry& registry) {
    for (Lib3dsMaterial* m = file->materials; m != nullptr; m = m->next) {
        auto material = std::make_unique<Material>();
        material->name = fileName + "_" + m->name;
        copyColour(m->ambient, material->ambient);
        copyColour(m->diffuse, material->diffuse);
        copyColour(m->specular, material->specular);
        material->shininess = m->shininess;
        material->twoSided = m->two_sided != 0;
        if (m->texture1_map.name[0] != '\0') {
            std::string texPath = directory + m->texture1_map.name;
            material->texture = registry.findTexture(texPath);
            if (material->texture == nullptr) {
                auto texture = std::make_unique<Texture>();
                texture->path = texPath;
                material->texture = registry.loadTexture(std::move(texture));
            }
        }
        registry.registerMaterial(std::move(material));
    }
}

std::unique_ptr<Mesh> importMesh(Lib3dsMesh* m, const float load[16], const std::string& fileName,
                                 ResourceRegistry& registry) {
    auto mesh = std::make_unique<Mesh>();
    float l[16];
    combine(load, m->matrix, l);

    if (m->faces > 0) {
        auto normalL = std::make_unique<Lib3dsVector[]>(static_cast<std::size_t>(kCorners) * m->faces);
        lib3ds_mesh_calculate_normals(m, normalL.get());
        mesh->normals.reserve(static_cast<std::size_t>(kCorners) * m->faces);
        for (std::size_t i = 0; i < static_cast<std::size_t>(kCorners) * m->faces; ++i) {
            mesh->normals.push_back(normalise(mapDirection(l, normalL[i])));
        }
    }

    mesh->points.reserve(m->points);
    for (Lib3dsDword i = 0; i < m->points; ++i) {
        mesh->points.push_back(mapPoint(l, m->pointL[i].pos));
    }

    // Drawing looks texture coordinates up by point index, so a list shorter than the point
    // list would be read past its end: such a mesh is drawn without them.
    if (m->texels >= m->points) {
        mesh->texCoords.reserve(m->texels);
        for (Lib3dsDword i = 0; i < m->texels; ++i) {
            mesh->texCoords.push_back({m->texelL[i][0], m->texelL[i][1]});
        }
    }

    mesh->triangles.reserve(m->faces);
    for (Lib3dsDword i = 0; i < m->faces; ++i) {
        const Lib3dsFace& f = m->faceL[i];
        MeshTriangle t;
        t.a = f.points[0];
        t.b = f.points[1];
        t.c = f.points[2];
        t.material = registry.findMaterial(fileName + "_" + f.material);
        mesh->triangles.push_back(t);
    }
    return mesh;
}

}  // namespace

bool loadModel(Model& model, const std::string& path, ResourceRegistry& registry) {
    // The scenes name models with backslashes ("assets\\box.3ds"): the directory keeps them
    // (texture paths are built from it the same way), the file is opened with '/'.
    std::string directory;
    std::string fileName;
    std::string openPath;
    for (char ch : path) {
        if (ch == '\\') {
            directory += fileName + "\\";
            openPath += fileName + "/";
            fileName.clear();
        } else {
            fileName += ch;
        }
    }
    openPath += fileName;

    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readFile(openPath, bytes, reason)) {
        report(openPath, reason.c_str());
        return false;
    }
    ThreeDsValidator validator;
    if (!validator.validate(bytes)) {
        report(openPath, validator.error().c_str());
        return false;
    }
    Lib3dsFile* file = lib3ds_file_load(openPath.c_str());
    if (file == nullptr) {
        report(openPath, "lib3ds could not read the model");
        return false;
    }

    importMaterials(file, directory, fileName, registry);
    for (Lib3dsMesh* m = file->meshes; m != nullptr; m = m->next) {
        std::unique_ptr<Mesh> mesh = importMesh(m, model.loadMatrix, fileName, registry);
        updateMeshBounds(model, *mesh);
        model.meshes.push_back(std::move(mesh));
    }
    lib3ds_file_free(file);
    return true;
}

void updateMeshBounds(Model& model, Mesh& mesh) {
    mesh.boxMin = VECTOR(kEmptyBoxCorner, kEmptyBoxCorner, kEmptyBoxCorner);
    mesh.boxMax = VECTOR(-kEmptyBoxCorner, -kEmptyBoxCorner, -kEmptyBoxCorner);
    for (const VECTOR& p : mesh.points) {
        widen(mesh.boxMin, mesh.boxMax, p);
        widen(model.boxMin, model.boxMax, p);
    }
}
