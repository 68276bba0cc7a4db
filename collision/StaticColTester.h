// StaticColTester: tests one moving object's convex shape against the static terrain, a
// non-convex triangle mesh indexed by an octree. The octree gives the terrain faces and
// edges near the object's box. For each face the shape's vertex reaching farthest towards it
// (from the support table of the unshrunk shape) is tested against the face; static edges
// are tested against the faces of the shape. The deepest penetration becomes the contact.
//
// Frames: the terrain is taken at its own pose (the world frame when it stands at the
// identity); R maps the moving shape's frame to the world (its pose, toWorld) and R^-1 back
// (toLocal). Terms: n the unit normal of a terrain face, d = R^-1(-n) the direction into the
// face in the moving frame, Q the face's first corner in the moving frame, o = (v - Q).d the
// depth of a moving point v below the face plane, best the deepest o found so far.
//
// A test costs what the faces cost, so it avoids repeated work without changing a result:
// the terrain's world corners and normals come from a table kept by the manager; faces of
// one normal share their support lookup; and a face that the octree lists again (once per
// leaf holding it) replays its first test, where only the comparisons with best can come out
// differently, as best only grows.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "core/Transform.h"
#include "core/Vector.h"

class OctreeNode;
class Polyhedron;
class TerrainFaces;
class FlatOctree;

/// What one vertex test found before the comparison with the best depth, which is all that
/// changes when the same face comes up again in one test.
struct VertexResult {
    float depth = 0.0f;  // o of the vertex below the face plane
    int inside = -1;     // its projection lies inside the face: 1, outside: 0, not tested yet: -1
    VECTOR pointA;       // inside: the projection, world
    VECTOR pointB;       // inside: the vertex, world
};

/// One terrain face's first test within a test call, replayed when the octree lists the face
/// again (it lists a face once for every leaf that holds it).
struct FaceResult {
    VECTOR d;                 // direction into the face, moving frame
    VECTOR q;                 // the face's first corner, moving frame
    VECTOR support;           // the support vertex tested first
    VertexResult supportResult;
    int firstVertex = -1;     // results of the every-vertex pass in vertexResults; -1 none kept
    // Deepest depth among the first test's vertices that lay inside the face (-inf none, +inf
    // when one was NaN): a replay against a deeper best changes nothing but the count.
    float reach = -std::numeric_limits<float>::infinity();
};

/// The lists and buffers a test fills. One set serves every tester of a manager, as tests
/// run one after another, and is sized when the terrain is registered so that no test ever
/// grows it: a frame takes nothing from the heap.
struct StaticScratch {
    std::vector<int> faces;            // terrain faces near the box (repeats possible)
    std::vector<int> edges;            // terrain edges near the box
    std::vector<VECTOR> faceCorners;   // corners of the terrain face under test, world
    std::vector<VECTOR> shapeCorners;  // corners of a face of the moving shape, its frame
    std::vector<uint32_t> faceCall;    // per terrain face: the call whose faceResults holds it
    std::vector<int> faceResultOf;     // per terrain face: its entry in faceResults for that call
    std::vector<FaceResult> faceResults;      // faces tested in the current call (capacity kept)
    std::vector<VertexResult> vertexResults;  // their every-vertex passes: the first vertexResultCount
                                              // (sized once; a pass writes every entry it takes)
    size_t vertexResultCount = 0;      // entries of vertexResults taken in the current call
    uint32_t call = 0;                 // the current test call
};

class StaticColTester final {
public:
    void setShapes(const Polyhedron* staticShape, const Polyhedron* movingShape);
    /// Tests the moving shape (at its pose) against the terrain faces and edges near the box
    /// (world frame). True when a vertex lies below a face inside it; the outputs then hold
    /// the deepest contact: pointA on the terrain, pointB on the moving shape, normalA the
    /// terrain's outward normal and normalB = -normalA. Every vertex test counts in
    /// vertexTests.
    bool test(const VECTOR& boxMin, const VECTOR& boxMax, int& vertexTests, VECTOR& pointA, VECTOR& normalA,
              VECTOR& pointB, VECTOR& normalB);

    OctreeNode* node = nullptr;                 // where this pair's queries start, kept between frames
    TerrainFaces* terrainFaces = nullptr;       // the static shape's faces in the world, when kept
    const FlatOctree* flatOctree = nullptr;     // node's tree over flat arrays, for the queries
    const Polyhedron* staticShape = nullptr;    // the terrain's shape
    const Polyhedron* movingShape = nullptr;    // the moving object's shape
    StaticScratch* scratch = nullptr;           // buffers shared with the manager's other testers; null: own
    std::span<const int> faceList;              // terrain faces near the box, last test (repeats possible);
                                                // in the scratch: valid until the next test sharing it
    std::span<const int> edgeList;              // terrain edges near the box, last test; likewise
    StaticColTester* poolNext = nullptr;        // by the pool
    StaticColTester* poolPrev = nullptr;        // by the pool

private:
    /// State of one test call shared by its vertex and edge tests.
    struct Probe {
        explicit Probe(const TRANSFORM& movingPose) : moving(movingPose) {}

        PoseMapping moving;    // the moving shape's pose (toWorld) and its inverse (toLocal)
        std::span<const VECTOR> corners;  // corners of the face under test, world
        VECTOR d;              // into the face, moving frame
        VECTOR q;              // the face's first corner, moving frame
        VECTOR n;              // the face's unit normal, world
        float best = 0.0f;     // deepest penetration found (m)
        int vertexTests = 0;   // vertex tests run by this call
        VECTOR pointA;         // deepest contact so far: on the terrain, world
        VECTOR normalA;        // terrain's outward normal
        VECTOR pointB;         // on the moving shape, world
        VECTOR normalB;        // -normalA
    };

    /// -1: v is above the face plane or shallower than the best; 0: deep enough but its
    /// projection lies outside the face; 1: a new deepest contact. What does not depend on the
    /// best depth is kept in result: computed there unless known, as it is when the face is
    /// tested again within one call.
    static int testVertex(const VECTOR& v, Probe& probe, VertexResult& result, bool known);
    /// The face set up in probe (d, q, corners, n): its support vertex and, beside the face,
    /// every vertex. With a recorded result the first test's findings are reused; kept is the
    /// scratch whose vertexResults hold the every-vertex passes, null to keep none.
    void testFace(Probe& probe, FaceResult* record, bool replay, StaticScratch* kept, bool& found) const;
    /// Raises record.reach to a result that lay inside the face.
    static void noteReach(FaceResult& record, const VertexResult& result);
    /// Static edge e0 -> e1 (moving frame, m its outward normal in the world) against every
    /// face of the moving shape; a deeper crossing replaces the outputs but sets no contact.
    void testEdge(const VECTOR& e0, const VECTOR& e1, const VECTOR& m, Probe& probe,
                  std::vector<VECTOR>& shapeCorners);

    StaticScratch ownScratch;  // used without a shared scratch
};
