// Octree over static faces and edges: leaf rules, inclusive clipping, strict overlap of the
// queries, containment, and the debug navigation and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "RecordingDraw.h"
#include "TestUtil.h"
#include "geometry/OctreeNavigator.h"
#include "geometry/OctreeNode.h"
#include "geometry/Polyhedron.h"

namespace {

/// Margin by which a cell is shrunk before asking which faces reach inside it (m).
constexpr float kRounding = 1e-4f;

/// A height field of n x n unit cells, two triangles each, over [0, n] in x and y.
Polyhedron terrain(int n) {
    // Each grid cell is split along its diagonal a-c into two triangles, so terrain(n) has 2 n^2
    // faces: 512 for n = 16.
    Polyhedron p;
    auto h = [](int i, int j) {
        // Heights stay within [-0.5, 0.5], which is what lets the terrain's root box keep its
        // upper z half empty.
        return 0.5f * std::sin(0.7f * static_cast<float>(i)) * std::cos(0.45f * static_cast<float>(j));
    };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            VECTOR a(static_cast<float>(i), static_cast<float>(j), h(i, j));
            VECTOR b(static_cast<float>(i + 1), static_cast<float>(j), h(i + 1, j));
            VECTOR c(static_cast<float>(i + 1), static_cast<float>(j + 1), h(i + 1, j + 1));
            VECTOR d(static_cast<float>(i), static_cast<float>(j + 1), h(i, j + 1));
            p.addPolygon({a, c, b});
            p.addPolygon({a, d, c});
        }
    }
    // Fills the edge list whose indices build takes and queries report.
    p.rebuildAdjacency();
    return p;
}

// Returns 0 to n - 1, which hands build every face or every edge.
std::vector<int> allIndices(std::size_t n) {
    std::vector<int> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<int>(i);
    }
    return v;
}

// Starts the tree over every face and edge of p; a non-zero depth makes the node behave as if it
// already sat that far down the tree.
void build(OctreeNode& root, const Polyhedron& p, const VECTOR& min, const VECTOR& max, int depth = 0) {
    root.build(allIndices(p.faces.size()), allIndices(p.edges.size()), p, min, max, depth);
}

// Visits a node before its children, skipping null children, which stand for empty octants.
void forEachNode(const OctreeNode& node, int depth,
                 const std::function<void(const OctreeNode&, int)>& visit) {
    visit(node, depth);
    for (const auto& child : node.children) {
        if (child) {
            forEachNode(*child, depth + 1, visit);
        }
    }
}

/// The tree over terrain(16), in a root box whose upper z half holds nothing.
void buildOverTerrain(OctreeNode& root, const Polyhedron& p) {
    // The z middle is (-0.65 + 1.95) / 2 = 0.65, above the highest point of 0.5, so the children
    // with bit 2 of their index set, the upper z half, get no faces.
    build(root, p, VECTOR(-0.15f, -0.15f, -0.65f), VECTOR(16.15f, 16.15f, 1.95f));
}

// A leaf is a node all of whose child pointers are null.
bool isLeaf(const OctreeNode& node) {
    return std::none_of(std::begin(node.children), std::end(node.children),
                        [](const auto& c) { return c != nullptr; });
}

/// Separate small triangles spread over the cube [0, 2]^3, so that the root splits.
Polyhedron scattered(int count) {
    // With up to 12 triangles, x stays below 0.8 and y below 0.45, all at z = 0.2, so every one
    // lies in the octant nearest the origin of the [0, 2]^3 box.
    Polyhedron p;
    for (int i = 0; i < count; ++i) {
        float x = 0.1f + 0.13f * static_cast<float>(i % 6);
        float y = 0.1f + 0.3f * static_cast<float>(i / 6);
        p.addPolygon({{x, y, 0.2f}, {x + 0.05f, y, 0.2f}, {x, y + 0.05f, 0.2f}});
    }
    return p;
}

/// One tree over terrain(16), shared by the tests that only read it.
class OctreeOverTerrain : public testing::Test {
  protected:
    // Runs once before the suite's tests, so those tests must only read the tree; the shape is
    // built first because building the tree reads it.
    static void SetUpTestSuite() {
        shape = std::make_unique<Polyhedron>(terrain(16));
        tree = std::make_unique<OctreeNode>();
        buildOverTerrain(*tree, *shape);
    }
    // Releases them in the reverse order of creation, tree before shape.
    static void TearDownTestSuite() {
        tree.reset();
        shape.reset();
    }

    // Inline static members, a C++17 feature, let these be defined inside the class.
    inline static std::unique_ptr<Polyhedron> shape;
    inline static std::unique_ptr<OctreeNode> tree;
};

}  // namespace

TEST(Octree, NineTrianglesStayInOneLeaf) {
    Polyhedron p = scattered(9);
    OctreeNode root;
    build(root, p, VECTOR(0, 0, 0), VECTOR(2, 2, 2));
    EXPECT_TRUE(isLeaf(root));
    EXPECT_EQ(root.faceIndices, allIndices(9));
    // The triangles share no edge, so 9 faces bring 27 edges.
    EXPECT_EQ(root.edgeIndices.size(), 27u);
    EXPECT_EQ(root.subtreeFaceCount(), 9);
}

TEST_F(OctreeOverTerrain, LeafRulesHoldOverATerrain) {
    const Polyhedron& p = *shape;
    OctreeNode& root = *tree;
    int leaves = 0;
    forEachNode(root, 0, [&](const OctreeNode& node, int depth) {
        if (!isLeaf(node)) {
            // Faces and edges are listed only in leaves; an inner node passes all of its own down.
            EXPECT_TRUE(node.faceIndices.empty());
            EXPECT_TRUE(node.edgeIndices.empty());
            // h is half the node's size; child k is offset by h along x when bit 0 of k is set,
            // along y for bit 1 and along z for bit 2.
            VECTOR h = (node.boxMax - node.boxMin) * 0.5f;
            for (int k = 0; k < OctreeNode::kChildCount; ++k) {
                if (const OctreeNode* child = node.children[k].get()) {
                    EXPECT_EQ(child->parent, &node);
                    // Children that would hold no faces are not created, so every existing child
                    // has some.
                    EXPECT_GT(child->subtreeFaceCount(), 0);
                    VECTOR offset((k & 1) * h.x, ((k >> 1) & 1) * h.y, ((k >> 2) & 1) * h.z);
                    EXPECT_TRUE(near(child->boxMin, node.boxMin + offset));
                    EXPECT_TRUE(near(child->boxMax, node.boxMin + offset + h));
                }
            }
            return;
        }
        ++leaves;
        // A leaf either sits at the depth limit or holds fewer faces than the split threshold.
        EXPECT_TRUE(depth == OctreeNode::kMaxDepth ||
                    static_cast<int>(node.faceIndices.size()) < OctreeNode::kMinFacesToSplit);
        // A leaf holds the faces that touch its closed cell: every one it lists touches it,
        // and none that reaches inside it is missing (the cell shrunk by a rounding margin,
        // as child cells are computed from their parent's corner and half size).
        OctreeNode inner;
        inner.boxMin = node.boxMin + VECTOR(kRounding, kRounding, kRounding);
        inner.boxMax = node.boxMax - VECTOR(kRounding, kRounding, kRounding);
        std::vector<VECTOR> corners;
        for (std::size_t f = 0; f < p.faces.size(); ++f) {
            p.facePolygon(static_cast<int>(f), corners);
            bool listed =
                std::count(node.faceIndices.begin(), node.faceIndices.end(), static_cast<int>(f)) > 0;
            if (listed) {
                EXPECT_TRUE(node.polygonTouchesBox(corners)) << "face " << f;
            } else {
                // An unlisted face may still touch the cell's boundary within the rounding margin,
                // hence the shrunk cell.
                EXPECT_FALSE(inner.polygonTouchesBox(corners)) << "face " << f;
            }
        }
    });
    // With the upper half empty the root has at most four children, so more than 8 leaves means
    // the tree split below the root.
    EXPECT_GT(leaves, 8);
    // A face that crosses cell boundaries is listed in each leaf it touches, so the sum can exceed
    // the face count but must not fall below it.
    EXPECT_GE(root.subtreeFaceCount(), static_cast<int>(p.faces.size()));
}

TEST(Octree, ChildrenAtTheDepthLimitAreLeavesWhateverTheirCount) {
    Polyhedron p = terrain(6);  // 72 faces in one cell
    OctreeNode node;
    // Starting one level below the limit makes every child a node at kMaxDepth.
    build(node, p, VECTOR(-0.1f, -0.1f, -1), VECTOR(6.1f, 6.1f, 1), OctreeNode::kMaxDepth - 1);
    ASSERT_FALSE(isLeaf(node));
    bool crowdedLeaf = false;
    for (const auto& child : node.children) {
        if (child) {
            EXPECT_TRUE(isLeaf(*child));
            // At least one child holds enough faces to split and is a leaf all the same.
            crowdedLeaf =
                crowdedLeaf || static_cast<int>(child->faceIndices.size()) >= OctreeNode::kMinFacesToSplit;
        }
    }
    EXPECT_TRUE(crowdedLeaf);
}

TEST(Octree, ClippingIsInclusiveAndQueriesOverlapStrictly) {
    // All 12 scattered triangles lie in child 0, the cell x, y, z < 1.
    Polyhedron p = scattered(12);
    // One triangle in the plane x = 1 between the octants, one crossing it.
    p.addPolygon({{1.0f, 0.2f, 0.2f}, {1.0f, 0.4f, 0.2f}, {1.0f, 0.2f, 0.4f}});
    const int onPlane = static_cast<int>(p.faces.size()) - 1;
    // This triangle runs from x = 0.8 to 1.2 at y 0.6 to 0.8 and z = 0.2, so it lies in both child
    // 0 and child 1.
    p.addPolygon({{0.8f, 0.6f, 0.2f}, {1.2f, 0.6f, 0.2f}, {1.0f, 0.8f, 0.2f}});
    const int crossing = static_cast<int>(p.faces.size()) - 1;
    OctreeNode root;
    build(root, p, VECTOR(0, 0, 0), VECTOR(2, 2, 2));
    ASSERT_NE(root.children[0], nullptr);
    ASSERT_NE(root.children[1], nullptr);
    auto holds = [](const OctreeNode& subtree, int face) {
        bool found = false;
        forEachNode(subtree, 0, [&](const OctreeNode& n, int) {
            found = found || std::count(n.faceIndices.begin(), n.faceIndices.end(), face) > 0;
        });
        return found;
    };
    // Clipping keeps the closed cell, so a face lying in the plane x = 1 is listed on both sides
    // of it.
    EXPECT_TRUE(holds(*root.children[0], onPlane));
    EXPECT_TRUE(holds(*root.children[1], onPlane));

    auto reported = [&](const VECTOR& qmin, const VECTOR& qmax, int face) {
        std::vector<int> faces;
        std::vector<int> edges;
        // query collects from every node it enters without removing repeats, so a face listed in
        // two leaves can come back twice.
        root.query(qmin, qmax, faces, edges, p);
        return std::count(faces.begin(), faces.end(), face);
    };
    // A box over the plane reports the plane triangle from both sides.
    EXPECT_EQ(reported(VECTOR(0.9f, 0.1f, 0.1f), VECTOR(1.1f, 0.5f, 0.5f), onPlane), 2);
    // A box that only touches the upper cell (max.x = 1) does not enter it.
    EXPECT_EQ(reported(VECTOR(0.5f, 0.5f, 0.1f), VECTOR(1.0f, 0.9f, 0.5f), crossing), 1);
    // With max.x = 1.01 the box reaches strictly into the upper cell and picks the crossing
    // triangle up a second time there.
    EXPECT_EQ(reported(VECTOR(0.5f, 0.5f, 0.1f), VECTOR(1.01f, 0.9f, 0.5f), crossing), 2);
}

TEST(Octree, ClassifiesQueryBoxesAgainstTheCell) {
    OctreeNode cell;
    cell.boxMin = VECTOR(0, 0, 0);
    cell.boxMax = VECTOR(2, 2, 2);
    struct Case {
        const char* name;
        VECTOR qmin, qmax;
        int expected;
    };
    // Inside needs a gap on every side, and a shared face alone counts as no overlap.
    const Case cases[] = {
        {"strictly inside", {0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, OctreeNode::kInside},
        {"inside but touching a face", {0, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}, OctreeNode::kOverlap},
        {"cell strictly inside", {-1, -1, -1}, {3, 3, 3}, OctreeNode::kContains},
        {"overlapping a corner", {1, 1, 1}, {3, 3, 3}, OctreeNode::kOverlap},
        {"sharing a face exactly", {2, 0, 0}, {3, 2, 2}, OctreeNode::kDisjoint},
        {"far away", {5, 5, 5}, {6, 6, 6}, OctreeNode::kDisjoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell.classify(c.qmin, c.qmax), c.expected);
    }
}

TEST_F(OctreeOverTerrain, QueriesFromAContainingNodeMatchTheRootAndMissNoTouchingFace) {
    const Polyhedron& p = *shape;
    OctreeNode& root = *tree;
    // A fixed seed makes the 200 boxes the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> where(0.5f, 15.0f);
    std::uniform_real_distribution<float> size(0.05f, 1.5f);
    for (int trial = 0; trial < 200; ++trial) {
        // Boxes may reach up to x or y = 16.5, past the root's 16.15, in which case no node
        // contains them.
        VECTOR qmin(where(random), where(random), -0.4f);
        VECTOR qmax = qmin + VECTOR(size(random), size(random), 0.8f);
        std::vector<int> fromRoot;
        std::vector<int> edgesFromRoot;
        root.query(qmin, qmax, fromRoot, edgesFromRoot, p);

        // Ascending from the root gives the root, and the deepest search can return null when
        // nothing contains the box, so the node is kept in that case.
        OctreeNode* node = root.ascendToContaining(qmin, qmax);
        if (OctreeNode* deeper = node->findDeepestContaining(qmin, qmax)) {
            node = deeper;
        }
        std::vector<int> fromNode;
        std::vector<int> edgesFromNode;
        node->query(qmin, qmax, fromNode, edgesFromNode, p);
        // Sorting makes the comparison ignore visiting order while still counting repeats.
        std::sort(fromRoot.begin(), fromRoot.end());
        std::sort(fromNode.begin(), fromNode.end());
        std::sort(edgesFromRoot.begin(), edgesFromRoot.end());
        std::sort(edgesFromNode.begin(), edgesFromNode.end());
        EXPECT_EQ(fromRoot, fromNode);
        EXPECT_EQ(edgesFromRoot, edgesFromNode);

        // Brute force: every face that reaches into the (slightly shrunk) query box is found.
        OctreeNode probe;
        // Shrinking by 0.01 leaves out faces that only touch the query box's boundary, which
        // strict overlap is not required to report.
        probe.boxMin = qmin + VECTOR(0.01f, 0.01f, 0.01f);
        probe.boxMax = qmax - VECTOR(0.01f, 0.01f, 0.01f);
        std::vector<VECTOR> corners;
        for (std::size_t f = 0; f < p.faces.size(); ++f) {
            p.facePolygon(static_cast<int>(f), corners);
            if (probe.polygonTouchesBox(corners)) {
                // binary_search relies on fromRoot having been sorted above.
                EXPECT_TRUE(std::binary_search(fromRoot.begin(), fromRoot.end(), static_cast<int>(f)))
                    << "face " << f;
            }
        }
    }
}

TEST_F(OctreeOverTerrain, NavigatesUpAndDownTheContainingNodes) {
    OctreeNode& root = *tree;
    const VECTOR qmin(3.1f, 3.1f, -0.1f);
    const VECTOR qmax(3.2f, 3.2f, 0.1f);
    OctreeNode* leaf = root.findDeepestContaining(qmin, qmax);
    ASSERT_NE(leaf, nullptr);
    EXPECT_NE(leaf, &root);
    // The box, 0.1 wide around (3.15, 3.15, 0), lies strictly inside the found node, and no child
    // of it holds the box strictly.
    EXPECT_EQ(leaf->classify(qmin, qmax), OctreeNode::kInside);
    for (const auto& child : leaf->children) {
        EXPECT_TRUE(child == nullptr || child->classify(qmin, qmax) != OctreeNode::kInside);
    }
    // A node that already holds the box strictly returns itself, and a box larger than every cell
    // climbs to the root.
    EXPECT_EQ(leaf->ascendToContaining(qmin, qmax), leaf);
    EXPECT_EQ(leaf->ascendToContaining(VECTOR(-50, -50, -50), VECTOR(50, 50, 50)), &root);
    // When even the root cannot hold the box, findDeepestContaining returns null.
    EXPECT_EQ(root.findDeepestContaining(VECTOR(-50, -50, -50), VECTOR(50, 50, 50)), nullptr);
}

TEST(Octree, ClipsPolygonsAndSegmentsAgainstTheClosedCell) {
    OctreeNode cell;
    cell.boxMin = VECTOR(0, 0, 0);
    cell.boxMax = VECTOR(1, 1, 1);
    // One step against x <= 1 cuts a triangle reaching x = 2 at its two crossings.
    std::vector<VECTOR> triangle = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    cell.clipToPlane(triangle, 1);
    ASSERT_EQ(triangle.size(), 4u);
    // The corner (2,0,0) gives way to the two crossings: (1,0,0) on its first edge and (1,0.5,0)
    // halfway along the edge to (0,1,0), with the order kept.
    EXPECT_TRUE(near(triangle[0], VECTOR(0, 0, 0)));
    EXPECT_TRUE(near(triangle[1], VECTOR(1, 0, 0)));
    EXPECT_TRUE(near(triangle[2], VECTOR(1, 0.5f, 0)));
    EXPECT_TRUE(near(triangle[3], VECTOR(0, 1, 0)));

    struct Case {
        const char* name;
        std::vector<VECTOR> polygon;
        bool touches;
    };
    // Segments are passed as degenerate triangles whose third point repeats the first.
    const Case cases[] = {
        {"triangle lying on the face x = 0", {{0, 0.2f, 0.2f}, {0, 0.8f, 0.2f}, {0, 0.2f, 0.8f}}, true},
        {"triangle just outside x = 0",
         {{-0.01f, 0.2f, 0.2f}, {-0.01f, 0.8f, 0.2f}, {-0.01f, 0.2f, 0.8f}},
         false},
        {"large triangle around the cell", {{-5, -5, 0.5f}, {10, -5, 0.5f}, {-5, 10, 0.5f}}, true},
        {"segment through the cell", {{-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}}, true},
        {"segment touching a corner", {{1, 1, 1}, {2, 2, 2}, {1, 1, 1}}, true},
        {"segment passing beside the cell", {{-1, 1.5f, 0.5f}, {2, 1.2f, 0.5f}, {-1, 1.5f, 0.5f}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cell.polygonTouchesBox(c.polygon), c.touches);
    }
    EXPECT_TRUE(cell.segmentTouchesBox(VECTOR(1, 1, 1), VECTOR(2, 2, 2)));
    // This segment keeps x = 1.5 throughout, beyond the cell's x <= 1.
    EXPECT_FALSE(cell.segmentTouchesBox(VECTOR(1.5f, 0, 0), VECTOR(1.5f, 1, 1)));
}

TEST_F(OctreeOverTerrain, KeysMoveTheSelectionAndTheDisplay) {
    OctreeNode& root = *tree;
    // Child 2 has only bit 1 of its index set: upper y, lower x and z.
    ASSERT_NE(root.children[2], nullptr);
    ASSERT_EQ(root.children[4], nullptr);  // the upper z half is empty

    OctreeNavigator nav;
    // reset selects the root.
    nav.reset(&root);
    struct Step {
        int key;
        const OctreeNode* selected;
        bool shown;
    };
    const Step steps[] = {
        {'`', &root, false},                  // at the root: display off
        {'3', root.children[2].get(), true},  // child 2: upper y, lower x and z
        {'`', &root, true},                   // back to the parent, still shown
        {'5', &root, true},                   // no child 4: selection kept, display on
        {'`', &root, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(static_cast<char>(s.key));
        EXPECT_TRUE(nav.key(s.key));
        EXPECT_EQ(nav.selected, s.selected);
        EXPECT_EQ(nav.shown, s.shown);
    }
    // Keys outside those handled are refused.
    EXPECT_FALSE(nav.key('9'));
    EXPECT_FALSE(nav.key('0'));
}

TEST_F(OctreeOverTerrain, DrawsOnlyTheSelectedSubtree) {
    const Polyhedron& p = *shape;
    OctreeNode& root = *tree;
    OctreeNavigator nav;
    nav.reset(&root);
    using Kind = RecordingDraw::Kind;
    RecordingDraw hidden;
    // With the display off after reset, nothing is drawn.
    nav.draw(&hidden, &root, p);
    EXPECT_EQ(hidden.count(Kind::Box), 0);

    // Key '1' selects child 0 and turns the display on.
    nav.key('1');
    const OctreeNode* selected = nav.selected;
    ASSERT_NE(selected, &root);
    int nodes = 0;
    int faces = 0;
    int edges = 0;
    forEachNode(*selected, 0, [&](const OctreeNode& n, int) {
        ++nodes;
        faces += static_cast<int>(n.faceIndices.size());
        edges += static_cast<int>(n.edgeIndices.size());
    });
    RecordingDraw shown;
    nav.draw(&shown, &root, p);
    const std::vector<RecordingDraw::Call> boxes = shown.of({Kind::Box});
    const std::vector<RecordingDraw::Call> polygons = shown.of({Kind::Polygon});
    const std::vector<RecordingDraw::Call> lines = shown.of({Kind::Line});
    // Each node in the selected subtree draws one box and one plain-mode switch, and one polygon
    // per listed face and one line per listed edge, repeats included.
    ASSERT_EQ(static_cast<int>(boxes.size()), nodes);
    EXPECT_EQ(static_cast<int>(polygons.size()), faces);
    EXPECT_EQ(static_cast<int>(lines.size()), edges);
    EXPECT_EQ(shown.count(Kind::PlainMode), nodes);
    // Children are drawn before their parent, so the selected cell comes last, in blue.
    EXPECT_TRUE(near(boxes.back().a, selected->boxMin));
    EXPECT_TRUE(near(boxes.back().colourA, VECTOR(0, 0, 1)));
    // The first box drawn is white.
    EXPECT_TRUE(near(boxes.front().colourA, VECTOR(1, 1, 1)));
    for (const RecordingDraw::Call& polygon : polygons) {
        EXPECT_TRUE(near(polygon.colourA, VECTOR(0, 1, 0)));
    }
    // Edges are raised so that they show above the faces.
    int anyEdge = -1;
    forEachNode(*selected, 0, [&](const OctreeNode& n, int) {
        if (anyEdge < 0 && !n.edgeIndices.empty()) {
            anyEdge = n.edgeIndices.front();
        }
    });
    ASSERT_GE(anyEdge, 0);
    const VECTOR from =
        p.vertices[static_cast<std::size_t>(p.edges[static_cast<std::size_t>(anyEdge)].from)].position;
    bool raised = std::any_of(lines.begin(), lines.end(), [&](const RecordingDraw::Call& l) {
        // An edge line starts at its from-vertex raised by kEdgeLift in z, in blue.
        return near(l.a, from + VECTOR(0, 0, OctreeNode::kEdgeLift)) && near(l.colourA, VECTOR(0, 0, 1));
    });
    EXPECT_TRUE(raised);
    // The node's own draw is also called with a null target; the test only requires that the call
    // returns.
    root.draw(nullptr, selected, p, true);
}
