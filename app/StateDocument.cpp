/*
 * Builds the exit state document as one JSON string by appending its keys in a fixed order, with
 * small appenders for numbers, vectors, quaternions and escaped strings. Each body's name and
 * label are read through its userData as a WorldObject. stateHash folds each body's 13 committed
 * floats into an FNV-1a 64 value, which closes the document as 16 hex digits. writeStateDocument
 * sends the finished text to a file or to standard output.
 */
#include "app/StateDocument.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/RigidBody.h"
#include "core/World.h"
#include "geometry/WorldObject.h"

namespace {

/// FNV-1a 64 offset basis.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
/// FNV-1a 64 prime.
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Hashes the float's raw bytes, so values that compare equal but differ in bits, such as 0.0 and
// -0.0, give different hashes.
void hashFloat(uint64_t& h, float f) {
    unsigned char bytes[sizeof(float)];
    std::memcpy(bytes, &f, sizeof f);
    for (unsigned char b : bytes) {
        h ^= b;
        h *= kFnvPrime;
    }
}

void appendNumber(std::string& out, double v) {
    // JSON has no literal for NaN or infinity, so null keeps the document parseable.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    // Nine significant digits bring any float back to the same value; the per-frame means, which
    // are doubles, are rounded to nine digits.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    out += buf;
}

void appendInt(std::string& out, long long v) {
    out += std::to_string(v);
}

void appendVector(std::string& out, const VECTOR& v) {
    out += '[';
    appendNumber(out, v.x);
    out += ',';
    appendNumber(out, v.y);
    out += ',';
    appendNumber(out, v.z);
    out += ']';
}

void appendQuat(std::string& out, const QUAT& q) {
    out += '[';
    appendNumber(out, q.x);
    out += ',';
    appendNumber(out, q.y);
    out += ',';
    appendNumber(out, q.z);
    out += ',';
    appendNumber(out, q.w);
    out += ']';
}

void appendString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void appendBody(std::string& out, const RigidBody& body) {
    out += "{\"name\":";
    // A body without an object gets an empty name and no label key.
    const auto* object = static_cast<const WorldObject*>(body.userData);
    appendString(out, object != nullptr ? object->name : std::string());
    if (object != nullptr && !object->label.empty()) {
        out += ",\"label\":";
        appendString(out, object->label);
    }
    out += ",\"fixed\":";
    out += body.fixed ? "true" : "false";
    out += ",\"mass\":";
    appendNumber(out, body.mass);
    out += ",\n   \"position\":";
    appendVector(out, body.transform.position);
    out += ",\"orientation\":";
    appendQuat(out, body.transform.orientation);
    out += ",\n   \"linearVelocity\":";
    appendVector(out, body.linearVelocity);
    out += ",\"angularVelocity\":";
    appendVector(out, body.angularVelocity);
    out += '}';
}

}  // namespace

// Bodies are taken in array order, so the same bodies in a different order give a different hash.
uint64_t stateHash(const World& world) {
    uint64_t h = kFnvOffset;
    for (int i = 0; i < world.bodyCount; ++i) {
        const RigidBody& b = *world.bodies[i];
        const TRANSFORM& t = b.transform;
        const float values[] = {t.position.x,       t.position.y,        t.position.z,
                                t.orientation.x,    t.orientation.y,     t.orientation.z,
                                t.orientation.w,    b.linearVelocity.x,  b.linearVelocity.y,
                                b.linearVelocity.z, b.angularVelocity.x, b.angularVelocity.y,
                                b.angularVelocity.z};
        for (float f : values) {
            hashFloat(h, f);
        }
    }
    return h;
}

std::string stateDocument(const StateSummary& s) {
    std::string out;
    out += "{\"app\":";
    appendString(out, s.app);
    out += ",\"frame\":";
    appendInt(out, s.frame);
    out += ",\"framesRun\":";
    appendInt(out, s.framesRun);
    out += ",\"paused\":";
    out += s.paused ? "true" : "false";
    out += ",\n \"constraints\":";
    appendInt(out, s.constraints);
    out += ",\"pairs\":";
    appendInt(out, s.pairs);
    out += ",\"staticVertexTests\":";
    appendInt(out, s.staticVertexTests);
    out += ",\n \"bodies\":[";
    // Without a world the bodies array is empty and the hash printed is the bare offset basis.
    int bodyCount = s.world != nullptr ? s.world->bodyCount : 0;
    for (int i = 0; i < bodyCount; ++i) {
        out += i == 0 ? "\n  " : ",\n  ";
        appendBody(out, *s.world->bodies[i]);
    }
    out += "],\n \"profile\":{\"frames\":";
    appendInt(out, s.framesRun);
    // Means per frame; a run of no frames has spent nothing.
    double frames = s.framesRun > 0 ? static_cast<double>(s.framesRun) : 1.0;
    const struct {
        const char* key;
        double total;
    } phases[] = {{"solveMs", s.totals.solveMs},
                  {"broadPhaseMs", s.totals.broadPhaseMs},
                  {"narrowPhaseMs", s.totals.narrowPhaseMs},
                  {"commitMs", s.totals.commitMs},
                  {"drawMs", s.totals.drawMs}};
    for (const auto& p : phases) {
        out += ",\"";
        out += p.key;
        out += "\":";
        appendNumber(out, p.total / frames);
    }
    out += "},\n \"solver\":";
    appendString(out, s.solver);
    out += ",\"passes\":";
    appendNumber(out, s.passes);
    out += ",\"scene\":";
    if (s.scene.empty()) {
        out += "null";
    } else {
        appendString(out, s.scene);
    }
    out += ",\"sleeping\":";
    appendInt(out, s.sleeping);
    out += ",\n \"hash\":\"";
    char hash[24];
    // %016llx pads with zeros to exactly 16 digits, which the 24-byte buffer holds with its
    // terminator.
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(s.world != nullptr ? stateHash(*s.world) : kFnvOffset));
    out += hash;
    out += "\"}\n";
    return out;
}

bool writeStateDocument(const std::string& path, const std::string& document) {
    if (path == "-") {
        std::fflush(stdout);
        bool ok = std::fwrite(document.data(), 1, document.size(), stdout) == document.size();
        // The second flush reports whether the buffered bytes actually left the stream; both it
        // and the write must succeed.
        return std::fflush(stdout) == 0 && ok;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = std::fwrite(document.data(), 1, document.size(), f) == document.size();
    // fclose writes what is still buffered, so its result counts along with the fwrite's.
    return std::fclose(f) == 0 && ok;
}
