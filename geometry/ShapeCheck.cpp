#include "geometry/ShapeCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/Polyhedron.h"

namespace {

/// Characters of the formatted position of an edge.
constexpr int kPlaceLength = 160;

/// Largest distance of a corner of face `from` in front of the plane of face `to` (m).
float bendAbovePlane(const Polyhedron& p, int from, int to, const VECTOR& onPlane) {
    const VECTOR& n = p.faces[to].normal;
    const int edgeCount = static_cast<int>(p.edges.size());
    float worst = 0.0f;
    for (int e : p.faces[from].edgeIndices) {
        if (e < 0 || e >= edgeCount) {
            continue;
        }
        for (int v : {p.edges[e].from, p.edges[e].to}) {
            float above = dot(n, p.vertices[v].position - onPlane);
            worst = above > worst ? above : worst;
        }
    }
    return worst;
}

/// The volume enclosed by the faces, taken positive when their normals point outwards:
/// sum over faces of (n . q) area / 3, with q a corner and the area that of the loop's fan.
float signedVolume(const Polyhedron& p) {
    float volume = 0.0f;
    std::vector<VECTOR> corners;
    for (size_t f = 0; f < p.faces.size(); ++f) {
        p.facePolygon(static_cast<int>(f), corners);
        if (corners.size() < 3) {
            continue;
        }
        VECTOR twiceArea;
        for (size_t k = 1; k + 1 < corners.size(); ++k) {
            twiceArea += cross(corners[k] - corners[0], corners[k + 1] - corners[0]);
        }
        volume += dot(p.faces[f].normal, corners[0]) * length(twiceArea) / 6.0f;
    }
    return volume;
}

/// "edge 3 (1.00,0.00,0.00 - 1.00,1.00,0.00)" in the shape's own coordinates, as the dump
/// prints them.
std::string place(const Polyhedron& p, int e) {
    const VECTOR& a = p.vertices[p.edges[e].from].position;
    const VECTOR& b = p.vertices[p.edges[e].to].position;
    char text[kPlaceLength];
    std::snprintf(text, sizeof text, "edge %i (%.2f,%.2f,%.2f - %.2f,%.2f,%.2f)", e, a.x, a.y, a.z, b.x, b.y,
                  b.z);
    return text;
}

/// The number of pieces the faces make, two faces being of one piece when an edge joins them.
int pieceCount(const Polyhedron& p) {
    std::vector<int> root(p.faces.size());
    for (size_t f = 0; f < root.size(); ++f) {
        root[f] = static_cast<int>(f);
    }
    const auto find = [&root](int f) {
        while (root[f] != f) {
            root[f] = root[root[f]];
            f = root[f];
        }
        return f;
    };
    const int faceCount = static_cast<int>(p.faces.size());
    int pieces = faceCount;
    for (const PolyEdge& edge : p.edges) {
        if (edge.forwardFace < 0 || edge.backwardFace < 0 || edge.forwardFace >= faceCount ||
            edge.backwardFace >= faceCount) {
            continue;
        }
        const int a = find(edge.forwardFace);
        const int b = find(edge.backwardFace);
        if (a != b) {
            root[a] = b;
            --pieces;
        }
    }
    return pieces;
}

ShapeCheck fault(const Polyhedron& p, ShapeFault kind, std::vector<int> edges, const char* what) {
    ShapeCheck check;
    check.fault = kind;
    check.edges = std::move(edges);
    check.text = std::string(what) + " at " + std::to_string(check.edges.size()) +
                 (check.edges.size() == 1 ? " edge: " : " edges, first ") + place(p, check.edges.front());
    return check;
}

}  // namespace

ShapeCheck checkClosedConvex(const Polyhedron& p) {
    if (p.faces.empty()) {
        ShapeCheck check;
        check.fault = ShapeFault::Empty;
        check.text = "empty: no face left";
        return check;
    }
    const int edgeCount = static_cast<int>(p.edges.size());
    std::vector<int> uses(p.edges.size(), 0);
    for (const PolyFace& face : p.faces) {
        for (int e : face.edgeIndices) {
            if (e >= 0 && e < edgeCount) {
                ++uses[e];
            }
        }
    }
    // Far from the origin float rounding alone moves corners off their planes by more than
    // the shrink does: the tolerance grows with the shape's extent.
    float extent = 0.0f;
    for (const PolyVertex& v : p.vertices) {
        extent =
            std::max({extent, std::fabs(v.position.x), std::fabs(v.position.y), std::fabs(v.position.z)});
    }
    const float tolerance = std::max(kBendTolerance, kBendPerExtent * extent);
    std::vector<int> open;
    std::vector<int> alike;
    std::vector<int> bends;
    for (int e = 0; e < edgeCount; ++e) {
        const PolyEdge& edge = p.edges[e];
        if (uses[e] != 2) {
            open.push_back(e);
        } else if (edge.forwardFace < 0 || edge.backwardFace < 0) {
            alike.push_back(e);
        } else {
            const VECTOR& q = p.vertices[edge.from].position;
            if (bendAbovePlane(p, edge.forwardFace, edge.backwardFace, q) > tolerance ||
                bendAbovePlane(p, edge.backwardFace, edge.forwardFace, q) > tolerance) {
                bends.push_back(e);
            }
        }
    }
    if (!open.empty()) {
        return fault(p, ShapeFault::OpenEdges, std::move(open), "open");
    }
    if (!alike.empty()) {
        return fault(p, ShapeFault::WoundAlike, std::move(alike), "faces wound alike");
    }
    // Each piece may be closed and convex on its own; together they are no convex shape.
    if (const int pieces = pieceCount(p); pieces > 1) {
        ShapeCheck check;
        check.fault = ShapeFault::Pieces;
        check.text = std::to_string(pieces) + " separate pieces";
        return check;
    }
    if (signedVolume(p) < 0.0f) {
        ShapeCheck check;
        check.fault = ShapeFault::InsideOut;
        check.text = "inside out: its face normals point inwards";
        return check;
    }
    if (!bends.empty()) {
        return fault(p, ShapeFault::BendsInwards, std::move(bends), "bends inwards");
    }
    ShapeCheck check;
    check.text = "closed convex";
    return check;
}
