/*
 * Writes the CSV trace through one FILE: open writes the header, each write formats every body of
 * a pass into rows and passes it to put in one call, and close flushes and closes. put keeps the
 * errno of the first failure and skips all later writes, so close reports the earliest error; the
 * destructor closes and discards the reason.
 */
#include "app/StateTrace.h"

#include <cerrno>
#include <cstring>

#include "core/RigidBody.h"
#include "core/World.h"

namespace {

/// Room for one row: three integers and 13 floats of at most 16 characters each.
constexpr int kRowBytes = 320;

}  // namespace

StateTrace::~StateTrace() {
    std::string ignored;
    close(ignored);
}

bool StateTrace::open(const std::string& path, std::string& reason) {
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    failure = 0;
    put(kHeader);
    return true;
}

void StateTrace::write(int pass, int frame, const World& world) {
    if (file == nullptr) {
        return;
    }
    // Reusing rows keeps its capacity from pass to pass.
    rows.clear();
    char row[kRowBytes];
    for (int i = 0; i < world.bodyCount; ++i) {
        const RigidBody& b = *world.bodies[i];
        const VECTOR& p = b.transform.position;
        const QUAT& q = b.transform.orientation;
        const VECTOR& v = b.linearVelocity;
        const VECTOR& w = b.angularVelocity;
        std::snprintf(row, sizeof row,
                      "%d,%d,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", pass,
                      frame, i, p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z);
        rows += row;
    }
    put(rows);
}

void StateTrace::put(const std::string& text) {
    errno = 0;
    if (failure == 0 && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        // EIO stands in when fwrite fails without setting errno, so a failure is never recorded as
        // 0.
        failure = errno != 0 ? errno : EIO;
    }
}

bool StateTrace::close(std::string& reason) {
    if (file == nullptr) {
        return true;
    }
    errno = 0;
    // A flush or close error is kept only when no earlier write failed.
    if (std::fflush(file) != 0 && failure == 0) {
        failure = errno != 0 ? errno : EIO;
    }
    if (std::fclose(file) != 0 && failure == 0) {
        failure = errno != 0 ? errno : EIO;
    }
    file = nullptr;
    if (failure != 0) {
        reason = std::strerror(failure);
        return false;
    }
    return true;
}
