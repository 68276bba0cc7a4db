/*
 * Builds an octree over a polyhedron's faces and edges and answers box queries against it. build
 * lays out the candidate faces' corners once, then buildFrom recurses: each cell keeps the faces
 * and edges whose polygons, clipped against its six planes, leave something. Cells split into
 * eight halves until kMaxDepth or fewer than kMinFacesToSplit faces. Leaves store the indices with
 * their bounding boxes, and query gathers those whose boxes overlap a query box.
 * findDeepestContaining and ascendToContaining find the cell that strictly holds a box, and draw
 * shows a selected subtree for debugging.
 */
#include "geometry/OctreeNode.h"

#include <algorithm>
#include <cmath>

#include "core/DebugDraw.h"
#include "core/Intersect.h"
#include "geometry/Polyhedron.h"

namespace {

/// Clipping planes per cell: a lower and an upper one on each axis.
constexpr int kPlaneCount = 6;
/// Corners the fixed clipping buffers hold; a step can at most double a polygon's corners,
/// and longer polygons take the vector form.
constexpr int kClipBuffer = 64;
/// Share of a coordinate's magnitude beyond which a corner list lies clearly past a plane
/// (1): ten times the rounding that clipping against the other planes can add to a crossing
/// point (a few units in the last place per step, five steps).
constexpr float kRejectMargin = 1e-5f;

// Axis 0 is x and 1 is y; any other value gives z.
float coordinate(const VECTOR& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

void OctreeNode::build(const std::vector<int>& faces, const std::vector<int>& edges, const Polyhedron& shape,
                       const VECTOR& min, const VECTOR& max, int depth) {
    // start has one entry more than there are faces. Face f's corners run from start[f] to start[f
    // + 1], and faces that are not candidates get an empty range, so every level of the recursion
    // reads this one table.
    CornerTable table;
    table.start.assign(shape.faces.size() + 1, 0);
    std::vector<bool> candidate(shape.faces.size(), false);
    for (int f : faces) {
        candidate[static_cast<std::size_t>(f)] = true;
    }
    std::vector<VECTOR> corners;
    // Corners are laid out in face order, whatever order faces lists them in; a face listed twice
    // is laid out once.
    for (std::size_t f = 0; f < shape.faces.size(); ++f) {
        if (candidate[f]) {
            shape.facePolygon(static_cast<int>(f), corners);
            table.corners.insert(table.corners.end(), corners.begin(), corners.end());
        }
        table.start[f + 1] = static_cast<int>(table.corners.size());
    }
    buildFrom(table, faces, edges, shape, min, max, depth);
}

void OctreeNode::buildFrom(const CornerTable& table, const std::vector<int>& faces,
                           const std::vector<int>& edges, const Polyhedron& shape, const VECTOR& min,
                           const VECTOR& max, int depth) {
    boxMin = min;
    boxMax = max;

    // Only faces are given to children from the table. A face touching the cell's closed boundary
    // counts, so one face can be kept by several cells.
    std::vector<int> keptFaces;
    for (int f : faces) {
        if (cornersTouchBox(table.of(f))) {
            keptFaces.push_back(f);
        }
    }
    std::vector<int> keptEdges;
    for (int e : edges) {
        const PolyEdge& edge = shape.edges[static_cast<std::size_t>(e)];
        const VECTOR& p = shape.vertices[static_cast<std::size_t>(edge.from)].position;
        const VECTOR& q = shape.vertices[static_cast<std::size_t>(edge.to)].position;
        // segmentTouchesBox: the degenerate polygon (p, q, p).
        const VECTOR segment[3] = {p, q, p};
        if (cornersTouchBox(segment)) {
            keptEdges.push_back(e);
        }
    }

    // The reach starts as this cell and takes in the reach of each child that is kept.
    reachMin = min;
    reachMax = max;
    // Only leaves hold indices: a node that splits lists no faces or edges of its own.
    if (depth >= kMaxDepth || static_cast<int>(keptFaces.size()) < kMinFacesToSplit) {
        faceIndices = std::move(keptFaces);
        edgeIndices = std::move(keptEdges);
        // Boxes are stored in pairs parallel to the indices: minimum at 2i, maximum at 2i + 1.
        faceBoxes.resize(2 * faceIndices.size());
        for (size_t i = 0; i < faceIndices.size(); ++i) {
            shape.faceBox(faceIndices[i], faceBoxes[2 * i], faceBoxes[2 * i + 1]);
        }
        edgeBoxes.resize(2 * edgeIndices.size());
        for (size_t i = 0; i < edgeIndices.size(); ++i) {
            shape.edgeBox(edgeIndices[i], edgeBoxes[2 * i], edgeBoxes[2 * i + 1]);
        }
        return;
    }

    // Bit 0 of k picks the upper x half, bit 1 the upper y half and bit 2 the upper z half. For
    // example, k = 5 (binary 101) is upper in x, lower in y and upper in z.
    VECTOR h = (max - min) * 0.5f;
    for (int k = 0; k < kChildCount; ++k) {
        VECTOR childMin =
            min + VECTOR(static_cast<float>(k & 1) * h.x, static_cast<float>((k >> 1) & 1) * h.y,
                         static_cast<float>((k >> 2) & 1) * h.z);
        auto child = std::make_unique<OctreeNode>();
        child->parent = this;
        // Each child tests only what this cell kept, not the whole candidate list.
        child->buildFrom(table, keptFaces, keptEdges, shape, childMin, childMin + h, depth + 1);
        // A child with no faces anywhere below it is dropped, edges included, and its slot stays
        // null.
        if (child->subtreeFaceCount() > 0) {
            reachMin =
                VECTOR(std::min(reachMin.x, child->reachMin.x), std::min(reachMin.y, child->reachMin.y),
                       std::min(reachMin.z, child->reachMin.z));
            reachMax =
                VECTOR(std::max(reachMax.x, child->reachMax.x), std::max(reachMax.y, child->reachMax.y),
                       std::max(reachMax.z, child->reachMax.z));
            children[k] = std::move(child);
        }
    }
}

void OctreeNode::query(const VECTOR& qmin, const VECTOR& qmax, std::vector<int>& outFaces,
                       std::vector<int>& outEdges, const Polyhedron& shape) const {
    // The boxes kept by build are those faceOverlapsBox and edgeOverlapsBox would compute.
    // A leaf filled by hand, without them, asks the polyhedron.
    const bool boxesKept =
        faceBoxes.size() == 2 * faceIndices.size() && edgeBoxes.size() == 2 * edgeIndices.size();
    for (size_t i = 0; i < faceIndices.size(); ++i) {
        const int f = faceIndices[i];
        if (boxesKept ? boxesOverlap(faceBoxes[2 * i], faceBoxes[2 * i + 1], qmin, qmax)
                      : shape.faceOverlapsBox(f, qmin, qmax)) {
            outFaces.push_back(f);
        }
    }
    for (size_t i = 0; i < edgeIndices.size(); ++i) {
        const int e = edgeIndices[i];
        if (boxesKept ? boxesOverlap(edgeBoxes[2 * i], edgeBoxes[2 * i + 1], qmin, qmax)
                      : shape.edgeOverlapsBox(e, qmin, qmax)) {
            outEdges.push_back(e);
        }
    }
    // A face kept by several leaves is pushed once for each leaf reached, so the outputs can hold
    // duplicates.
    for (const std::unique_ptr<OctreeNode>& child : children) {
        if (child && boxesOverlap(qmin, qmax, child->boxMin, child->boxMax)) {
            child->query(qmin, qmax, outFaces, outEdges, shape);
        }
    }
}

int OctreeNode::classify(const VECTOR& qmin, const VECTOR& qmax) const {
    // kInside needs the query strictly inside on every axis; touching a cell wall is only
    // kOverlap.
    if (qmin.x > boxMin.x && qmin.y > boxMin.y && qmin.z > boxMin.z && qmax.x < boxMax.x &&
        qmax.y < boxMax.y && qmax.z < boxMax.z) {
        return kInside;
    }
    // kContains is the reverse: the cell lies strictly inside the query.
    if (boxMin.x > qmin.x && boxMin.y > qmin.y && boxMin.z > qmin.z && boxMax.x < qmax.x &&
        boxMax.y < qmax.y && boxMax.z < qmax.z) {
        return kContains;
    }
    return boxesOverlap(qmin, qmax, boxMin, boxMax) ? kOverlap : kDisjoint;
}

OctreeNode* OctreeNode::findDeepestContaining(const VECTOR& qmin, const VECTOR& qmax) {
    // A cell holds the box strictly inside only when the box lies strictly inside the reach
    // of its subtree, which bounds every cell below: a subtree that cannot hold it is
    // skipped instead of walked to its leaves, with the same result. Walking the whole tree
    // for every object and frame was the static collisions' largest cost.
    if (!(qmin.x > reachMin.x && qmin.y > reachMin.y && qmin.z > reachMin.z && qmax.x < reachMax.x &&
          qmax.y < reachMax.y && qmax.z < reachMax.z)) {
        return nullptr;
    }
    // The first child, in slot order, that returns a cell wins, so the result is the deepest cell
    // on that branch.
    for (const std::unique_ptr<OctreeNode>& child : children) {
        if (child) {
            if (OctreeNode* found = child->findDeepestContaining(qmin, qmax)) {
                return found;
            }
        }
    }
    // No child holds the box, so this cell is the answer if it does.
    return classify(qmin, qmax) == kInside ? this : nullptr;
}

OctreeNode* OctreeNode::ascendToContaining(const VECTOR& qmin, const VECTOR& qmax) {
    OctreeNode* node = this;
    // The walk stops at the root even when the root does not hold the box, so the result is never
    // null.
    while (node->classify(qmin, qmax) != kInside && node->parent != nullptr) {
        node = node->parent;
    }
    return node;
}

int OctreeNode::subtreeFaceCount() const {
    int count = static_cast<int>(faceIndices.size());
    for (const std::unique_ptr<OctreeNode>& child : children) {
        if (child) {
            count += child->subtreeFaceCount();
        }
    }
    return count;
}

int OctreeNode::subtreeEdgeCount() const {
    int count = static_cast<int>(edgeIndices.size());
    for (const std::unique_ptr<OctreeNode>& child : children) {
        if (child) {
            count += child->subtreeEdgeCount();
        }
    }
    return count;
}

void OctreeNode::draw(DebugDraw* renderer, const OctreeNode* selected, const Polyhedron& shape,
                      bool shown) const {
    if (renderer == nullptr) {
        return;
    }
    // Once the selected node is reached, shown passes down, so its whole subtree is drawn.
    // Children are drawn before their parent.
    bool shownHere = shown || this == selected;
    for (const std::unique_ptr<OctreeNode>& child : children) {
        if (child) {
            child->draw(renderer, selected, shape, shownHere);
        }
    }
    if (!shownHere) {
        return;
    }
    renderer->plainColorMode();
    if (this == selected) {
        renderer->setColor(0.0f, 0.0f, 1.0f);
    } else {
        renderer->setColor(1.0f, 1.0f, 1.0f);
    }
    renderer->drawBox(boxMin, boxMax);
    renderer->setColor(0.0f, 1.0f, 0.0f);
    std::vector<VECTOR> corners;
    for (int f : faceIndices) {
        shape.facePolygon(f, corners);
        renderer->drawPolygon(corners);
    }
    renderer->setColor(0.0f, 0.0f, 1.0f);
    // Edges are raised by kEdgeLift on z so they show above the faces they bound.
    const VECTOR lift(0.0f, 0.0f, kEdgeLift);
    for (int e : edgeIndices) {
        const PolyEdge& edge = shape.edges[static_cast<std::size_t>(e)];
        renderer->drawLine(shape.vertices[static_cast<std::size_t>(edge.from)].position + lift,
                           shape.vertices[static_cast<std::size_t>(edge.to)].position + lift);
    }
}

// One clipping step against one cell plane, where plane = 2 * axis + (upper ? 1 : 0). Corners on
// the plane count as inside. Each input corner adds at most two output corners, so out needs room
// for 2n; a triangle with one corner outside comes back with four.
int OctreeNode::clipStep(const VECTOR* in, int n, VECTOR* out, int plane) const {
    const int axis = plane / 2;
    const bool upper = (plane & 1) != 0;
    const float value = coordinate(upper ? boxMax : boxMin, axis);
    auto inside = [&](const VECTOR& v) {
        return upper ? coordinate(v, axis) <= value : coordinate(v, axis) >= value;
    };

    int m = 0;
    // Starting from the last corner makes the first edge tested the closing edge.
    VECTOR p = in[n - 1];
    for (int i = 0; i < n; ++i) {
        const VECTOR& c = in[i];
        bool cIn = inside(c);
        bool pIn = inside(p);
        if (!cIn && pIn) {
            // One end is strictly inside and the other strictly outside, so the divisor is never
            // zero. For example, an upper plane at 1 with c at 2 and p at 0 gives t = 0.5, a
            // crossing at 1.
            float t = (value - coordinate(c, axis)) / (coordinate(p, axis) - coordinate(c, axis));
            out[m++] = c + (p - c) * t;
        } else if (cIn && !pIn) {
            float t = (value - coordinate(p, axis)) / (coordinate(c, axis) - coordinate(p, axis));
            out[m++] = p + (c - p) * t;
            out[m++] = c;
        } else if (cIn) {
            out[m++] = c;
        }
        p = c;
    }
    return m;
}

void OctreeNode::clipToPlane(std::vector<VECTOR>& polygon, int plane) const {
    if (polygon.empty()) {
        return;
    }
    // The output buffer is sized 2n, the most a single step can produce.
    std::vector<VECTOR> out(2 * polygon.size());
    const int kept = clipStep(polygon.data(), static_cast<int>(polygon.size()), out.data(), plane);
    out.resize(static_cast<std::size_t>(kept));
    polygon = std::move(out);
}

bool OctreeNode::polygonTouchesBox(const std::vector<VECTOR>& polygon) const {
    std::vector<VECTOR> clipped = polygon;
    // If any plane leaves nothing, later steps keep the polygon empty.
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        clipToPlane(clipped, plane);
    }
    return !clipped.empty();
}

bool OctreeNode::cornersTouchBox(std::span<const VECTOR> polygon) const {
    const int n = static_cast<int>(polygon.size());
    if (n == 0) {
        return false;
    }
    // Every corner in the closed cell: no plane cuts anything, the polygon stays whole.
    bool allInside = true;
    for (const VECTOR& c : polygon) {
        if (!(c.x >= boxMin.x && c.x <= boxMax.x && c.y >= boxMin.y && c.y <= boxMax.y && c.z >= boxMin.z &&
              c.z <= boxMax.z)) {
            allInside = false;
            break;
        }
    }
    if (allInside) {
        return true;
    }
    // Every corner clearly beyond one plane: the crossing points that the steps before make
    // lie between corners up to their rounding, so that plane cuts everything away. Most
    // of the polygons a build tests against a cell are far from it.
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        const int axis = plane / 2;
        const bool upper = (plane & 1) != 0;
        const float lo = coordinate(boxMin, axis);
        const float hi = coordinate(boxMax, axis);
        // A cell whose bounds are inverted or NaN skips the rejection tests and goes straight to
        // full clipping.
        if (!(lo <= hi)) {
            break;
        }
        const float value = upper ? hi : lo;
        float magnitude = std::fabs(value);
        for (const VECTOR& c : polygon) {
            magnitude = std::max(magnitude, std::fabs(coordinate(c, axis)));
        }
        // For example, a plane at 10 with corners reaching 100 gives a margin of 1e-5 * 101, about
        // 0.001.
        const float margin = kRejectMargin * (1.0f + magnitude);
        bool allBeyond = true;
        for (const VECTOR& c : polygon) {
            const float x = coordinate(c, axis);
            if (!(upper ? x > value + margin : x < value - margin)) {
                allBeyond = false;
                break;
            }
        }
        if (allBeyond) {
            return false;
        }
    }
    // The two buffers alternate: plane k reads buffers[k & 1] and writes the other one.
    VECTOR buffers[2][kClipBuffer];
    if (n > kClipBuffer) {
        return polygonTouchesBox(std::vector<VECTOR>(polygon.begin(), polygon.end()));
    }
    std::copy(polygon.begin(), polygon.end(), buffers[0]);
    int count = n;
    for (int plane = 0; plane < kPlaneCount && count > 0; ++plane) {
        // The next step could double count, so the fixed buffer is abandoned before it could
        // overflow.
        if (2 * count > kClipBuffer) {
            return polygonTouchesBox(std::vector<VECTOR>(polygon.begin(), polygon.end()));
        }
        count = clipStep(buffers[plane & 1], count, buffers[(plane + 1) & 1], plane);
    }
    return count > 0;
}

bool OctreeNode::segmentTouchesBox(const VECTOR& p, const VECTOR& q) const {
    // The degenerate polygon (p, q, p) clips to the part of the segment that lies in the cell.
    return polygonTouchesBox({p, q, p});
}
