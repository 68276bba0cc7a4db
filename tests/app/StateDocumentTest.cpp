/*
 * Tests the writing of a run's state as JSON and the hash of that state. stateDocument turns a
 * StateSummary and its world's bodies into one object with keys in a fixed order. Floats are
 * printed so they round-trip, non-finite values become null, and profile totals are divided by the
 * frames run. The object ends with a 16-digit lower-case hex hash. stateHash folds each body's
 * committed pose and velocities into FNV-1a; mass and predicted velocities stay out of it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/StateDocument.h"
#include "core/RigidBody.h"
#include "core/World.h"
#include "geometry/WorldObject.h"

namespace {

/// Two bodies with known committed state; the second has a NaN velocity.
struct TwoBodies {
    // The ground keeps the default pose and zero velocities, which the expected "[0,0,0]" and
    // "[0,0,0,1]" strings rely on.
    TwoBodies() : groundBody(&ground), boxBody(&box) {
        ground.name = "assets\\terrain.3ds";
        box.name = "assets\\box.3ds";
        groundBody.fixed = true;
        groundBody.mass = 1000.0f;
        boxBody.mass = 0.25f;
        boxBody.transform.position = VECTOR(1.5f, -2.0f, 0.1f);
        boxBody.transform.orientation = QUAT(0.0f, 0.0f, 0.70710677f, 0.70710677f);
        // The NaN and the infinity below must each come out as null.
        boxBody.linearVelocity = VECTOR(std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f);
        boxBody.angularVelocity = VECTOR(0.0f, std::numeric_limits<float>::infinity(), 3.0f);
        world.addBody(&groundBody);
        world.addBody(&boxBody);
    }
    WorldObject ground;
    WorldObject box;
    RigidBody groundBody;
    RigidBody boxBody;
    World world;
};

// A missing text records a failure but still returns npos, so the caller carries on.
size_t find(const std::string& doc, const char* text) {
    size_t at = doc.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at;
}

}  // namespace

TEST(StateDocument, KeysInOrderWithRoundTripFloatsAndNullForNonFinite) {
    TwoBodies scene;
    StateSummary s;
    s.app = "demo";
    s.frame = 7;
    s.framesRun = 4;
    s.paused = false;
    s.constraints = 23;
    s.pairs = 5;
    s.staticVertexTests = 678;
    s.world = &scene.world;
    // Totals are divided by framesRun: 2.0 / 4 gives the 0.5 and 1.0 / 4 the 0.25 expected in the
    // profile.
    s.totals.solveMs = 2.0;
    s.totals.broadPhaseMs = 1.0;
    s.solver = "warm";
    s.passes = 3.5;
    std::string doc = stateDocument(s);

    const char* keys[] = {
        "{\"app\":\"demo\"",
        "\"frame\":7",
        "\"framesRun\":4",
        "\"paused\":false",
        "\"constraints\":23",
        "\"pairs\":5",
        "\"staticVertexTests\":678",
        "\"bodies\":[",
        "{\"name\":\"assets\\\\terrain.3ds\",\"fixed\":true,\"mass\":1000",
        "\"position\":[0,0,0]",
        "\"orientation\":[0,0,0,1]",
        "\"linearVelocity\":[0,0,0]",
        "\"angularVelocity\":[0,0,0]",
        "{\"name\":\"assets\\\\box.3ds\",\"fixed\":false,\"mass\":0.25",
        "\"position\":[1.5,-2,0.100000001]",
        "\"orientation\":[0,0,0.707106769,0.707106769]",
        "\"linearVelocity\":[null,0,-1]",
        "\"angularVelocity\":[0,null,3]",
        "\"profile\":{\"frames\":4,\"solveMs\":0.5,\"broadPhaseMs\":0.25,\"narrowPhaseMs\":0,"
        "\"commitMs\":0,\"drawMs\":0}",
        "\"solver\":\"warm\",\"passes\":3.5,\"scene\":null,\"sleeping\":0",
        "\"hash\":\""};
    // Each search starts where the last key matched, so the keys must appear in this order.
    size_t last = 0;
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        size_t at = doc.find(key, last);
        ASSERT_NE(at, std::string::npos) << doc;
        last = at;
    }
    // 16 lower-case hex digits, then the end of the object.
    size_t h = find(doc, "\"hash\":\"") + 8;
    // h points just past the eight characters of "hash":".
    std::string hex = doc.substr(h, 16);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    // After the digits come only the closing quote, the brace and a newline.
    EXPECT_EQ(doc.substr(h + 16), "\"}\n");
}

// A scene file's run names the file, and its bodies carry the file's names beside the model's.
TEST(StateDocument, SceneRunNamesTheFileAndLabelsTheBodies) {
    TwoBodies scene;
    scene.box.name = "box";
    // The embedded quotes must be escaped, and only the body that has a label gets a label key,
    // between name and fixed.
    scene.box.label = "left \"block\"";
    StateSummary s;
    s.world = &scene.world;
    s.scene = "scenes/ramp.json";
    const std::string doc = stateDocument(s);
    EXPECT_NE(doc.find("{\"name\":\"assets\\\\terrain.3ds\",\"fixed\":true"), std::string::npos) << doc;
    EXPECT_NE(doc.find("{\"name\":\"box\",\"label\":\"left \\\"block\\\"\",\"fixed\":false"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("\"scene\":\"scenes/ramp.json\",\"sleeping\":0,\n \"hash\""), std::string::npos)
        << doc;
}

TEST(StateDocument, HashIsFnv1aOverTheCommittedFloats) {
    World empty;
    // With no bodies nothing is folded in, so the hash is the starting value.
    EXPECT_EQ(stateHash(empty), 14695981039346656037ull);  // the FNV-1a 64 offset basis

    // One body at rest at the identity pose: the floats 0,0,0, 0,0,0,1, 0,0,0, 0,0,0.
    WorldObject object;
    RigidBody resting(&object);
    World one;
    one.addBody(&resting);
    EXPECT_EQ(stateHash(one), 0x8e7a751cc4520f38ull);

    TwoBodies a;
    TwoBodies b;
    EXPECT_EQ(stateHash(a.world), stateHash(b.world));
    // Forces, predictions and masses do not enter the hash; committed state does.
    b.boxBody.newLinearVelocity = VECTOR(9.0f, 9.0f, 9.0f);
    b.boxBody.mass = 2.0f;
    EXPECT_EQ(stateHash(a.world), stateHash(b.world));
    // A one-step change in a committed float is enough to change the hash.
    b.boxBody.transform.position.z = std::nextafter(0.1f, 1.0f);
    EXPECT_NE(stateHash(a.world), stateHash(b.world));
}
