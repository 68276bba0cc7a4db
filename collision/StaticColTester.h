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
// the terrain's world corners and normals come from a table kept by the manager, the octree
// lists each face and edge once, and faces of one normal share their support lookup.
#pragma once

#include <span>
#include <vector>

#include "core/Transform.h"
#include "core/Vector.h"

class OctreeNode;
class Polyhedron;
class TerrainFaces;
class FlatOctree;

/// The lists and buffers a test fills. One set serves every tester of a manager, as tests
/// run one after another, and is sized when the terrain is registered so that no test ever
/// grows it: a frame takes nothing from the heap.
struct StaticScratch {
    std::vector<int> faces;            // terrain faces near the box
    std::vector<int> edges;            // terrain edges near the box
    std::vector<VECTOR> faceCorners;   // corners of the terrain face under test, world
    std::vector<VECTOR> shapeCorners;  // corners of a face of the moving shape, its frame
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

    OctreeNode* node = nullptr;               // where this pair's queries start, kept between frames
    TerrainFaces* terrainFaces = nullptr;     // the static shape's faces in the world, when kept
    FlatOctree* flatOctree = nullptr;         // node's tree over flat arrays, for the queries
    const Polyhedron* staticShape = nullptr;  // the terrain's shape
    const Polyhedron* movingShape = nullptr;  // the moving object's shape
    StaticScratch* scratch = nullptr;         // buffers shared with the manager's other testers; null: own
    std::span<const int> faceList;            // terrain faces near the box, last test;
                                              // in the scratch: valid until the next test sharing it
    std::span<const int> edgeList;            // terrain edges near the box, last test; likewise
    StaticColTester* poolNext = nullptr;      // by the pool
    StaticColTester* poolPrev = nullptr;      // by the pool

  private:
    /// State of one test call shared by its vertex and edge tests.
    struct Probe {
        explicit Probe(const TRANSFORM& movingPose) : moving(movingPose) {}

        PoseMapping moving;               // the moving shape's pose (toWorld) and its inverse (toLocal)
        std::span<const VECTOR> corners;  // corners of the face under test, world
        VECTOR d;                         // into the face, moving frame
        VECTOR q;                         // the face's first corner, moving frame
        VECTOR n;                         // the face's unit normal, world
        float best = 0.0f;                // deepest penetration found (m)
        int vertexTests = 0;              // vertex tests run by this call
        VECTOR pointA;                    // deepest contact so far: on the terrain, world
        VECTOR normalA;                   // terrain's outward normal
        VECTOR pointB;                    // on the moving shape, world
        VECTOR normalB;                   // -normalA
    };

    /// -1: v is above the face plane or shallower than the best; 0: deep enough but its
    /// projection lies outside the face; 1: a new deepest contact.
    static int testVertex(const VECTOR& v, Probe& probe);
    /// The face set up in probe (d, q, corners, n): its support vertex and, when that lies
    /// deep enough beside the face, every vertex.
    void testFace(Probe& probe, const VECTOR& support, bool& found) const;
    /// Static edge e0 -> e1 (moving frame, m its outward normal in the world) against every
    /// face of the moving shape; a deeper crossing replaces the outputs but sets no contact.
    void testEdge(const VECTOR& e0, const VECTOR& e1, const VECTOR& m, Probe& probe,
                  std::vector<VECTOR>& shapeCorners);

    StaticScratch ownScratch;  // used without a shared scratch
};
