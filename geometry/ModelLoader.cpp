// Import of .3ds models: the file is read once and its chunk tree checked (ThreeDsValidator)
// before lib3ds parses it, because lib3ds 1.3 crashes or hangs on malformed input. lib3ds
// then parses those same bytes from memory, through its reader interface: reopening the file
// by its path would parse whatever the file holds by then, not what was checked.
//
// Matrices are column-major 4x4, element (r, c) at index 4c + r; lib3ds stores element
// (r, c) of a mesh matrix at matrix[c][r], so L(r, c) = sum_k load(r, k) * mesh[c][k].
#include "geometry/ModelLoader.h"

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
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

void widen(VECTOR& boxMin, VECTOR& boxMax, const VECTOR& p) {
    boxMin = VECTOR(std::fmin(boxMin.x, p.x), std::fmin(boxMin.y, p.y), std::fmin(boxMin.z, p.z));
    boxMax = VECTOR(std::fmax(boxMax.x, p.x), std::fmax(boxMax.y, p.y), std::fmax(boxMax.z, p.z));
}

/// The validated bytes of a file as lib3ds's reader sees them: a read position that seeks may
/// move anywhere at or after the start, and reads that stop at the end.
struct ByteReader {
    std::span<const std::uint8_t> bytes;  // the whole file
    long position = 0;                    // next byte read (may lie past the end)
};

Lib3dsBool readerError(void* self) {
    (void)self;
    return LIB3DS_FALSE;
}

long readerSeek(void* self, long offset, Lib3dsIoSeek origin) {
    auto* reader = static_cast<ByteReader*>(self);
    long base = 0;
    if (origin == LIB3DS_SEEK_CUR) {
        base = reader->position;
    } else if (origin == LIB3DS_SEEK_END) {
        base = static_cast<long>(reader->bytes.size());
    }
    if (offset < -base) {
        return -1;
    }
    reader->position = base + offset;
    return 0;
}

long readerTell(void* self) {
    return static_cast<ByteReader*>(self)->position;
}

// lib3ds reads numbers into stack buffers without looking at the count read, so the part
// of a read that lies past the end is zeroed rather than left as it was.
size_t readerRead(void* self, void* buffer, size_t size) {
    auto* reader = static_cast<ByteReader*>(self);
    const auto total = static_cast<long>(reader->bytes.size());
    const size_t available = reader->position < total ? static_cast<size_t>(total - reader->position) : 0;
    const size_t got = size < available ? size : available;
    if (got > 0) {
        std::memcpy(buffer, reader->bytes.data() + reader->position, got);
    }
    std::memset(static_cast<std::uint8_t*>(buffer) + got, 0, size - got);
    reader->position += static_cast<long>(got);
    return got;
}

size_t readerWrite(void* self, const void* buffer, size_t size) {
    (void)self;
    (void)buffer;
    (void)size;
    return 0;
}

/// A model's path taken apart. The scenes name models with backslashes ("assets\\box.3ds"):
/// the directory keeps them (texture paths are built from it the same way), the file is
/// opened with '/'. A path of the user's may have '/' as well: its textures are looked up
/// beside it too.
struct ModelPath {
    std::string directory;  // up to the last separator, included
    std::string fileName;   // after it: the prefix of the model's material names
    std::string openPath;   // the path with '/' for '\\'
};

ModelPath splitPath(const std::string& path) {
    ModelPath p;
    for (char ch : path) {
        if (ch == '\\' || ch == '/') {
            p.directory += p.fileName + ch;
            p.openPath += p.fileName + "/";
            p.fileName.clear();
        } else {
            p.fileName += ch;
        }
    }
    p.openPath += p.fileName;
    return p;
}

/// lib3ds's parse of bytes already validated; null when it fails.
Lib3dsFile* parseBytes(std::span<const std::uint8_t> bytes) {
    ByteReader reader{bytes, 0};
    Lib3dsIo* io = lib3ds_io_new(&reader, readerError, readerSeek, readerTell, readerRead, readerWrite);
    if (io == nullptr) {
        return nullptr;
    }
    Lib3dsFile* file = lib3ds_file_new();
    if (file != nullptr && lib3ds_file_read(file, io) == LIB3DS_FALSE) {
        lib3ds_file_free(file);
        file = nullptr;
    }
    lib3ds_io_free(io);
    return file;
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
    std::string reason;
    if (!loadModel(model, path, registry, reason)) {
        consolePrint(ConsoleLevel::Warning, "%s\n", reason.c_str());
        return false;
    }
    return true;
}

bool loadModel(Model& model, const std::string& path, ResourceRegistry& registry, std::string& reason) {
    ModelPath where = splitPath(path);
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!readFile(where.openPath, bytes, why)) {
        reason = where.openPath + ": " + why;
        return false;
    }
    return loadModelBytes(model, bytes, path, registry, reason);
}

bool loadModelBytes(Model& model, std::span<const std::uint8_t> bytes, const std::string& path,
                    ResourceRegistry& registry, std::string& reason) {
    ModelPath where = splitPath(path);
    ThreeDsValidator validator;
    if (!validator.validate(bytes)) {
        reason = where.openPath + ": " + validator.error();
        return false;
    }
    Lib3dsFile* file = parseBytes(bytes);
    if (file == nullptr) {
        reason = where.openPath + ": lib3ds could not read the model";
        return false;
    }

    importMaterials(file, where.directory, where.fileName, registry);
    for (Lib3dsMesh* m = file->meshes; m != nullptr; m = m->next) {
        std::unique_ptr<Mesh> mesh = importMesh(m, model.loadMatrix, where.fileName, registry);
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
