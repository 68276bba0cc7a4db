// A check of a .3ds file's chunk tree made before the file is handed to lib3ds 1.3, which
// trusts its input: it writes past its face list for a material-group face index beyond
// the face count, reads past its point list for a face index beyond the point count (or
// when faces come without points), never ends its scan of a sub-chunk of length 0,
// overflows a fixed array when more than kMaxFacesPerPoint faces meet at a point, and
// recurses without end on a key-frame node that is its own ancestor. The walk follows every
// chunk that lib3ds parses, in the same nesting, and accepts only what lib3ds reads safely.
//
// .3ds layout: a chunk is a 16-bit id, a 32-bit length that counts its 6-byte header, then
// its data; a container's data is an optional fixed prefix followed by sub-chunks that tile
// it exactly. All numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// Most face corners that may use one point of a mesh: lib3ds's normal computation keeps
/// the distinct face normals around a point in a fixed array of this many entries.
inline constexpr int kMaxFacesPerPoint = 128;

class ThreeDsValidator {
  public:
    /// True when lib3ds can read these bytes (a whole file) safely; otherwise error() gives
    /// the reason in one line, with the byte offset of the offending chunk.
    bool validate(std::span<const std::uint8_t> bytes);
    const std::string& error() const { return message; }

  private:
    struct Chunk {
        std::uint16_t id = 0;   // chunk kind
        std::size_t start = 0;  // offset of the header
        std::size_t end = 0;    // offset just past the chunk
        std::size_t body() const { return start + kHeaderBytes; }
    };
    struct KeyNode {
        int id = -1;      // NODE_ID, -1 when absent
        int parent = -1;  // parent id from NODE_HDR, -1 when absent
    };
    /// Bytes of a chunk header: id and length.
    static constexpr std::size_t kHeaderBytes = 6;

    template <class Visit>
    bool forEachChild(const Chunk& parent, std::size_t from, Visit&& visit);
    bool readHeader(std::size_t pos, const Chunk& parent, Chunk& c);
    bool need(const Chunk& c, std::size_t pos, std::size_t bytes);
    bool skipString(const Chunk& c, std::size_t& pos, std::size_t capacity);
    bool fail(const Chunk& c, const char* what);
    std::uint16_t u16(std::size_t pos) const;
    std::uint32_t u32(std::size_t pos) const;
    /// The little-endian float at pos.
    float f32(std::size_t pos) const;

    bool leavesOnly(const Chunk& c, std::size_t prefix);
    bool modelData(const Chunk& c);
    bool gradient(const Chunk& c);
    bool material(const Chunk& c);
    bool textureMap(const Chunk& c);
    bool namedObject(const Chunk& c);
    bool light(const Chunk& c);
    bool mesh(const Chunk& c);
    bool faceArray(const Chunk& c, std::vector<std::uint16_t>& corners);
    bool keyframes(const Chunk& c);
    bool keyframeNode(const Chunk& c);
    bool track(const Chunk& c, std::size_t valueBytes, bool valueIsName);

    std::span<const std::uint8_t> data;  // the whole file
    std::vector<KeyNode> nodes;          // key-frame nodes read so far, in file order
    std::string message;                 // why the last validate failed
};
