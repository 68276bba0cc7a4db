// The state document written at exit (--state): the run's counters, every body's committed
// state in creation order, the mean cost of each phase of the world step per frame, the
// solver's mode and mean passes, the scene file run, and a hash of the committed state, as one JSON object
// with its keys in a fixed order.
#pragma once

#include <cstdint>
#include <string>

class World;

/// Time spent in each phase over a run (ms, totals).
struct PhaseTotals {
    double solveMs = 0.0;        // solver
    double broadPhaseMs = 0.0;   // both broad phases and prunes
    double narrowPhaseMs = 0.0;  // both managers' updateAll
    double commitMs = 0.0;       // commit, dead constraint removal, reclaim
    double drawMs = 0.0;         // draw and present (0 headless)
};

struct StateSummary {
    std::string app;               // "demo", "viewer", "stress" or "pile"
    int frame = 0;                 // the application's frame counter
    int framesRun = 0;             // passes of the frame loop
    bool paused = true;            // run state at exit
    int constraints = 0;           // live constraints
    int pairs = 0;                 // pairs of both collision managers at the last update
    int staticVertexTests = 0;     // vertex tests of the static manager at the last update
    const World* world = nullptr;  // the bodies
    PhaseTotals totals;            // divided by framesRun in the document
    std::string solver = "cold";   // the solver's mode at exit: "cold" or "warm"
    double passes = 0.0;           // mean solver passes per step over the run
    std::string scene;             // the scene file run, as given; empty for the built-in scenes
    int sleeping = 0;              // bodies asleep at exit (none sleep yet)
};

/// FNV-1a 64 over the bytes of every body's committed position, orientation, linear and
/// angular velocity (13 floats per body, in body order, in memory byte order).
uint64_t stateHash(const World& world);

/// The document, ending in a newline. Floats use %.9g so that they read back to the same
/// value; NaN and infinity are written as null.
std::string stateDocument(const StateSummary& summary);

/// Writes the document to path ("-" is standard output). False when the file cannot be written.
bool writeStateDocument(const std::string& path, const std::string& document);
