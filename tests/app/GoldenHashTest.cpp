// The results that must not change by a single bit unless a change means them to: the state
// hashes of the demo, the pile cold at 64 and 256 boxes, the pile warm at 256 and a shipped
// scene. A commit that changes one on purpose says why and updates it here; any other change
// of these figures is a fault. The build runs this test with and without AVX2, whose passes
// must give the same bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DemoProcess.h"

namespace {

struct GoldenRun {
    const char* name;
    std::vector<std::string> arguments;  // besides --headless --quiet --state -
    const char* hash;
};

/// The 16 hex digits after the document's "hash" key, or "" when there are none.
std::string hashOf(const std::string& document) {
    const std::string key = "\"hash\":\"";
    const size_t at = document.find(key);
    return at == std::string::npos ? std::string() : document.substr(at + key.size(), 16);
}

TEST(GoldenHashes, EveryHeldRunGivesItsHash) {
    const GoldenRun runs[] = {
        {"demo, 1200 frames", {"--frames", "1200"}, "5cf719a8f9b4ce72"},
        {"pile of 64, cold", {"--app", "pile", "--count", "64"}, "463f18547e657307"},
        {"pile of 256, cold", {"--app", "pile", "--count", "256"}, "eda9cc46f75158b7"},
        {"pile of 256, warm", {"--app", "pile", "--count", "256", "--solver", "warm"}, "f0af531f6817edc3"},
        {"Newton's cradle scene, 600 frames",
         {"--scene", "scenes/newtons-cradle.json", "--frames", "600"},
         "a2488279b681b394"},
    };
    for (const GoldenRun& run : runs) {
        SCOPED_TRACE(run.name);
        std::vector<std::string> arguments = {"--headless", "--quiet", "--state", "-"};
        arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
        const DemoRun result = runDemo(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(hashOf(result.out), run.hash);
    }
}

}  // namespace
