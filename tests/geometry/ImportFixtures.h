// Helpers of the import tests: a scratch folder, .3ds files written through lib3ds or byte by
// byte (for damaged files), and PNG files of any colour type written through libpng.
#pragma once

#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <png.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fixtures {

/// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
  public:
    // mkdtemp replaces the XXXXXX in place and creates the folder; if it fails, path stays empty
    // and file() yields names relative to the working folder.
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "arx-import-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Not copyable, so only one object removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

/// Runs from a folder for its lifetime (models named without a folder are looked up there).
class WorkingDirectory {
  public:
    // previous is read in the initialiser, before the change, so the destructor can go back to it.
    explicit WorkingDirectory(const std::filesystem::path& dir) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path previous;
};

// Write errors are not reported; the stream is flushed and closed when out leaves scope.
inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // A new file rather than a truncated one: some file systems flush a truncated file to
    // disk when it is closed, which makes loops of rewrites slow.
    std::error_code ignored;
    // A file that does not exist yet leaves an error in ignored and nothing else.
    std::filesystem::remove(path, ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each char is converted to a byte; a file that cannot be opened yields an empty vector.
inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The model's path as the scenes write it: folders joined by backslashes.
inline std::string scenePath(const std::filesystem::path& dir, const std::string& name) {
    // Only the folder's slashes are turned round: "/tmp/a" with "m.3ds" gives "\tmp\a\m.3ds", and
    // the name is appended as given.
    std::string s = dir.string();
    for (char& c : s) {
        if (c == '/') {
            c = '\\';
        }
    }
    return s + "\\" + name;
}

// ---- .3ds through lib3ds ------------------------------------------------------------------

struct TestMaterial {
    std::string name;
    std::string texture;           // first texture map, or empty
    float diffuse[3] = {1, 0, 0};  // RGB
};

struct TestFace {
    int a, b, c;
    std::string material;
};

struct TestMesh {
    std::string name = "mesh";
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> texels;
    std::vector<TestFace> faces;
    std::array<float, 3> translation = {0, 0, 0};  // of the mesh matrix
};

// Materials and meshes are built in a lib3ds file in memory and saved, and the file is freed
// whether or not the save worked; the result is only that of lib3ds_file_save.
inline bool writeModel(const std::string& path, const std::vector<TestMaterial>& materials,
                       const std::vector<TestMesh>& meshes) {
    Lib3dsFile* file = lib3ds_file_new();
    for (const TestMaterial& tm : materials) {
        Lib3dsMaterial* m = lib3ds_material_new();
        // snprintf cuts a long name to the fixed field and always ends it with a zero.
        std::snprintf(m->name, sizeof m->name, "%s", tm.name.c_str());
        for (int i = 0; i < 3; ++i) {
            m->diffuse[i] = tm.diffuse[i];
        }
        std::snprintf(m->texture1_map.name, sizeof m->texture1_map.name, "%s", tm.texture.c_str());
        lib3ds_file_insert_material(file, m);
    }
    for (const TestMesh& tm : meshes) {
        Lib3dsMesh* mesh = lib3ds_mesh_new(tm.name.c_str());
        // Starts from the identity; the loop writes matrix[c][r], so the diagonal is the same
        // either way.
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                mesh->matrix[c][r] = r == c ? 1.0f : 0.0f;
            }
        }
        // matrix[3][0..2] takes the translation, in the last of the four float[4] arrays.
        for (int r = 0; r < 3; ++r) {
            mesh->matrix[3][r] = tm.translation[static_cast<std::size_t>(r)];
        }
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(tm.points.size()));
        for (std::size_t i = 0; i < tm.points.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                mesh->pointL[i].pos[k] = tm.points[i][static_cast<std::size_t>(k)];
            }
        }
        if (!tm.texels.empty()) {
            lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(tm.texels.size()));
            for (std::size_t i = 0; i < tm.texels.size(); ++i) {
                mesh->texelL[i][0] = tm.texels[i][0];
                mesh->texelL[i][1] = tm.texels[i][1];
            }
        }
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(tm.faces.size()));
        for (std::size_t i = 0; i < tm.faces.size(); ++i) {
            Lib3dsFace& f = mesh->faceL[i];
            // Corner indices are narrowed to Lib3dsWord, and face material names are cut to their
            // field like the material names.
            f.points[0] = static_cast<Lib3dsWord>(tm.faces[i].a);
            f.points[1] = static_cast<Lib3dsWord>(tm.faces[i].b);
            f.points[2] = static_cast<Lib3dsWord>(tm.faces[i].c);
            std::snprintf(f.material, sizeof f.material, "%s", tm.faces[i].material.c_str());
        }
        lib3ds_file_insert_mesh(file, mesh);
    }
    bool ok = lib3ds_file_save(file, path.c_str()) != 0;
    lib3ds_file_free(file);
    return ok;
}

/// One triangle in the z = 0 plane, counter-clockwise seen from +z, with one material.
inline TestMesh triangleMesh(const std::string& material) {
    TestMesh m;
    // All corners lie at z = 3; from (1,2,3) the legs run 3 along x and 4 along y,
    // counter-clockwise seen from +z.
    m.points = {{{1, 2, 3}}, {{4, 2, 3}}, {{1, 6, 3}}};
    m.faces = {{0, 1, 2, material}};
    return m;
}

// ---- .3ds byte by byte ----------------------------------------------------------------------

/// Writes chunks by hand: open() starts a chunk, close() fills in its length.
class ChunkWriter {
  public:
    // Returns the chunk's start offset for close(); the length is written as 0 until then.
    std::size_t open(std::uint16_t id) {
        std::size_t at = bytes.size();
        u16(id);
        u32(0);
        return at;
    }
    // The length counts the six-byte header too: a chunk opened at 0 holding one f32 gets length
    // 10.
    void close(std::size_t at) { patch32(at + 2, static_cast<std::uint32_t>(bytes.size() - at)); }
    // Little-endian, low byte first: 0x0102 becomes 02 01.
    void u16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    // The float's bits are copied unchanged and written little-endian like any u32.
    void f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        u32(v);
    }
    // Strings end with a zero byte.
    void str(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    // Overwrites four bytes already written at at, little-endian.
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

    std::vector<std::uint8_t> bytes;
};

// ---- PNG -------------------------------------------------------------------------------------

struct PngFixture {
    // The defaults describe a 2 x 2 RGB image of 8 bits per sample.
    int width = 2;
    int height = 2;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;      // for palette images
    std::vector<png_byte> paletteAlpha;  // tRNS of a palette image
    bool greyTransparent = false;        // tRNS of a grey image: grey value 0 is transparent
    // All rows back to back; writePng takes a row's length as rows.size() / height.
    std::vector<std::uint8_t> rows;      // packed rows as libpng expects them
};

inline bool writePng(const std::string& path, const PngFixture& fixture) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // For the default 2 x 2 RGB at 8 bits, 12 bytes give rows of 6.
    std::size_t rowBytes = fixture.rows.size() / static_cast<std::size_t>(fixture.height);
    std::vector<png_bytep> rows;
    for (int i = 0; i < fixture.height; ++i) {
        // libpng takes non-const row pointers; the rows are only read while writing.
        rows.push_back(const_cast<png_bytep>(fixture.rows.data()) + rowBytes * static_cast<std::size_t>(i));
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to here; the structures are destroyed and the file closed
    // before returning false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width), static_cast<png_uint_32>(fixture.height),
                 fixture.bitDepth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty()) {
        png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    }
    if (!fixture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, fixture.paletteAlpha.data(), static_cast<int>(fixture.paletteAlpha.size()),
                     nullptr);
    }
    // A zeroed png_color_16 names grey value 0 as the transparent one.
    if (fixture.greyTransparent) {
        png_color_16 grey{};
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    // With Adam7, png_set_interlace_handling gives the number of passes, seven, and every pass is
    // fed every row; libpng takes the pixels each pass needs.
    if (fixture.interlaced) {
        int passes = png_set_interlace_handling(png);
        for (int p = 0; p < passes; ++p) {
            for (png_bytep row : rows) {
                png_write_row(png, row);
            }
        }
    } else {
        png_write_image(png, rows.data());
    }
    // Finishes the stream; no info is passed, so no further chunks are written after the image
    // data.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A failing fclose, such as a failed final flush, also counts as failure.
    return std::fclose(f) == 0;
}

}  // namespace fixtures
