#include "geometry/ThreeDsValidator.h"

#include <lib3ds/chunk.h>
#include <lib3ds/node.h>
#include <lib3ds/tcb.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

/// Capacity of lib3ds's name buffers (material, mesh, map and node names), terminator
/// included (bytes).
constexpr std::size_t kNameCapacity = 64;
/// Capacity of lib3ds's buffer for the key-frame header's scene name (bytes).
constexpr std::size_t kSceneNameCapacity = 13;
/// Bytes of one point (three floats), one face (three point indices and a flag word), one
/// texel (two floats) and one point flag.
constexpr std::size_t kPointBytes = 12;
/// Coordinates of a point and bytes of one coordinate (a little-endian float).
constexpr std::size_t kPointCoordinates = 3;
constexpr std::size_t kCoordinateBytes = 4;
constexpr std::size_t kFaceBytes = 8;
constexpr std::size_t kTexelBytes = 8;
constexpr std::size_t kPointFlagBytes = 2;
/// Bytes of a count word, of a mesh matrix (4 x 3 floats) and of a smoothing mask.
constexpr std::size_t kCountBytes = 2;
constexpr std::size_t kMatrixBytes = 48;
constexpr std::size_t kSmoothingBytes = 4;
/// Fixed data before the sub-chunks of a light (position), a spotlight (target, hot spot,
/// fall-off), a camera (position, target, roll, lens), a gradient (mid-point), a fog or
/// distance cue (four floats), a layered fog (three floats and flags) and a viewport
/// layout (seven words).
constexpr std::size_t kLightPrefix = 12;
constexpr std::size_t kSpotlightPrefix = 20;
constexpr std::size_t kCameraPrefix = 32;
constexpr std::size_t kGradientPrefix = 4;
constexpr std::size_t kFogPrefix = 16;
constexpr std::size_t kViewportLayoutPrefix = 14;
/// Colours of each kind that lib3ds keeps for a background gradient (fixed array).
constexpr int kGradientColours = 3;
/// Names in a mesh's box-map chunk.
constexpr int kBoxMapNames = 6;
/// A key-frame track: flags word, two unused words' worth of dwords, key count.
constexpr std::size_t kTrackHeaderBytes = 14;
/// A key: frame number and flag word, then one float per flag of kTcbFlags.
constexpr std::size_t kKeyHeaderBytes = 6;
constexpr std::uint16_t kTcbFlags[] = {LIB3DS_USE_TENSION, LIB3DS_USE_CONTINUITY, LIB3DS_USE_BIAS,
                                       LIB3DS_USE_EASE_TO, LIB3DS_USE_EASE_FROM};
/// Values of a key of a position, scale or colour track; of a rotation track (angle and
/// axis); of a field-of-view, roll, hot-spot or fall-off track.
constexpr std::size_t kVectorKeyBytes = 12;
constexpr std::size_t kRotationKeyBytes = 16;
constexpr std::size_t kScalarKeyBytes = 4;
constexpr std::size_t kFloatBytes = 4;
/// Bytes of a node header after its name: two flag words and the parent id.
constexpr std::size_t kNodeHeaderBytes = 6;

bool isTextureMap(std::uint16_t id) {
    switch (id) {
        case LIB3DS_MAT_TEXMAP:
        case LIB3DS_MAT_TEXMASK:
        case LIB3DS_MAT_TEX2MAP:
        case LIB3DS_MAT_TEX2MASK:
        case LIB3DS_MAT_OPACMAP:
        case LIB3DS_MAT_OPACMASK:
        case LIB3DS_MAT_BUMPMAP:
        case LIB3DS_MAT_BUMPMASK:
        case LIB3DS_MAT_SPECMAP:
        case LIB3DS_MAT_SPECMASK:
        case LIB3DS_MAT_SHINMAP:
        case LIB3DS_MAT_SHINMASK:
        case LIB3DS_MAT_SELFIMAP:
        case LIB3DS_MAT_SELFIMASK:
        case LIB3DS_MAT_REFLMAP:
        case LIB3DS_MAT_REFLMASK:
            return true;
        default:
            return false;
    }
}

bool isPercentage(std::uint16_t id) {
    switch (id) {
        case LIB3DS_MAT_SHININESS:
        case LIB3DS_MAT_SHIN2PCT:
        case LIB3DS_MAT_TRANSPARENCY:
        case LIB3DS_MAT_XPFALL:
        case LIB3DS_MAT_REFBLUR:
        case LIB3DS_MAT_SELF_ILPCT:
            return true;
        default:
            return false;
    }
}

bool isNodeTag(std::uint16_t id) {
    return id >= LIB3DS_AMBIENT_NODE_TAG && id <= LIB3DS_SPOTLIGHT_NODE_TAG;
}

}  // namespace

bool ThreeDsValidator::validate(std::span<const std::uint8_t> bytes) {
    data = bytes;
    nodes.clear();
    message.clear();
    if (data.size() < kHeaderBytes || u16(0) != LIB3DS_M3DMAGIC) {
        message = "not a 3DS model file (no 3DS main chunk at its start)";
        return false;
    }
    Chunk file;
    file.end = data.size();
    Chunk top;
    if (!readHeader(0, file, top)) {
        return false;
    }
    return forEachChild(top, top.body(), [&](const Chunk& c) {
        switch (c.id) {
            case LIB3DS_MDATA:
                return modelData(c);
            case LIB3DS_KFDATA:
                return keyframes(c);
            default:
                return true;
        }
    });
}

template <class Visit>
bool ThreeDsValidator::forEachChild(const Chunk& parent, std::size_t from, Visit&& visit) {
    std::size_t pos = from;
    while (pos < parent.end) {
        Chunk c;
        if (!readHeader(pos, parent, c)) {
            return false;
        }
        // lib3ds ends its scan of a container at a chunk of id 0 and reads nothing after it.
        if (c.id == LIB3DS_NULL_CHUNK) {
            return true;
        }
        if (!visit(c)) {
            return false;
        }
        pos = c.end;
    }
    return true;
}

bool ThreeDsValidator::readHeader(std::size_t pos, const Chunk& parent, Chunk& c) {
    char text[160];
    if (parent.end - pos < kHeaderBytes) {
        std::snprintf(text, sizeof text, "chunk header at offset %zu is cut short", pos);
        message = text;
        return false;
    }
    c.id = u16(pos);
    c.start = pos;
    std::uint32_t length = u32(pos + 2);
    if (length < kHeaderBytes) {
        std::snprintf(text, sizeof text,
                      "chunk %s (0x%04X) at offset %zu has length %u, shorter than its header",
                      lib3ds_chunk_name(c.id), c.id, pos, length);
        message = text;
        return false;
    }
    if (length > parent.end - pos) {
        std::snprintf(text, sizeof text,
                      "chunk %s (0x%04X) at offset %zu runs past the end of its %s (length %u)",
                      lib3ds_chunk_name(c.id), c.id, pos, pos == 0 ? "file" : "parent chunk", length);
        message = text;
        return false;
    }
    c.end = pos + length;
    return true;
}

bool ThreeDsValidator::need(const Chunk& c, std::size_t pos, std::size_t bytes) {
    if (pos > c.end || c.end - pos < bytes) {
        return fail(c, "holds fewer bytes than its counts require");
    }
    return true;
}

bool ThreeDsValidator::skipString(const Chunk& c, std::size_t& pos, std::size_t capacity) {
    if (pos >= c.end) {
        return fail(c, "has a name that is not terminated inside the chunk");
    }
    const std::uint8_t* begin = data.data() + pos;
    const void* nul = std::memchr(begin, 0, c.end - pos);
    if (nul == nullptr) {
        return fail(c, "has a name that is not terminated inside the chunk");
    }
    std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - begin);
    if (length >= capacity) {
        return fail(c, "has a name too long for lib3ds");
    }
    pos += length + 1;
    return true;
}

bool ThreeDsValidator::fail(const Chunk& c, const char* what) {
    char text[200];
    std::snprintf(text, sizeof text, "chunk %s (0x%04X) at offset %zu %s", lib3ds_chunk_name(c.id), c.id,
                  c.start, what);
    message = text;
    return false;
}

std::uint16_t ThreeDsValidator::u16(std::size_t pos) const {
    return static_cast<std::uint16_t>(data[pos] | data[pos + 1] << 8);
}

float ThreeDsValidator::f32(std::size_t pos) const {
    const std::uint32_t bits = u32(pos);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t ThreeDsValidator::u32(std::size_t pos) const {
    return static_cast<std::uint32_t>(data[pos]) | static_cast<std::uint32_t>(data[pos + 1]) << 8 |
           static_cast<std::uint32_t>(data[pos + 2]) << 16 | static_cast<std::uint32_t>(data[pos + 3]) << 24;
}

// A container whose sub-chunks, after `prefix` bytes of fixed data, lib3ds reads as plain
// values: only the tiling of the sub-chunks matters.
bool ThreeDsValidator::leavesOnly(const Chunk& c, std::size_t prefix) {
    if (!need(c, c.body(), prefix)) {
        return false;
    }
    return forEachChild(c, c.body() + prefix, [](const Chunk&) { return true; });
}

bool ThreeDsValidator::modelData(const Chunk& c) {
    return forEachChild(c, c.body(), [&](const Chunk& s) {
        switch (s.id) {
            case LIB3DS_AMBIENT_LIGHT:
            case LIB3DS_SOLID_BGND:
            case LIB3DS_DEFAULT_VIEW:
                return leavesOnly(s, 0);
            case LIB3DS_V_GRADIENT:
                return gradient(s);
            case LIB3DS_FOG:
            case LIB3DS_LAYER_FOG:
            case LIB3DS_DISTANCE_CUE:
                return leavesOnly(s, kFogPrefix);
            case LIB3DS_VIEWPORT_LAYOUT:
                return leavesOnly(s, kViewportLayoutPrefix);
            case LIB3DS_BIT_MAP: {
                std::size_t pos = s.body();
                return skipString(s, pos, kNameCapacity);
            }
            case LIB3DS_MAT_ENTRY:
                return material(s);
            case LIB3DS_NAMED_OBJECT:
                return namedObject(s);
            default:
                return true;
        }
    });
}

bool ThreeDsValidator::gradient(const Chunk& c) {
    if (!need(c, c.body(), kGradientPrefix)) {
        return false;
    }
    int colours = 0;
    int linearColours = 0;
    return forEachChild(c, c.body() + kGradientPrefix, [&](const Chunk& s) {
        int& count = s.id == LIB3DS_LIN_COLOR_F ? linearColours : colours;
        if (s.id == LIB3DS_COLOR_F || s.id == LIB3DS_LIN_COLOR_F) {
            if (++count > kGradientColours) {
                return fail(s, "is one colour too many for a background gradient");
            }
        }
        return true;
    });
}

bool ThreeDsValidator::material(const Chunk& c) {
    return forEachChild(c, c.body(), [&](const Chunk& s) {
        if (s.id == LIB3DS_MAT_NAME) {
            std::size_t pos = s.body();
            return skipString(s, pos, kNameCapacity);
        }
        if (s.id == LIB3DS_MAT_AMBIENT || s.id == LIB3DS_MAT_DIFFUSE || s.id == LIB3DS_MAT_SPECULAR ||
            isPercentage(s.id)) {
            return leavesOnly(s, 0);
        }
        if (isTextureMap(s.id)) {
            return textureMap(s);
        }
        return true;
    });
}

bool ThreeDsValidator::textureMap(const Chunk& c) {
    return forEachChild(c, c.body(), [&](const Chunk& s) {
        if (s.id == LIB3DS_MAT_MAPNAME) {
            std::size_t pos = s.body();
            return skipString(s, pos, kNameCapacity);
        }
        return true;
    });
}

bool ThreeDsValidator::namedObject(const Chunk& c) {
    std::size_t pos = c.body();
    if (!skipString(c, pos, kNameCapacity)) {
        return false;
    }
    return forEachChild(c, pos, [&](const Chunk& s) {
        switch (s.id) {
            case LIB3DS_N_TRI_OBJECT:
                return mesh(s);
            case LIB3DS_N_DIRECT_LIGHT:
                return light(s);
            case LIB3DS_N_CAMERA:
                return leavesOnly(s, kCameraPrefix);
            default:
                return true;
        }
    });
}

bool ThreeDsValidator::light(const Chunk& c) {
    if (!need(c, c.body(), kLightPrefix)) {
        return false;
    }
    return forEachChild(c, c.body() + kLightPrefix, [&](const Chunk& s) {
        return s.id == LIB3DS_DL_SPOTLIGHT ? leavesOnly(s, kSpotlightPrefix) : true;
    });
}

bool ThreeDsValidator::mesh(const Chunk& c) {
    // lib3ds keeps the last point and face lists of a mesh and computes every face's normal
    // from its points once the whole mesh is read, so the check is made at the end.
    std::size_t points = 0;
    std::vector<std::uint16_t> corners;
    bool ok = forEachChild(c, c.body(), [&](const Chunk& s) {
        switch (s.id) {
            case LIB3DS_POINT_ARRAY:
                if (!need(s, s.body(), kCountBytes)) {
                    return false;
                }
                points = u16(s.body());
                if (!need(s, s.body() + kCountBytes, points * kPointBytes)) {
                    return false;
                }
                // A point that is not a finite number welds to nothing: its faces would be
                // dropped without a word, leaving holes that bodies fall through.
                for (std::size_t k = 0; k < points * kPointCoordinates; ++k) {
                    if (!std::isfinite(f32(s.body() + kCountBytes + k * kCoordinateBytes))) {
                        return fail(s, "has a point whose coordinates are not finite numbers");
                    }
                }
                return true;
            case LIB3DS_POINT_FLAG_ARRAY:
                return need(s, s.body(), kCountBytes) &&
                       need(s, s.body() + kCountBytes, u16(s.body()) * kPointFlagBytes);
            case LIB3DS_TEX_VERTS:
                return need(s, s.body(), kCountBytes) &&
                       need(s, s.body() + kCountBytes, u16(s.body()) * kTexelBytes);
            case LIB3DS_MESH_MATRIX:
                return need(s, s.body(), kMatrixBytes);
            case LIB3DS_FACE_ARRAY:
                return faceArray(s, corners);
            default:
                return true;
        }
    });
    if (!ok) {
        return false;
    }
    std::vector<int> uses(points, 0);
    for (std::uint16_t p : corners) {
        if (p >= points) {
            return fail(c, "has a face whose point index lies past its point list");
        }
        if (++uses[p] > kMaxFacesPerPoint) {
            return fail(c, "has a point shared by more than 128 face corners");
        }
    }
    return true;
}

bool ThreeDsValidator::faceArray(const Chunk& c, std::vector<std::uint16_t>& corners) {
    if (!need(c, c.body(), kCountBytes)) {
        return false;
    }
    std::size_t faces = u16(c.body());
    std::size_t first = c.body() + kCountBytes;
    if (!need(c, first, faces * kFaceBytes)) {
        return false;
    }
    corners.clear();
    for (std::size_t f = 0; f < faces; ++f) {
        for (std::size_t k = 0; k < 3; ++k) {
            corners.push_back(u16(first + f * kFaceBytes + k * kCountBytes));
        }
    }
    return forEachChild(c, first + faces * kFaceBytes, [&](const Chunk& s) {
        switch (s.id) {
            case LIB3DS_MSH_MAT_GROUP: {
                std::size_t pos = s.body();
                if (!skipString(s, pos, kNameCapacity) || !need(s, pos, kCountBytes)) {
                    return false;
                }
                std::size_t count = u16(pos);
                pos += kCountBytes;
                if (!need(s, pos, count * kCountBytes)) {
                    return false;
                }
                for (std::size_t i = 0; i < count; ++i) {
                    if (u16(pos + i * kCountBytes) >= faces) {
                        return fail(s, "names a face index past the face list");
                    }
                }
                return true;
            }
            case LIB3DS_SMOOTH_GROUP:
                return need(s, s.body(), faces * kSmoothingBytes);
            case LIB3DS_MSH_BOXMAP: {
                std::size_t pos = s.body();
                for (int i = 0; i < kBoxMapNames; ++i) {
                    if (!skipString(s, pos, kNameCapacity)) {
                        return false;
                    }
                }
                return true;
            }
            default:
                return true;
        }
    });
}

bool ThreeDsValidator::keyframes(const Chunk& c) {
    return forEachChild(c, c.body(), [&](const Chunk& s) {
        if (s.id == LIB3DS_KFHDR) {
            std::size_t pos = s.body() + kCountBytes;
            return need(s, s.body(), kCountBytes) && skipString(s, pos, kSceneNameCapacity);
        }
        if (s.id == LIB3DS_VIEWPORT_LAYOUT) {
            return leavesOnly(s, kViewportLayoutPrefix);
        }
        if (s.id == LIB3DS_DEFAULT_VIEW) {
            return leavesOnly(s, 0);
        }
        return isNodeTag(s.id) ? keyframeNode(s) : true;
    });
}

// lib3ds links each node under the node whose id is its parent id and moves earlier nodes
// under a new one that they name as parent; a node that is its own ancestor sends that
// re-linking into endless recursion. Requiring unique ids and parents read earlier keeps the
// hierarchy a tree.
bool ThreeDsValidator::keyframeNode(const Chunk& c) {
    KeyNode node;
    bool ok = forEachChild(c, c.body(), [&](const Chunk& s) {
        std::size_t pos = s.body();
        switch (s.id) {
            case LIB3DS_NODE_ID:
                if (!need(s, pos, kCountBytes)) {
                    return false;
                }
                node.id = u16(pos);
                return true;
            case LIB3DS_NODE_HDR:
                if (!skipString(s, pos, kNameCapacity) || !need(s, pos, kNodeHeaderBytes)) {
                    return false;
                }
                node.parent = u16(pos + kNodeHeaderBytes - kCountBytes);
                return true;
            case LIB3DS_INSTANCE_NAME:
                return skipString(s, pos, kNameCapacity);
            case LIB3DS_POS_TRACK_TAG:
            case LIB3DS_SCL_TRACK_TAG:
            case LIB3DS_COL_TRACK_TAG:
                return track(s, kVectorKeyBytes, false);
            case LIB3DS_ROT_TRACK_TAG:
                return track(s, kRotationKeyBytes, false);
            case LIB3DS_FOV_TRACK_TAG:
            case LIB3DS_ROLL_TRACK_TAG:
            case LIB3DS_HOT_TRACK_TAG:
            case LIB3DS_FALL_TRACK_TAG:
                return track(s, kScalarKeyBytes, false);
            case LIB3DS_MORPH_TRACK_TAG:
                return track(s, 0, true);
            case LIB3DS_HIDE_TRACK_TAG:
                return track(s, 0, false);
            default:
                return true;
        }
    });
    if (!ok) {
        return false;
    }
    if (node.id < 0 || node.parent < 0 || node.id == LIB3DS_NO_PARENT) {
        return fail(c, "is a key-frame node without an id or a header");
    }
    bool parentSeen = node.parent == LIB3DS_NO_PARENT;
    for (const KeyNode& earlier : nodes) {
        if (earlier.id == node.id) {
            return fail(c, "repeats the id of an earlier key-frame node");
        }
        parentSeen = parentSeen || earlier.id == node.parent;
    }
    if (!parentSeen) {
        return fail(c, "names a parent that is not an earlier key-frame node");
    }
    nodes.push_back(node);
    return true;
}

// Walks every key so that a key count larger than the chunk holds is refused before lib3ds
// allocates that many keys.
bool ThreeDsValidator::track(const Chunk& c, std::size_t valueBytes, bool valueIsName) {
    if (!need(c, c.body(), kTrackHeaderBytes)) {
        return false;
    }
    std::uint32_t keys = u32(c.body() + kTrackHeaderBytes - kFloatBytes);
    std::size_t pos = c.body() + kTrackHeaderBytes;
    for (std::uint32_t k = 0; k < keys; ++k) {
        if (!need(c, pos, kKeyHeaderBytes)) {
            return false;
        }
        std::uint16_t flags = u16(pos + kKeyHeaderBytes - kCountBytes);
        pos += kKeyHeaderBytes;
        for (std::uint16_t bit : kTcbFlags) {
            if ((flags & bit) != 0) {
                pos += kFloatBytes;
            }
        }
        if (valueIsName) {
            if (!skipString(c, pos, kNameCapacity)) {
                return false;
            }
        } else if (!need(c, pos, valueBytes)) {
            return false;
        } else {
            pos += valueBytes;
        }
    }
    return need(c, pos, 0);
}
