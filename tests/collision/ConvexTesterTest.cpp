// The convex closest-feature tester against brute-force distances of random shape pairs,
// and its documented special cases with features set by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ConvexShapes.h"
#include "RecordingDraw.h"
#include "TestUtil.h"
#include "collision/ConvexPolyhedronColTester.h"

namespace {

using Tester = ConvexPolyhedronColTester;

/// Search limit of a fresh search in these tests (the stress demo's limit).
constexpr int kFreshLimit = 100;
/// Search limit per frame of a tracked pair (the moving-body manager's limit).
constexpr int kFrameLimit = 20;
/// Agreement required between the tester's distance and the brute-force one (m).
constexpr double kDistanceTolerance = 1e-3;
/// Pairs closer than this are not used as separated pairs (m).
constexpr double kMinimumGap = 1e-3;

void place(TestShape& s, const TRANSFORM& t) {
    s.poly.setPose(t);
}

TRANSFORM at(float x, float y, float z, QUAT q = QUAT()) {
    TRANSFORM t;
    t.position = VECTOR(x, y, z);
    t.orientation = q;
    return t;
}

bool converged(Tester::Result r) {
    return r == Tester::Done || r == Tester::Settled;
}

struct Points {
    VECTOR pointA, normalA, pointB, normalB;
};

Points closest(Tester& t) {
    Points p;
    t.closestPoints(p.pointA, p.normalA, p.pointB, p.normalB);
    return p;
}

/// The eight shapes, one set per side so that a shape can meet a copy of itself. The cone's
/// apex and the second globe's poles have 20 edges, more than a vertex caches; the flat
/// prism's caps have 70 loop edges, more than a face caches.
std::vector<std::unique_ptr<TestShape>> makeShapes() {
    std::vector<std::unique_ptr<TestShape>> v;
    for (int i = 0; i < 8; ++i) {
        v.push_back(std::make_unique<TestShape>());
    }
    makeBox(*v[0], 0.5f, 0.7f, 0.4f);
    makeWedge(*v[1], 0.8f, 0.6f, 0.5f, false);
    makePrism(*v[2], 12, 0.6f, 0.7f);
    makeGlobe(*v[3], 8, 6, 0.7f);
    makeTetrahedron(*v[4], VECTOR(0.8f, 0.0f, -0.3f), VECTOR(-0.4f, 0.7f, -0.3f), VECTOR(-0.4f, -0.7f, -0.3f),
                    VECTOR(0.0f, 0.0f, 0.9f));
    makeCone(*v[5], 20, 0.7f, 0.6f);
    makePrism(*v[6], 70, 0.8f, 0.3f);
    makeGlobe(*v[7], 20, 8, 0.6f);
    v[6]->name = "disc";
    v[7]->name = "fine globe";
    return v;
}

class Rng {
  public:
    explicit Rng(unsigned seed) : gen(seed) {}
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    int index(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); }
    /// Uniformly distributed rotation (Shoemake).
    QUAT rotation() {
        const double u1 = uniform(0.0f, 1.0f);
        const double a = 2.0 * 3.14159265358979 * uniform(0.0f, 1.0f);
        const double b = 2.0 * 3.14159265358979 * uniform(0.0f, 1.0f);
        const double s1 = std::sqrt(1.0 - u1);
        const double s2 = std::sqrt(u1);
        return QUAT(static_cast<float>(s1 * std::sin(a)), static_cast<float>(s1 * std::cos(a)),
                    static_cast<float>(s2 * std::sin(b)), static_cast<float>(s2 * std::cos(b)));
    }
    VECTOR direction() {
        for (;;) {
            const VECTOR v(uniform(-1.0f, 1.0f), uniform(-1.0f, 1.0f), uniform(-1.0f, 1.0f));
            const float l = length(v);
            if (l > 0.1f && l <= 1.0f) {
                return v * (1.0f / l);
            }
        }
    }

  private:
    std::mt19937 gen;
};

struct GroundTruthStats {
    int pairs = 0;
    double worstError = 0.0;
};

/// Checks a converged search against the brute-force distance: the closest points lie on
/// the two shapes, their distance is the true one, and the normals run from A to B.
void checkAgainstTruth(Tester& tester, const TestShape& a, const TestShape& b, double truth,
                       GroundTruthStats& stats) {
    const Points p = closest(tester);
    const double dist = length(p.pointB - p.pointA);
    const double error = std::fabs(dist - truth);
    ++stats.pairs;
    stats.worstError = std::max(stats.worstError, error);
    EXPECT_LE(error, kDistanceTolerance)
        << "truth " << truth << " tester " << dist << " types " << static_cast<int>(tester.sideA.type) << "/"
        << static_cast<int>(tester.sideB.type);
    EXPECT_LE(outsideDistance(a, a.poly.pose(), p.pointA), kDistanceTolerance);
    EXPECT_LE(outsideDistance(b, b.poly.pose(), p.pointB), kDistanceTolerance);
    EXPECT_TRUE(near(p.normalB, -p.normalA, 1e-6f));
    if (dist > 1e-3) {
        EXPECT_TRUE(near(p.normalA, (p.pointB - p.pointA) * static_cast<float>(1.0 / dist), 1e-3f));
    }
}

TEST(ConvexTester, MatchesBruteForceDistanceOnRandomPairs) {
    std::vector<std::unique_ptr<TestShape>> setA = makeShapes();
    std::vector<std::unique_ptr<TestShape>> setB = makeShapes();
    const int shapeCount = static_cast<int>(setA.size());
    Rng rng(20240611u);
    Tester tester;
    GroundTruthStats fresh;
    GroundTruthStats tracked;
    int separatedPairs = 0;
    int trackedPairs = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        TestShape& a = *setA[rng.index(shapeCount)];
        TestShape& b = *setB[rng.index(shapeCount)];
        place(a, at(0.0f, 0.0f, 0.0f, rng.rotation()));
        place(b,
              TRANSFORM{rng.rotation(), rng.direction() * rng.uniform(0.8f, 3.0f), VECTOR(1.0f, 1.0f, 1.0f)});
        const double truth = bruteDistance(a, a.poly.pose(), b, b.poly.pose(), kMinimumGap);
        if (truth < 0.0) {
            continue;
        }
        ++separatedPairs;
        SCOPED_TRACE(std::string("trial ") + std::to_string(trial) + ": " + a.name + " vs " + b.name);

        // A reused tester starts again from vertex 0 against vertex 0.
        tester.setPolyhedra(&a.poly, &b.poly);
        const Tester::Result r = tester.findClosestFeatures(kFreshLimit);
        if (!converged(r)) {
            continue;
        }
        checkAgainstTruth(tester, a, b, truth, fresh);

        // Resumed without motion: one step confirms the same features.
        const Feature fa = tester.sideA.feature;
        const Feature fb = tester.sideB.feature;
        const FeatureType ta = tester.sideA.type;
        const FeatureType tb = tester.sideB.type;
        EXPECT_EQ(tester.findClosestFeatures(1), r);
        EXPECT_EQ(tester.sideA.feature.index, fa.index);
        EXPECT_EQ(tester.sideB.feature.index, fb.index);
        EXPECT_EQ(tester.sideA.type, ta);
        EXPECT_EQ(tester.sideB.type, tb);

        // A small motion with a new pose stamp: the caches refill and the search follows.
        TRANSFORM moved = b.poly.pose();
        moved.position += rng.direction() * 0.03f;
        moved.orientation =
            product(QUAT(0.01f * rng.uniform(-1.0f, 1.0f), 0.01f, 0.0f, 1.0f), moved.orientation);
        place(b, moved);
        const double movedTruth = bruteDistance(a, a.poly.pose(), b, b.poly.pose(), kMinimumGap);
        if (movedTruth < 0.0) {
            continue;
        }
        ++trackedPairs;
        if (converged(tester.findClosestFeatures(kFrameLimit))) {
            checkAgainstTruth(tester, a, b, movedTruth, tracked);
        }
    }
    std::printf(
        "ground truth: %d of %d separated pairs converged, %d of %d after a small motion; worst error %.3g"
        " and %.3g\n",
        fresh.pairs, separatedPairs, tracked.pairs, trackedPairs, fresh.worstError, tracked.worstError);
    EXPECT_GE(fresh.pairs, separatedPairs * 95 / 100) << "too few searches converged";
    EXPECT_GE(tracked.pairs, trackedPairs * 95 / 100) << "too few tracked searches converged";
}

TEST(ConvexTester, DeepOverlapNeverReportsADistance) {
    std::vector<std::unique_ptr<TestShape>> setA = makeShapes();
    std::vector<std::unique_ptr<TestShape>> setB = makeShapes();
    const int shapeCount = static_cast<int>(setA.size());
    Rng rng(7u);
    Tester tester;
    int overlapping = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        TestShape& a = *setA[rng.index(shapeCount)];
        TestShape& b = *setB[rng.index(shapeCount)];
        place(a, at(0.0f, 0.0f, 0.0f, rng.rotation()));
        place(b,
              TRANSFORM{rng.rotation(), rng.direction() * rng.uniform(0.0f, 1.2f), VECTOR(1.0f, 1.0f, 1.0f)});
        // Only pairs that overlap by more than a touch.
        if (bruteDistance(a, a.poly.pose(), b, b.poly.pose(), -1e-3) >= 0.0) {
            continue;
        }
        ++overlapping;
        SCOPED_TRACE(std::string("trial ") + std::to_string(trial) + ": " + a.name + " vs " + b.name);
        tester.setPolyhedra(&a.poly, &b.poly);
        // Frames of the moving-body manager: never closest features while overlapping.
        for (int frame = 0; frame < 5; ++frame) {
            const Tester::Result r = tester.findClosestFeatures(kFrameLimit);
            EXPECT_TRUE(r == Tester::Penetrating || r == Tester::Continue) << "result " << r;
            if (r == Tester::Penetrating) {
                break;
            }
        }
    }
    EXPECT_GT(overlapping, 500);
}

/// Features ending a search on two set-ups with a known answer.
struct KnownCase {
    const char* name;
    void (*buildA)(TestShape&);
    TRANSFORM poseA;
    void (*buildB)(TestShape&);
    TRANSFORM poseB;
    float distance;  // between the closest points
    VECTOR normalA;  // expected unit normal from A towards B
    bool edgeEdge;   // both sides end on edges
};

void unitCube(TestShape& s) {
    makeBox(s, 0.5f, 0.5f, 0.5f);
}
/// Ridge along x at local z = -0.5, flat top at +0.5.
void ridgeDown(TestShape& s) {
    makeWedge(s, 0.8f, 0.6f, 0.5f, true);
}
/// Ridge along x at local z = +0.5, flat bottom at -0.5.
void ridgeUp(TestShape& s) {
    makeWedge(s, 0.8f, 0.6f, 0.5f, false);
}

/// Rotation by a quarter turn about z.
const QUAT kQuarterZ(0.0f, 0.0f, 0.70710678f, 0.70710678f);

TEST(ConvexTester, KnownClosestFeatures) {
    const KnownCase cases[] = {
        {"unit cubes one above the other with a gap of 1", unitCube, at(0.0f, 0.0f, 0.0f), unitCube,
         at(0.0f, 0.0f, 2.0f), 1.0f, VECTOR(0.0f, 0.0f, 1.0f), false},
        {"crossing ridges 0.5 apart", ridgeDown, at(0.0f, 0.0f, 1.0f), ridgeUp,
         at(0.0f, 0.0f, -0.5f, kQuarterZ), 0.5f, VECTOR(0.0f, 0.0f, -1.0f), true},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestShape a;
        TestShape b;
        c.buildA(a);
        c.buildB(b);
        place(a, c.poseA);
        place(b, c.poseB);
        Tester tester;
        tester.setPolyhedra(&a.poly, &b.poly);
        const Tester::Result r = tester.findClosestFeatures(kFreshLimit);
        ASSERT_TRUE(converged(r)) << "result " << r;
        const Points p = closest(tester);
        EXPECT_NEAR(length(p.pointB - p.pointA), c.distance, 1e-5f);
        EXPECT_TRUE(near(p.normalA, c.normalA, 1e-5f));
        if (c.edgeEdge) {
            EXPECT_EQ(r, Tester::Done);
            EXPECT_EQ(tester.sideA.type, FeatureType::Edge);
            EXPECT_EQ(tester.sideB.type, FeatureType::Edge);
            EXPECT_TRUE(near(tester.sideA.feature.witness, VECTOR(0.0f, 0.0f, 0.5f), 1e-5f));
            EXPECT_TRUE(near(tester.sideB.feature.witness, VECTOR(0.0f, 0.0f, 0.0f), 1e-5f));
        }
    }
}

int vertexAt(const Polyhedron& p, const VECTOR& x) {
    for (size_t i = 0; i < p.vertices.size(); ++i) {
        if (lengthSq(p.vertices[i].position - x) < 1e-10f) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int edgeBetween(const Polyhedron& p, const VECTOR& x, const VECTOR& y) {
    const int u = vertexAt(p, x);
    const int v = vertexAt(p, y);
    for (size_t i = 0; i < p.edges.size(); ++i) {
        const PolyEdge& e = p.edges[i];
        if ((e.from == u && e.to == v) || (e.from == v && e.to == u)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int faceWithNormal(const Polyhedron& p, const VECTOR& n) {
    for (size_t i = 0; i < p.faces.size(); ++i) {
        if (near(p.faces[i].normal, n, 1e-5f)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

/// Two unit vectors perpendicular to `axis` and to each other.
void perpendiculars(const VECTOR& axis, VECTOR& u, VECTOR& w) {
    u = normalise(
        cross(axis, std::fabs(axis.x) < 0.9f ? VECTOR(1.0f, 0.0f, 0.0f) : VECTOR(0.0f, 1.0f, 0.0f)));
    w = normalise(cross(axis, u));
}

/// A tetrahedron with its apex at `apex` and its base 0.6 further along `away`.
void makeSpike(TestShape& s, const VECTOR& apex, const VECTOR& away) {
    VECTOR u;
    VECTOR w;
    const VECTOR axis = normalise(away);
    perpendiculars(axis, u, w);
    const VECTOR base = apex + axis * 0.6f;
    makeTetrahedron(s, apex, base + u * 0.3f, base - u * 0.15f + w * 0.26f, base - u * 0.15f - w * 0.26f);
}

/// A tetrahedron with the edge e0-e1, its other corners towards `away`.
void makeBlade(TestShape& s, const VECTOR& e0, const VECTOR& e1, const VECTOR& away) {
    const VECTOR mid = (e0 + e1) * 0.5f;
    const VECTOR side = normalise(cross(e1 - e0, away)) * 0.3f;
    makeTetrahedron(s, e0, e1, mid + normalise(away) * 0.6f, mid + normalise(away) * 0.3f + side);
}

/// Side A holds a vertex (the apex of a spike) or an edge (of a blade), side B a face or an
/// edge of the cube of half-size 1 at the origin; one step of the search.
struct SetCase {
    const char* name;
    FeatureType typeA;
    VECTOR a0;    // the vertex, or the edge's first end
    VECTOR a1;    // the edge's second end
    VECTOR away;  // where the rest of shape A lies
    FeatureType typeB;
    VECTOR b0;  // face normal, or the edge's first end
    VECTOR b1;  // the edge's second end
    Tester::Result expected;
};

/// Builds both shapes of a SetCase, puts the features in place and runs one step.
Tester::Result runSetCase(const SetCase& c, TestShape& a, TestShape& b, Tester& tester) {
    makeBox(b, 1.0f, 1.0f, 1.0f);
    if (c.typeA == FeatureType::Vertex) {
        makeSpike(a, c.a0, c.away);
    } else {
        makeBlade(a, c.a0, c.a1, c.away);
    }
    place(a, TRANSFORM());
    place(b, TRANSFORM());
    tester.setPolyhedra(&a.poly, &b.poly);
    tester.sideA.type = c.typeA;
    tester.sideA.feature.index =
        c.typeA == FeatureType::Vertex ? vertexAt(a.poly, c.a0) : edgeBetween(a.poly, c.a0, c.a1);
    tester.sideB.type = c.typeB;
    tester.sideB.feature.index =
        c.typeB == FeatureType::Face ? faceWithNormal(b.poly, c.b0) : edgeBetween(b.poly, c.b0, c.b1);
    EXPECT_GE(tester.sideA.feature.index, 0);
    EXPECT_GE(tester.sideB.feature.index, 0);
    return tester.findClosestFeatures(1);
}

const VECTOR kUp(0.0f, 0.0f, 1.0f);
const VECTOR kNone;

TEST(ConvexTester, ContactWithAFeatureIsPenetration) {
    const VECTOR diagonal = normalise(VECTOR(0.0f, 1.0f, 1.0f));
    const SetCase cases[] = {
        {"vertex on the face plane inside the face", FeatureType::Vertex, VECTOR(0.2f, 0.3f, 1.0f), kNone,
         kUp, FeatureType::Face, kUp, kNone, Tester::Penetrating},
        {"vertex 0.0009 over the face", FeatureType::Vertex, VECTOR(0.2f, 0.3f, 1.0009f), kNone, kUp,
         FeatureType::Face, kUp, kNone, Tester::Penetrating},
        {"vertex 0.002 over the face is closest", FeatureType::Vertex, VECTOR(0.2f, 0.3f, 1.002f), kNone, kUp,
         FeatureType::Face, kUp, kNone, Tester::Done},
        {"vertex on the edge", FeatureType::Vertex, VECTOR(0.0f, 1.0f, 1.0f), kNone, diagonal,
         FeatureType::Edge, VECTOR(-1.0f, 1.0f, 1.0f), VECTOR(1.0f, 1.0f, 1.0f), Tester::Penetrating},
        {"vertex 0.002 from the edge is closest", FeatureType::Vertex,
         VECTOR(0.0f, 1.0f, 1.0f) + diagonal * 0.002f, kNone, diagonal, FeatureType::Edge,
         VECTOR(-1.0f, 1.0f, 1.0f), VECTOR(1.0f, 1.0f, 1.0f), Tester::Settled},
        {"edge piercing the face", FeatureType::Edge, VECTOR(0.1f, 0.2f, 2.0f), VECTOR(0.1f, 0.2f, 0.5f),
         VECTOR(1.0f, 0.0f, 0.0f), FeatureType::Face, kUp, kNone, Tester::Penetrating},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestShape a;
        TestShape b;
        Tester tester;
        EXPECT_EQ(runSetCase(c, a, b, tester), c.expected);
    }
}

/// Distance from x to the segment p-q.
float segmentPointDistance(const VECTOR& p, const VECTOR& q, const VECTOR& x) {
    const VECTOR d = q - p;
    const float t = std::min(1.0f, std::max(0.0f, dot(x - p, d) / lengthSq(d)));
    return length(p + d * t - x);
}

TEST(ConvexTester, EdgeOverFaceMovesTowardsTheCloserPart) {
    struct MoveCase {
        SetCase setup;
        bool edgeBecomesVertex;  // else the face becomes one of its edges
        VECTOR mark;             // the new vertex, or a point on the new edge
    };
    const MoveCase cases[] = {
        {{"edge descending towards its far end", FeatureType::Edge, VECTOR(-0.5f, 0.0f, 2.0f),
          VECTOR(0.5f, 0.0f, 1.5f), kUp, FeatureType::Face, kUp, kNone, Tester::Continue},
         true,
         VECTOR(0.5f, 0.0f, 1.5f)},
        {{"edge descending towards its near end", FeatureType::Edge, VECTOR(-0.5f, 0.0f, 1.5f),
          VECTOR(0.5f, 0.0f, 2.0f), kUp, FeatureType::Face, kUp, kNone, Tester::Continue},
         true,
         VECTOR(-0.5f, 0.0f, 1.5f)},
        {{"edge descending past the +x side", FeatureType::Edge, VECTOR(0.0f, 0.0f, 2.0f),
          VECTOR(2.0f, 0.0f, 1.5f), kUp, FeatureType::Face, kUp, kNone, Tester::Continue},
         false,
         VECTOR(1.0f, 0.0f, 1.0f)},
        {{"edge wholly outside the +x side", FeatureType::Edge, VECTOR(1.5f, -0.5f, 1.5f),
          VECTOR(1.5f, 0.5f, 1.5f), kUp, FeatureType::Face, kUp, kNone, Tester::Continue},
         false,
         VECTOR(1.0f, 0.0f, 1.0f)},
        {{"edge beyond the corner", FeatureType::Edge, VECTOR(1.5f, 1.5f, 1.5f), VECTOR(2.0f, 2.5f, 1.5f),
          kUp, FeatureType::Face, kUp, kNone, Tester::Continue},
         false,
         VECTOR(1.0f, 1.0f, 1.0f)},
        {{"edge cutting past the corner", FeatureType::Edge, VECTOR(0.5f, 1.6f, 1.5f),
          VECTOR(1.6f, 0.5f, 1.5f), kUp, FeatureType::Face, kUp, kNone, Tester::Continue},
         false,
         VECTOR(1.0f, 1.0f, 1.0f)},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.setup.name);
        TestShape a;
        TestShape b;
        Tester tester;
        EXPECT_EQ(runSetCase(c.setup, a, b, tester), Tester::Continue);
        if (c.edgeBecomesVertex) {
            ASSERT_EQ(tester.sideA.type, FeatureType::Vertex);
            EXPECT_EQ(tester.sideB.type, FeatureType::Face);
            EXPECT_TRUE(near(a.poly.vertices[tester.sideA.feature.index].position, c.mark, 1e-6f));
        } else {
            EXPECT_EQ(tester.sideA.type, FeatureType::Edge);
            ASSERT_EQ(tester.sideB.type, FeatureType::Edge);
            const PolyEdge& e = b.poly.edges[tester.sideB.feature.index];
            const VECTOR p = b.poly.vertices[e.from].position;
            const VECTOR q = b.poly.vertices[e.to].position;
            EXPECT_NEAR(p.z, 1.0f, 1e-6f);
            EXPECT_NEAR(q.z, 1.0f, 1e-6f);
            EXPECT_LT(segmentPointDistance(p, q, c.mark), 1e-6f);
        }
    }
}

/// True when the point's projection lies in the regular n-gon of circumradius 1 whose first
/// corner is on +x (the cap of makePrism).
bool overRegularPolygon(int n, const VECTOR& p) {
    const double apothem = std::cos(3.14159265358979 / n);
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * 3.14159265358979 * (k + 0.5) / n;
        if (p.x * std::cos(a) + p.y * std::sin(a) > apothem) {
            return false;
        }
    }
    return true;
}

TEST(ConvexTester, EdgeBesideAFaceWalksToTheNearestBoundaryEdge) {
    // Segments above a prism's top face whose shadow misses the face: the face gives way to
    // one of its boundary edges, found by walking round the loop. Where one boundary edge is
    // clearly nearest (by 0.02), the walk ends there in about 98% of cases; the rest are
    // left to the following steps, which the ground-truth test covers. A wrong turn in any
    // of the walk's rules drops the share below 97%.
    Rng rng(3u);
    int cases = 0;
    int nearest = 0;
    for (int n : {4, 6, 8, 12}) {
        TestShape b;
        makePrism(b, n, 1.0f, 1.0f);
        place(b, TRANSFORM());
        const int top = faceWithNormal(b.poly, kUp);
        ASSERT_GE(top, 0);
        const std::vector<int>& loop = b.poly.faces[top].edgeIndices;
        for (int trial = 0; trial < 3000; ++trial) {
            // A segment near the rim, in any direction.
            const float theta = rng.uniform(0.0f, 6.2831853f);
            const float phi = rng.uniform(0.0f, 6.2831853f);
            const float r = rng.uniform(1.1f, 2.0f);
            const float half = rng.uniform(0.1f, 1.2f);
            const VECTOR c(r * std::cos(theta), r * std::sin(theta), 0.0f);
            const VECTOR u(half * std::cos(phi), half * std::sin(phi), 0.0f);
            const VECTOR e0 = c - u + VECTOR(0.0f, 0.0f, rng.uniform(1.1f, 2.0f));
            const VECTOR e1 = c + u + VECTOR(0.0f, 0.0f, rng.uniform(1.1f, 2.0f));
            // The shadow misses the face: both ends outside, and no crossing of the boundary.
            const VECTOR s0(e0.x, e0.y, 1.0f);
            const VECTOR s1(e1.x, e1.y, 1.0f);
            double best = 1e9;
            double second = 1e9;
            double shadowGap = 1e9;
            for (int k : loop) {
                const VECTOR p = b.poly.vertices[b.poly.edges[k].from].position;
                const VECTOR q = b.poly.vertices[b.poly.edges[k].to].position;
                shadowGap = std::min(shadowGap, segmentGap(s0, s1, p, q));
                const double g = segmentGap(e0, e1, p, q);
                second = std::min(second, std::max(best, g));
                best = std::min(best, g);
            }
            if (overRegularPolygon(n, s0) || overRegularPolygon(n, s1) || shadowGap < 0.01 ||
                second < best + 0.02) {
                continue;
            }
            TestShape a;
            makeBlade(a, e0, e1, kUp);
            place(a, TRANSFORM());
            Tester tester;
            tester.setPolyhedra(&a.poly, &b.poly);
            tester.sideA.type = FeatureType::Edge;
            tester.sideA.feature.index = edgeBetween(a.poly, e0, e1);
            tester.sideB.type = FeatureType::Face;
            tester.sideB.feature.index = top;
            ASSERT_EQ(tester.findClosestFeatures(1), Tester::Continue);
            ASSERT_EQ(tester.sideA.type, FeatureType::Edge);
            ASSERT_EQ(tester.sideB.type, FeatureType::Edge);
            const PolyEdge& e = b.poly.edges[tester.sideB.feature.index];
            ASSERT_TRUE(std::find(loop.begin(), loop.end(), tester.sideB.feature.index) != loop.end());
            ++cases;
            if (segmentGap(e0, e1, b.poly.vertices[e.from].position, b.poly.vertices[e.to].position) <
                best + 1e-6) {
                ++nearest;
            }
        }
    }
    EXPECT_GT(cases, 2000);
    EXPECT_GE(nearest, cases * 975 / 1000) << nearest << " of " << cases;
}

TEST(ConvexTester, ParallelEdgesGetWitnessesAcrossTheirOverlap) {
    // Ridge of A along x over [-0.8, 0.8] at z = 0.5; ridge of B along x over [-0.2, 1.4] at
    // z = 0. Every point of the overlap [-0.2, 0.8] is closest; the witnesses take its middle.
    TestShape a;
    TestShape b;
    ridgeDown(a);
    ridgeUp(b);
    place(a, at(0.0f, 0.0f, 1.0f));
    place(b, at(0.6f, 0.0f, -0.5f));
    Tester tester;
    tester.setPolyhedra(&a.poly, &b.poly);
    tester.sideA.type = FeatureType::Edge;
    tester.sideA.feature.index = edgeBetween(a.poly, VECTOR(-0.8f, 0.0f, -0.5f), VECTOR(0.8f, 0.0f, -0.5f));
    tester.sideB.type = FeatureType::Edge;
    tester.sideB.feature.index = edgeBetween(b.poly, VECTOR(-0.8f, 0.0f, 0.5f), VECTOR(0.8f, 0.0f, 0.5f));
    ASSERT_EQ(tester.findClosestFeatures(1), Tester::Done);
    EXPECT_TRUE(near(tester.sideA.feature.witness, VECTOR(0.3f, 0.0f, 0.5f), 1e-5f));
    EXPECT_TRUE(near(tester.sideB.feature.witness, VECTOR(0.3f, 0.0f, 0.0f), 1e-5f));
    const Points p = closest(tester);
    EXPECT_NEAR(length(p.pointB - p.pointA), 0.5f, 1e-6f);
    EXPECT_TRUE(near(p.normalA, VECTOR(0.0f, 0.0f, -1.0f), 1e-6f));
}

TEST(ConvexTester, NoStepLeavesTheFeatures) {
    TestShape a;
    TestShape b;
    unitCube(a);
    unitCube(b);
    place(a, TRANSFORM());
    place(b, at(0.0f, 0.0f, 3.0f));
    Tester tester;
    tester.setPolyhedra(&a.poly, &b.poly);
    tester.sideA.type = FeatureType::Edge;
    tester.sideA.feature.index = 3;
    EXPECT_EQ(tester.findClosestFeatures(0), Tester::Done);
    EXPECT_EQ(tester.findClosestFeatures(-1), Tester::Done);
    EXPECT_EQ(tester.sideA.type, FeatureType::Edge);
    EXPECT_EQ(tester.sideA.feature.index, 3);
    EXPECT_EQ(tester.sideB.type, FeatureType::Vertex);
    EXPECT_EQ(tester.sideB.feature.index, 0);
}

TEST(ConvexTester, EmptyShapeIsNeverIndexed) {
    TestShape cube;
    unitCube(cube);
    place(cube, TRANSFORM());
    Polyhedron empty;
    Tester tester;
    // Features left by an earlier pair stay as they are.
    tester.sideA.type = FeatureType::Edge;
    tester.sideA.feature.index = 7;
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "empty shape on side A" : "empty shape on side B");
        tester.setPolyhedra(order == 0 ? &empty : &cube.poly, order == 0 ? &cube.poly : &empty);
        EXPECT_EQ(tester.sideA.type, FeatureType::Edge);
        EXPECT_EQ(tester.sideA.feature.index, 7);
        EXPECT_EQ(tester.findClosestFeatures(kFrameLimit), Tester::Continue);
        EXPECT_EQ(tester.sideA.feature.index, 7);
        Points p;
        p.pointA = VECTOR(1.0f, 2.0f, 3.0f);
        tester.closestPoints(p.pointA, p.normalA, p.pointB, p.normalB);
        EXPECT_TRUE(near(p.pointA, VECTOR(1.0f, 2.0f, 3.0f), 0.0f));
    }
    tester.setPolyhedra(nullptr, &cube.poly);
    EXPECT_EQ(tester.findClosestFeatures(kFrameLimit), Tester::Continue);
}

TEST(ConvexTester, ReportsASearchOfExactly200MovingSteps) {
    // A small tetrahedron inside a large box: its vertex stays below every face, so the
    // search moves on without end and never reports penetration.
    TestShape big;
    TestShape small;
    makeBox(big, 2.0f, 2.0f, 2.0f);
    makeTetrahedron(small, VECTOR(0.3f, 0.0f, -0.1f), VECTOR(-0.15f, 0.25f, -0.1f),
                    VECTOR(-0.15f, -0.25f, -0.1f), VECTOR(0.0f, 0.0f, 0.3f));
    place(big, at(0.1f, 0.2f, 0.0f));
    place(small, at(0.0f, 0.0f, 0.0f, QUAT(0.1f, 0.2f, 0.3f, 0.9f)));
    const struct {
        int limit;
        const char* output;
    } cases[] = {{199, ""}, {200, "uhoh\n"}, {300, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        Tester tester;
        tester.setPolyhedra(&small.poly, &big.poly);
        testing::internal::CaptureStdout();
        const Tester::Result r = tester.findClosestFeatures(c.limit);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(r, Tester::Continue);
    }
}

TEST(ConvexTester, RegionsKeepEveryPlaneBeyondTheCaches) {
    // A 20-sided cone's apex has many edges; a 70-sided prism has more vertices, edges and
    // faces than a side caches, and its cap more loop edges than a region reserves: their
    // regions still bound every edge.
    const TRANSFORM pose = at(1.0f, -2.0f, 0.5f, QUAT(0.2f, -0.3f, 0.1f, 0.93f));
    TestShape cone;
    makeCone(cone, 20, 0.7f, 0.6f);
    place(cone, pose);
    TesterSide vertex;
    vertex.polyhedron = &cone.poly;
    vertex.type = FeatureType::Vertex;
    vertex.feature.index = vertexAt(cone.poly, VECTOR(0.0f, 0.0f, 0.6f));
    vertex.buildRegion();
    ASSERT_EQ(vertex.region.size(), 20u);
    const VECTOR apex = toWorld(pose, VECTOR(0.0f, 0.0f, 0.6f));
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        // Above the apex every plane holds; tilted until the point projects 0.01 down
        // edge k, it lies beyond plane k only.
        const PolyEdge& e = cone.poly.edges[vertex.region[k].neighbour.index];
        const VECTOR far =
            toWorld(pose, cone.poly.vertices[e.from == vertex.feature.index ? e.to : e.from].position);
        const VECTOR along = normalise(far - apex);
        const VECTOR up = toWorldDirection(pose, kUp);
        const VECTOR p = apex + up + along * (0.01f - dot(up, along));
        for (int j = 0; j < 20; ++j) {
            EXPECT_EQ(vertex.planeDistance(j, p) < 0.0f, j == k) << "plane " << j;
        }
        EXPECT_GE(vertex.planeDistance(k, apex + toWorldDirection(pose, kUp)), 0.0f);
    }

    TestShape disc;
    makePrism(disc, 70, 0.8f, 0.3f);
    place(disc, pose);
    TesterSide face;
    face.polyhedron = &disc.poly;
    face.type = FeatureType::Face;
    face.feature.index = faceWithNormal(disc.poly, kUp);
    face.buildRegion();
    ASSERT_EQ(face.region.size(), 70u);
    const VECTOR centre = toWorld(pose, VECTOR(0.0f, 0.0f, 0.3f));
    for (int k = 0; k < 70; ++k) {
        SCOPED_TRACE(k);
        // The cap's centre is inside every plane; a point just past edge k only outside k.
        const PolyEdge& e = disc.poly.edges[face.region[k].neighbour.index];
        const VECTOR mid =
            toWorld(pose, (disc.poly.vertices[e.from].position + disc.poly.vertices[e.to].position) * 0.5f);
        const VECTOR p = centre + (mid - centre) * 1.001f;
        EXPECT_GT(face.planeDistance(k, centre), 0.0f);
        for (int j = 0; j < 70; ++j) {
            EXPECT_EQ(face.planeDistance(j, p) < 0.0f, j == k) << "plane " << j;
        }
    }
}

TEST(ConvexTester, DrawRegionDrawsArrowsAndTheMarkedPlane) {
    TestShape cube;
    unitCube(cube);
    place(cube, at(1.0f, 2.0f, 3.0f));
    TesterSide side;
    side.polyhedron = &cube.poly;
    side.type = FeatureType::Edge;
    side.feature.index = 0;
    side.buildRegion();
    ASSERT_EQ(side.region.size(), 4u);
    for (int marked : {-1, 2}) {
        SCOPED_TRACE(marked);
        RecordingDraw draw;
        Tester::drawRegion(&draw, side.region, marked);
        using Kind = RecordingDraw::Kind;
        const std::vector<RecordingDraw::Call> shown = draw.of({Kind::Arrow, Kind::Plane});
        ASSERT_EQ(shown.size(), side.region.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(shown[k].kind, static_cast<int>(k) == marked ? Kind::Plane : Kind::Arrow);
            EXPECT_TRUE(near(shown[k].a, side.region[k].point, 0.0f));
            EXPECT_TRUE(near(shown[k].b, side.region[k].normal, 0.0f));
        }
    }
    Tester::drawRegion(nullptr, side.region, -1);
}

}  // namespace
