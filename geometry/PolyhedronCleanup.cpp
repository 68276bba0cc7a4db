// Clean-up of a welded triangle soup into a convex polyhedron with polygonal faces: merge
// coplanar neighbours, combine collinear edge chains, drop duplicates and unused records,
// repair T-junctions and short edges, then wind every loop to its normal.
//
// Every pass is a bounded scan: loops only shrink while they are rewritten, and the
// T-junction pass visits only the edges present on entry. So the pipeline ends on any
// triangle soup, whatever shape comes out of it. No pass ever stores -1 in a loop.
#include <algorithm>

#include "core/Console.h"
#include "geometry/Polyhedron.h"

namespace {

/// Unit normals whose dot product exceeds this belong to coplanar faces.
constexpr float kCoplanarDot = 0.999999f;
/// Unit directions whose dot product reaches this belong to collinear edges.
constexpr float kCollinearDot = 0.99f;
/// Edges with a squared length below this are short (m^2; a length of 0.01 m).
constexpr float kShortEdgeSq = 0.0001f;
/// Distance and projection slack of the T-junction test (m, unsquared).
constexpr float kOnEdgeTolerance = 0.005f;
/// Unit directions whose dot product exceeds this run along the same line.
constexpr float kOnEdgeDirectionDot = 0.9999f;

int wrapNext(int k, int n) {
    return k + 1 < n ? k + 1 : 0;
}

bool sharesVertex(const PolyEdge& a, const PolyEdge& b) {
    return a.from == b.from || a.from == b.to || a.to == b.from || a.to == b.to;
}

bool loopHolds(const std::vector<int>& loop, int e) {
    for (int x : loop) {
        if (x == e) {
            return true;
        }
    }
    return false;
}

// Replaces the entries at positions k and (k + 1, wrapping) of a loop of at least two by
// `joined`, which goes where the second one was (k, or 0 when k was the last position).
// With no joined edge (-1) both entries go. Returns the position at which the scan of the
// loop goes on with entries it has not yet examined.
int replacePair(std::vector<int>& loop, int k, int joined) {
    const int n = static_cast<int>(loop.size());
    const int next = wrapNext(k, n);
    loop.erase(loop.begin() + k);
    const int at = next > k ? k : 0;
    if (joined >= 0) {
        loop[at] = joined;
        return k + 1;
    }
    loop.erase(loop.begin() + at);
    return at < k ? k - 1 : k;
}

}  // namespace

void Polyhedron::cleanUp() {
    combineCollinearEdges();
    mergeCoplanarFaces();
    combineCollinearEdges();
    removeDuplicateVertices();
    removeDuplicateEdges();
    removeUnusedEdges();
    removeUnusedVertices();
    splitOverlappingEdges();
    removeShortEdges();
    removeDuplicateVertices();
    removeDuplicateEdges();
    removeUnusedEdges();
    removeUnusedVertices();
    orientLoops();
    recomputeFaceNormals();
    recomputeEdgeDirections();
}

int Polyhedron::joinEdges(int e1, int e2) {
    const VECTOR ends[4] = {vertices[edges[e1].from].position, vertices[edges[e1].to].position,
                            vertices[edges[e2].from].position, vertices[edges[e2].to].position};
    // A free end is welded to none of the other three. Each free end writes itself and its
    // successor in the order; with the shared corner in the middle the far ends land in
    // slots 0 and 1. Five slots hold the case of four free ends; with none free the result
    // spans e1 itself.
    VECTOR slot[5] = {ends[0], ends[1]};
    int s = 0;
    for (int i = 0; i < 4; ++i) {
        bool free = true;
        for (int k = 0; k < 4; ++k) {
            if (k != i && samePoint(ends[i], ends[k])) {
                free = false;
            }
        }
        if (free) {
            slot[s] = ends[i];
            slot[s + 1] = ends[(i + 1) % 4];
            ++s;
        }
    }
    int e = findEdge(slot[0], slot[1]);
    return e >= 0 ? e : addEdge(slot[0], slot[1]);
}

void Polyhedron::combineCollinearEdges() {
    for (size_t f = 0; f < faces.size(); ++f) {
        std::vector<int>& loop = faces[f].edgeIndices;
        int j = 0;
        // A loop of one edge has no neighbour to combine with.
        while (j < static_cast<int>(loop.size()) && loop.size() >= 2) {
            const int n = static_cast<int>(loop.size());
            const int iE = loop[j];
            const int iN = loop[wrapNext(j, n)];
            const PolyEdge& e = edges[iE];
            const PolyEdge& next = edges[iN];
            // Orient both along the loop.
            VECTOR nStart = vertices[next.from].position;
            VECTOR nEnd = vertices[next.to].position;
            const VECTOR& eFrom = vertices[e.from].position;
            const VECTOR& eTo = vertices[e.to].position;
            if (samePoint(nEnd, eFrom) || samePoint(nEnd, eTo)) {
                std::swap(nStart, nEnd);
            }
            const bool eReversed = samePoint(eFrom, nStart);
            const VECTOR eStart = eReversed ? eTo : eFrom;
            const VECTOR eEnd = eReversed ? eFrom : eTo;
            const VECTOR dE = normalise(eEnd - eStart);
            const VECTOR dN = normalise(nEnd - nStart);
            if (dot(dE, dN) < kCollinearDot) {
                ++j;
                continue;
            }
            consolePrint(ConsoleLevel::Build, "Combining edges %i and %i\n", iE, iN);
            // joinEdges may grow `edges`; `e` and `next` are not used past this point.
            const int joined = joinEdges(iE, iN);
            const int after = replacePair(loop, j, joined);
            // The joined edge is examined again against its new neighbour.
            j = joined >= 0 ? after - 1 : after;
        }
    }
}

std::vector<int> Polyhedron::mergeLoops(int a, int b) const {
    const std::vector<int>& loopA = faces[a].edgeIndices;
    const std::vector<int>& loopB = faces[b].edgeIndices;
    std::vector<int> collected;
    for (int e : loopA) {
        if (!loopHolds(loopB, e)) {
            collected.push_back(e);
        }
    }
    for (int e : loopB) {
        if (!loopHolds(loopA, e)) {
            collected.push_back(e);
        }
    }
    std::vector<int> merged;
    if (collected.empty()) {
        return merged;
    }
    // Chain the edges through shared vertices until the chain comes back to its start. A
    // chain that finds no continuing edge, runs longer than the edges collected, or closes
    // without using all of them means the faces do not share one contiguous run of edges:
    // the merge is skipped.
    const int start = collected[0];
    int current = start;
    int previous = -1;
    for (size_t step = 0; step < collected.size(); ++step) {
        merged.push_back(current);
        int following = -1;
        for (int candidate : collected) {
            if (candidate != current && candidate != previous &&
                sharesVertex(edges[candidate], edges[current])) {
                following = candidate;
                break;
            }
        }
        if (following < 0) {
            return {};
        }
        if (following == start) {
            // Closed: it must hold every collected edge once.
            std::vector<int> used = merged;
            std::sort(used.begin(), used.end());
            std::sort(collected.begin(), collected.end());
            if (used != collected) {
                return {};
            }
            return merged;
        }
        previous = current;
        current = following;
    }
    return {};
}

void Polyhedron::mergeCoplanarFaces() {
    for (size_t i = 0; i < edges.size(); ++i) {
        int ab[2];
        facesOfEdge(static_cast<int>(i), false, ab);
        const int a = ab[0];
        const int b = ab[1];
        if (a < 0 || b < 0 || !(dot(faces[a].normal, faces[b].normal) > kCoplanarDot)) {
            continue;
        }
        std::vector<int> merged = mergeLoops(a, b);
        if (merged.empty()) {
            continue;
        }
        // Face b goes by moving the last face into its place; a < b, so a stays put.
        if (b != static_cast<int>(faces.size()) - 1) {
            faces[b] = std::move(faces.back());
        }
        faces.pop_back();
        faces[a].edgeIndices = std::move(merged);
        consolePrint(ConsoleLevel::Build, "Combined face %i and %i\n", a, b);
    }
}

void Polyhedron::removeDuplicateVertices() {
    const size_t n = vertices.size();
    std::vector<int> remap(n);
    for (size_t e = 0; e < n; ++e) {
        remap[e] = static_cast<int>(e);
    }
    for (size_t e = 0; e < n; ++e) {
        for (size_t k = e + 1; k < n; ++k) {
            if (samePoint(vertices[e].position, vertices[k].position)) {
                remap[e] = static_cast<int>(k);
                consolePrint(ConsoleLevel::Build, "Eliminating duplicate vertex %i\n", static_cast<int>(k));
            }
        }
    }
    // One lookup each: chains of duplicates are not followed.
    for (PolyEdge& edge : edges) {
        edge.from = remap[edge.from];
        edge.to = remap[edge.to];
    }
}

void Polyhedron::removeDuplicateEdges() {
    const size_t n = edges.size();
    std::vector<int> remap(n);
    for (size_t e = 0; e < n; ++e) {
        remap[e] = static_cast<int>(e);
    }
    for (size_t e = 0; e < n; ++e) {
        const VECTOR& a = vertices[edges[e].from].position;
        const VECTOR& b = vertices[edges[e].to].position;
        for (size_t k = e + 1; k < n; ++k) {
            const VECTOR& c = vertices[edges[k].from].position;
            const VECTOR& d = vertices[edges[k].to].position;
            if ((samePoint(a, c) && samePoint(b, d)) || (samePoint(a, d) && samePoint(b, c))) {
                remap[e] = static_cast<int>(k);
                consolePrint(ConsoleLevel::Build, "Eliminating duplicate edge %i\n", static_cast<int>(k));
            }
        }
    }
    for (PolyFace& face : faces) {
        for (int& e : face.edgeIndices) {
            e = remap[e];
        }
    }
}

void Polyhedron::removeUnusedEdges() {
    std::vector<int> uses(edges.size(), 0);
    for (const PolyFace& face : faces) {
        for (int e : face.edgeIndices) {
            ++uses[e];
        }
    }
    std::vector<int> renumber(edges.size(), -1);
    std::vector<PolyEdge> kept;
    kept.reserve(edges.size());
    for (size_t e = 0; e < edges.size(); ++e) {
        if (uses[e] == 0) {
            consolePrint(ConsoleLevel::Build, "Removing unused edge %i\n", static_cast<int>(e));
            continue;
        }
        renumber[e] = static_cast<int>(kept.size());
        kept.push_back(edges[e]);
    }
    edges = std::move(kept);
    for (PolyFace& face : faces) {
        for (int& e : face.edgeIndices) {
            e = renumber[e];
        }
    }
}

void Polyhedron::removeUnusedVertices() {
    std::vector<int> uses(vertices.size(), 0);
    for (const PolyEdge& e : edges) {
        ++uses[e.from];
        ++uses[e.to];
    }
    std::vector<int> renumber(vertices.size(), -1);
    std::vector<PolyVertex> kept;
    kept.reserve(vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) {
        if (uses[v] == 0) {
            consolePrint(ConsoleLevel::Build, "Removing unused vertex %i\n", static_cast<int>(v));
            continue;
        }
        renumber[v] = static_cast<int>(kept.size());
        kept.push_back(std::move(vertices[v]));
    }
    vertices = std::move(kept);
    for (PolyEdge& e : edges) {
        e.from = renumber[e.from];
        e.to = renumber[e.to];
    }
}

void Polyhedron::splitOverlappingEdges() {
    // Edges added while splitting are not visited.
    const int n = static_cast<int>(edges.size());
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            if (i == j) {
                continue;
            }
            const VECTOR a = vertices[edges[j].from].position;
            const VECTOR b = vertices[edges[j].to].position;
            const VECTOR c = vertices[edges[i].from].position;
            const VECTOR d = vertices[edges[i].to].position;
            const VECTOR dj = edges[j].direction;

            // i lies along j: each of its ends is at A or ahead of A along dj.
            auto alongJ = [&](const VECTOR& p) {
                return length(p - a) < kOnEdgeTolerance || dot(normalise(p - a), dj) > kOnEdgeDirectionDot;
            };
            if (!alongJ(c) || !alongJ(d)) {
                continue;
            }
            // ... and within A..B: tC and tD are the projections on j.
            const float tC = dot(dj, c - a);
            const float tD = dot(dj, d - a);
            const float span = length(b - a) + kOnEdgeTolerance;
            if (!(tC > -kOnEdgeTolerance && tD > -kOnEdgeTolerance && tC < span && tD < span)) {
                continue;
            }
            consolePrint(ConsoleLevel::Build, "Edge %i is on Edge %i. Breaking up edge %i\n", i, j, j);

            // j keeps A..P1; r covers P2..B; i stays between them.
            const VECTOR p1 = a + dj * std::min(tC, tD);
            const VECTOR p2 = a + dj * std::max(tC, tD);
            edges[j].to = addVertex(p1);
            const bool closedUp = length(p1 - a) < kOnEdgeTolerance;
            if (closedUp) {
                consolePrint(ConsoleLevel::Build, "Edge %i closed up\n", j);
            }
            const int r = addEdge(p2, b);

            for (PolyFace& face : faces) {
                std::vector<int>& loop = face.edgeIndices;
                const int size = static_cast<int>(loop.size());
                int at = -1;
                for (int k = 0; k < size; ++k) {
                    if (loop[k] == j) {
                        at = k;
                        break;
                    }
                }
                if (at < 0) {
                    continue;
                }
                // The run follows the loop: forwards (A towards B) when the edge before j
                // touches A.
                const PolyEdge& before = edges[loop[at > 0 ? at - 1 : size - 1]];
                const bool forwards = length(vertices[before.from].position - a) < kOnEdgeTolerance ||
                                      length(vertices[before.to].position - a) < kOnEdgeTolerance;
                std::vector<int> run;
                if (forwards) {
                    if (!closedUp) {
                        run.push_back(j);
                    }
                    run.push_back(i);
                    if (r >= 0) {
                        run.push_back(r);
                    }
                } else {
                    if (r >= 0) {
                        run.push_back(r);
                    }
                    run.push_back(i);
                    if (!closedUp) {
                        run.push_back(j);
                    }
                }
                loop.erase(loop.begin() + at);
                loop.insert(loop.begin() + at, run.begin(), run.end());
            }
        }
    }
}

void Polyhedron::removeShortEdges() {
    std::vector<char> isShort(edges.size(), 0);
    for (size_t e = 0; e < edges.size(); ++e) {
        if (lengthSq(vertices[edges[e].to].position - vertices[edges[e].from].position) < kShortEdgeSq) {
            isShort[e] = 1;
            consolePrint(ConsoleLevel::Build, "Eliminating short edge %i\n", static_cast<int>(e));
        }
    }
    for (PolyFace& face : faces) {
        std::vector<int>& loop = face.edgeIndices;
        int k = 0;
        // A loop of one edge has no neighbour to combine with.
        while (k < static_cast<int>(loop.size()) && loop.size() >= 2) {
            const int s = loop[k];
            // Edges made by joinEdges are not marked (they lie past the marked range).
            if (s >= static_cast<int>(isShort.size()) || !isShort[s]) {
                ++k;
                continue;
            }
            const int next = loop[wrapNext(k, static_cast<int>(loop.size()))];
            consolePrint(ConsoleLevel::Build, "Short edge! Combining edges %i and %i\n", s, next);
            k = replacePair(loop, k, joinEdges(s, next));
        }
    }
}

void Polyhedron::orientLoops() {
    for (PolyFace& face : faces) {
        std::vector<int>& loop = face.edgeIndices;
        if (loop.size() < 2) {
            continue;
        }
        const PolyEdge& first = edges[loop[0]];
        const PolyEdge& second = edges[loop[1]];
        int c = -1;
        int e = -1;
        if (first.to == second.from || first.to == second.to) {
            c = first.to;
            e = first.from;
        } else if (first.from == second.from || first.from == second.to) {
            c = first.from;
            e = first.to;
        }
        if (c < 0) {
            continue;
        }
        const int d = second.from == c ? second.to : second.from;
        const VECTOR& pc = vertices[c].position;
        // Corners E, C, D in loop order: the normal rule gives (E - C) x (D - C).
        const VECTOR turn = cross(vertices[e].position - pc, vertices[d].position - pc);
        if (dot(turn, face.normal) < 0.0f) {
            std::reverse(loop.begin(), loop.end());
        }
    }
}

void Polyhedron::recomputeFaceNormals() {
    for (PolyFace& face : faces) {
        const std::vector<int>& loop = face.edgeIndices;
        if (loop.size() < 2) {
            continue;
        }
        const PolyEdge& first = edges[loop[0]];
        const PolyEdge& second = edges[loop[1]];
        const VECTOR ends1[2] = {vertices[first.from].position, vertices[first.to].position};
        const VECTOR ends2[2] = {vertices[second.from].position, vertices[second.to].position};
        // The pairings in the order from-from, from-to, to-from, to-to.
        for (int p = 0; p < 4; ++p) {
            const int i1 = p >> 1;
            const int i2 = p & 1;
            if (!samePoint(ends1[i1], ends2[i2])) {
                continue;
            }
            const VECTOR& s = ends1[i1];
            const VECTOR& a = ends1[1 - i1];
            const VECTOR& b = ends2[1 - i2];
            face.normal = normalise(cross(s - b, a - b));
            break;
        }
    }
}

void Polyhedron::recomputeEdgeDirections() {
    for (const PolyFace& face : faces) {
        if (face.edgeIndices.empty()) {
            continue;
        }
        PolyEdge& e = edges[face.edgeIndices[0]];
        VECTOR along = vertices[e.to].position - vertices[e.from].position;
        if (lengthSq(along) > 0.0f) {
            e.direction = normalise(along);
        }
    }
}
