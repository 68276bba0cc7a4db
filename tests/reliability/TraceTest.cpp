// The demo followed through the real binary's --keys and --trace: a reset typed in the middle
// of a run starts the scene over exactly as a fresh start does, and over 20 s of the demo no
// body moves further in one frame than its speed carries it (no teleport out of a contact).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DemoProcess.h"

namespace {

/// How far a body may end from where a fresh run leaves it after the same updates (m).
constexpr float kResetTolerance = 0.05f;
/// Movement in one frame beyond what the faster of the two speeds covers (m).
constexpr double kTeleportSlack = 0.25;

/// One row of a trace: a body's position and linear velocity after a pass.
struct TraceRow {
    int pass = 0;
    int body = 0;
    double p[3] = {0, 0, 0};
    double v[3] = {0, 0, 0};
};

/// The rows of a trace file; empty when its header is not the documented one.
std::vector<TraceRow> readTrace(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::vector<TraceRow> rows;
    if (!std::getline(in, line) || line != "pass,frame,body,x,y,z,qx,qy,qz,qw,vx,vy,vz,wx,wy,wz") {
        return rows;
    }
    while (std::getline(in, line)) {
        std::vector<double> f;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');) {
            f.push_back(std::stod(cell));
        }
        if (f.size() != 16) {
            return {};
        }
        TraceRow r;
        r.pass = static_cast<int>(f[0]);
        r.body = static_cast<int>(f[2]);
        for (int k = 0; k < 3; ++k) {
            r.p[k] = f[3 + k];
            r.v[k] = f[10 + k];
        }
        rows.push_back(r);
    }
    return rows;
}

double length(const double* a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

TEST(Trace, ResetTypedMidRunStartsTheSceneOver) {
    ScratchDirectory dir("reset");
    ASSERT_FALSE(dir.path().empty());
    const auto after = [&](std::vector<std::string> args, const char* file) {
        args.insert(args.end(), {"--headless", "--quiet", "--state", (dir.path() / file).string()});
        DemoRun run = runDemo(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readStateFile(dir.path() / file);
    };
    // The reset comes before the update of pass 1200, so 150 updates follow it.
    StateFigures reset = after({"--frames", "1349", "--keys", "1200:c"}, "reset.json");
    StateFigures fresh = after({"--frames", "150"}, "fresh.json");
    ASSERT_TRUE(reset.parsed && fresh.parsed);
    EXPECT_EQ(reset.frame, fresh.frame);
    ASSERT_EQ(reset.bodies.size(), fresh.bodies.size());
    for (size_t i = 0; i < fresh.bodies.size(); ++i) {
        SCOPED_TRACE(fresh.bodies[i].name);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(reset.bodies[i].position[k], fresh.bodies[i].position[k], kResetTolerance)
                << "body " << i;
        }
    }
}

TEST(Trace, NoBodyMovesFurtherInAFrameThanItsSpeedAllows) {
    struct StepCase {
        const char* dt;
        double seconds;
        int frames;  // 20 s of the demo
    };
    const StepCase cases[] = {{"1/60", 1.0 / 60.0, 1200}, {"1/45", 1.0 / 45.0, 900}};
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.dt);
        ScratchDirectory dir("trace");
        ASSERT_FALSE(dir.path().empty());
        const std::filesystem::path trace = dir.path() / "trace.csv";
        DemoRun run = runDemo({"--headless", "--quiet", "--dt", c.dt, "--frames", std::to_string(c.frames),
                               "--trace", trace.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<TraceRow> rows = readTrace(trace);
        ASSERT_FALSE(rows.empty()) << "a trace with the documented header";
        EXPECT_EQ(rows.back().pass, c.frames);
        std::map<int, TraceRow> last;  // each body's row of the previous pass
        int jumps = 0;
        for (const TraceRow& r : rows) {
            auto before = last.find(r.body);
            if (before != last.end()) {
                const TraceRow& b = before->second;
                const double d[3] = {r.p[0] - b.p[0], r.p[1] - b.p[1], r.p[2] - b.p[2]};
                const double allowed = std::fmax(length(b.v), length(r.v)) * c.seconds + kTeleportSlack;
                if (length(d) > allowed && ++jumps <= 5) {
                    ADD_FAILURE() << "body " << r.body << " moves " << length(d) << " m at pass " << r.pass
                                  << ", its speed allows " << allowed << " m";
                }
            }
            last[r.body] = r;
        }
        EXPECT_EQ(jumps, 0);
        EXPECT_EQ(last.size(), 33u) << "the terrain and the 32 moving bodies";
    }
}

}  // namespace
