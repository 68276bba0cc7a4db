#include "geometry/OctreeNode.h"

#include "core/DebugDraw.h"
#include "core/Intersect.h"
#include "geometry/Polyhedron.h"

namespace {

/// Clipping planes per cell: a lower and an upper one on each axis.
constexpr int kPlaneCount = 6;

float coordinate(const VECTOR& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

void OctreeNode::build(const std::vector<int>& faces, const std::vector<int>& edges, const Polyhedron& shape,
                       const VECTOR& min, const VECTOR& max, int depth) {
    boxMin = min;
    boxMax = max;

    std::vector<int> keptFaces;
    std::vector<VECTOR> corners;
    for (int f : faces) {
        shape.facePolygon(f, corners);
        if (polygonTouchesBox(corners)) {
            keptFaces.push_back(f);
        }
    }
    std::vector<int> keptEdges;
    for (int e : edges) {
        const PolyEdge& edge = shape.edges[static_cast<std::size_t>(e)];
        if (segmentTouchesBox(shape.vertices[static_cast<std::size_t>(edge.from)].position,
                              shape.vertices[static_cast<std::size_t>(edge.to)].position)) {
            keptEdges.push_back(e);
        }
    }

    if (depth >= kMaxDepth || static_cast<int>(keptFaces.size()) < kMinFacesToSplit) {
        faceIndices = std::move(keptFaces);
        edgeIndices = std::move(keptEdges);
        return;
    }

    VECTOR h = (max - min) * 0.5f;
    for (int k = 0; k < kChildCount; ++k) {
        VECTOR childMin =
            min + VECTOR(static_cast<float>(k & 1) * h.x, static_cast<float>((k >> 1) & 1) * h.y,
                         static_cast<float>((k >> 2) & 1) * h.z);
        auto child = std::make_unique<OctreeNode>();
        child->parent = this;
        child->build(keptFaces, keptEdges, shape, childMin, childMin + h, depth + 1);
        if (child->subtreeFaceCount() > 0) {
            children[k] = std::move(child);
        }
    }
}

void OctreeNode::query(const VECTOR& qmin, const VECTOR& qmax, std::vector<int>& outFaces,
                       std::vector<int>& outEdges, const Polyhedron& shape) const {
    for (int f : faceIndices) {
        if (shape.faceOverlapsBox(f, qmin, qmax)) {
            outFaces.push_back(f);
        }
    }
    for (int e : edgeIndices) {
        if (shape.edgeOverlapsBox(e, qmin, qmax)) {
            outEdges.push_back(e);
        }
    }
    for (const std::unique_ptr<OctreeNode>& child : children) {
        if (child && boxesOverlap(qmin, qmax, child->boxMin, child->boxMax)) {
            child->query(qmin, qmax, outFaces, outEdges, shape);
        }
    }
}

int OctreeNode::classify(const VECTOR& qmin, const VECTOR& qmax) const {
    if (qmin.x > boxMin.x && qmin.y > boxMin.y && qmin.z > boxMin.z && qmax.x < boxMax.x &&
        qmax.y < boxMax.y && qmax.z < boxMax.z) {
        return kInside;
    }
    if (boxMin.x > qmin.x && boxMin.y > qmin.y && boxMin.z > qmin.z && boxMax.x < qmax.x &&
        boxMax.y < qmax.y && boxMax.z < qmax.z) {
        return kContains;
    }
    return boxesOverlap(qmin, qmax, boxMin, boxMax) ? kOverlap : kDisjoint;
}

OctreeNode* OctreeNode::findDeepestContaining(const VECTOR& qmin, const VECTOR& qmax) {
    for (const std::unique_ptr<OctreeNode>& child : children) {
        if (child) {
            if (OctreeNode* found = child->findDeepestContaining(qmin, qmax)) {
                return found;
            }
        }
    }
    return classify(qmin, qmax) == kInside ? this : nullptr;
}

OctreeNode* OctreeNode::ascendToContaining(const VECTOR& qmin, const VECTOR& qmax) {
    OctreeNode* node = this;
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

void OctreeNode::draw(DebugDraw* renderer, const OctreeNode* selected, const Polyhedron& shape,
                      bool shown) const {
    if (renderer == nullptr) {
        return;
    }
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
    const VECTOR lift(0.0f, 0.0f, kEdgeLift);
    for (int e : edgeIndices) {
        const PolyEdge& edge = shape.edges[static_cast<std::size_t>(e)];
        renderer->drawLine(shape.vertices[static_cast<std::size_t>(edge.from)].position + lift,
                           shape.vertices[static_cast<std::size_t>(edge.to)].position + lift);
    }
}

void OctreeNode::clipToPlane(std::vector<VECTOR>& polygon, int plane) const {
    if (polygon.empty()) {
        return;
    }
    const int axis = plane / 2;
    const bool upper = (plane & 1) != 0;
    const float value = coordinate(upper ? boxMax : boxMin, axis);
    auto inside = [&](const VECTOR& v) {
        return upper ? coordinate(v, axis) <= value : coordinate(v, axis) >= value;
    };

    std::vector<VECTOR> out;
    out.reserve(polygon.size() + 1);
    VECTOR p = polygon.back();
    for (const VECTOR& c : polygon) {
        bool cIn = inside(c);
        bool pIn = inside(p);
        if (!cIn && pIn) {
            float t = (value - coordinate(c, axis)) / (coordinate(p, axis) - coordinate(c, axis));
            out.push_back(c + (p - c) * t);
        } else if (cIn && !pIn) {
            float t = (value - coordinate(p, axis)) / (coordinate(c, axis) - coordinate(p, axis));
            out.push_back(p + (c - p) * t);
            out.push_back(c);
        } else if (cIn) {
            out.push_back(c);
        }
        p = c;
    }
    polygon = std::move(out);
}

bool OctreeNode::polygonTouchesBox(const std::vector<VECTOR>& polygon) const {
    std::vector<VECTOR> clipped = polygon;
    for (int plane = 0; plane < kPlaneCount; ++plane) {
        clipToPlane(clipped, plane);
    }
    return !clipped.empty();
}

bool OctreeNode::segmentTouchesBox(const VECTOR& p, const VECTOR& q) const {
    return polygonTouchesBox({p, q, p});
}
