// SweepBroadPhase: sort and sweep of the moving objects' world boxes. The boxes' x intervals
// are sorted by their endpoints; a sweep over them meets every two objects whose x intervals
// overlap, while the later one opens, and keeps the pair when their boxes overlap on y and z
// too. The pairs are reported in the plain order of the objects' ids: by the lower id, then
// by the higher.
//
// Boxes overlap when they share a volume (as boxesOverlap decides): boxes that only touch make
// no pair, and a box without a volume of its own (of no width on some axis, inside out, or
// not a number) takes part in none.
//
// Everything lives in fixed arrays: nothing is allocated per frame. Beyond the limits the
// extra objects take part in no pair and the extra pairs are not reported; nothing is written
// past an array.
#pragma once

#include <cstdint>
#include <span>

class WorldObject;

class SweepBroadPhase {
  public:
    /// Objects that take part in one sweep; later objects in the list are left out (objects).
    static constexpr int kMaxObjects = 256;
    /// Pairs reported per frame (pairs).
    static constexpr int kPairCapacity = 65536;
    /// Endpoints of the x intervals: two per object.
    static constexpr int kMaxEndpoints = 2 * kMaxObjects;

    /// Limits below the fixed capacities (clamped to them), to exercise the refusals.
    explicit SweepBroadPhase(int objectLimit = kMaxObjects, int pairLimit = kPairCapacity);
    SweepBroadPhase(const SweepBroadPhase&) = delete;
    SweepBroadPhase& operator=(const SweepBroadPhase&) = delete;

    /// Sorts and sweeps the boxes (aabbMin, aabbMax, refreshed by the caller) of the first
    /// objectLimit objects, those with a shape and a box of some volume, and keeps the
    /// overlapping pairs.
    void collect(std::span<WorldObject* const> objects);
    /// Calls touch(first, second) for each pair kept by the last collect, the first of each
    /// pair the one of the lower id (of equal ids, objects made outside a world, the earlier in
    /// the list), in the order of (first's id, second's id); at most pairLimit pairs. Then
    /// forgets them.
    template <typename Touch>
    void reportPairs(Touch&& touch) {
        int reported = 0;
        for (int i = 0; i < sweptCount; ++i) {
            for (int w = i / kWordBits; w < kPairWords; ++w) {
                for (uint64_t bits = pairBits[i][w]; bits != 0; bits &= bits - 1) {
                    if (reported < pairLimit) {
                        touch(swept[i], swept[w * kWordBits + __builtin_ctzll(bits)]);
                        ++reported;
                    }
                }
                pairBits[i][w] = 0;
            }
        }
    }

    /// Stable ascending sort of count float keys (at most kMaxEndpoints) and the values that
    /// go with them: least-significant-digit radix sort in four 8-bit passes.
    static void sortEndpoints(float* keys, WorldObject** values, int count);
    /// The same sort with the endpoints' numbers as values.
    static void sortEndpoints(float* keys, int* values, int count);
    /// Unsigned integer that orders like the float f: negative floats have every bit inverted,
    /// others only the sign bit set.
    static uint32_t sortableKey(float f);

  private:
    /// Bits of one word of a row of pairBits.
    static constexpr int kWordBits = 64;
    /// Words of one row of pairBits: a bit for every object.
    static constexpr int kPairWords = kMaxObjects / kWordBits;

    /// Sorts the x endpoints of the swept objects into `sorted`: by key, and of equal keys the
    /// maxima first (so that touching intervals do not overlap), each kind by object. That is
    /// a total order; the boxes move little from one frame to the next, so an insertion sort of
    /// the last frame's order reaches it in a few moves per endpoint.
    void sortEndpointsOnX();
    /// Gives the endpoints of `sorted` this frame's keys and sorts them by insertion; false,
    /// with the endpoints left a permutation, when it takes more than kMaxMovesPerEndpoint
    /// moves per endpoint.
    bool resortEndpointsOnX();
    /// The sweep over `sorted`: each object, as its interval opens, against the intervals
    /// open then, keeping the pairs whose boxes overlap on y and z too.
    void sweepPairs();
    /// The minimum of o in a sweep: o joins the open intervals, at the end.
    void openInterval(int o);
    /// The maximum of o in a sweep: the last open interval takes o's place in open.
    void closeInterval(int o);

    int objectLimit;                  // objects taken into a sweep
    int pairLimit;                    // pairs reported per frame
    WorldObject* swept[kMaxObjects];  // the objects taking part this frame, by id
    int sweptCount = 0;
    int endpointCount = 0;  // 2 * sweptCount
    /// Moves the insertion sort may take before the radix sort starts over, about the radix
    /// sort's cost (moves per endpoint).
    static constexpr int kMaxMovesPerEndpoint = 8;
    uint32_t endpointKey[kMaxEndpoints];  // sortableKey of each endpoint's x, by endpoint number
    // The key beside the number, so that the sort compares without looking anything up.
    uint64_t sorted[kMaxEndpoints];  // endpoints in order: (key << 32) | number
    int sortedCount = 0;             // endpoints in `sorted`, 0 before the first sort

    // The open intervals, and beside each what the sweep compares, in lanes (sweepPairs
    // reads whole groups of eight, the lanes past the open ones masked).
    static_assert(kMaxObjects % 8 == 0, "the lanes of a group lie within the arrays");
    int open[kMaxObjects];             // intervals open in the current sweep (indices into swept)
    float openMinY[kMaxObjects] = {};  // their boxes on y and z
    float openMaxY[kMaxObjects] = {};
    float openMinZ[kMaxObjects] = {};
    float openMaxZ[kMaxObjects] = {};
    int openCount = 0;
    int slot[kMaxObjects];  // place in open of each object while open

    static_assert(kMaxObjects % kWordBits == 0, "a row of pairBits is whole words");
    // Row i holds a bit j > i for every pair of swept[i] and swept[j]: reading the rows in
    // turn gives the pairs in order, and the table is emptied as it is read.
    uint64_t pairBits[kMaxObjects][kPairWords] = {};
};
