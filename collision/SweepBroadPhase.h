// SweepBroadPhase: sort and sweep of the moving objects' world boxes on the three axes. Each
// axis's interval endpoints are sorted with a radix sort of the float keys; a sweep over the
// sorted endpoints counts, for every two objects whose intervals overlap on that axis, one
// more overlapping axis in a hashed table. Pairs counted on all three axes are reported.
//
// The table's chains decide the order of the report (see reportPairs): the buckets in the
// order of their first entry, and in each bucket its entries in creation order. Only a pair
// overlapping on x can reach three axes, and every such pair has its entry once the x sweep
// is done (the open list never overflows and a full table stays full): the x sweep makes the
// entries, in the order it meets the pairs, and so it alone decides the order of the report.
// Two intervals overlap in a sweep exactly when the later one opens before the earlier one
// closes, so y and z are known from the endpoints' places in their sorted orders.
//
// In a pile most pairs overlapping on x overlap on nothing else (a row of towers), and a
// table entry for each of them cost more than the rest of the broad phase. collect therefore
// sorts all three axes first and sweeps x without a table: of each pair met it keeps only
// the bucket, when it is the bucket's first pair, and the pair itself when it overlaps on y
// and z too. That is all the report needs: the pairs on three axes, each in its bucket's
// list in the order met, and the buckets in the order of their first pair.
//
// The table itself is made only when it is looked at (findEntry), by the x sweep over the
// kept orders with an entry per pair met, then the y and z counts of those entries from the
// ranks, then the entries of the y and z sweeps for the pairs without one, in those sweeps'
// order. They come after every x entry, in chains of their own or behind the x entries of
// theirs, and none of them reaches three: the report stays the same.
//
// Everything lives in fixed arrays: nothing is allocated per frame. Beyond the limits the
// extra objects take part in no pair and the extra overlaps are not counted (those pairs are
// not reported); nothing is written past an array.
#pragma once

#include <cstdint>
#include <span>

class WorldObject;

class SweepBroadPhase {
public:
    /// Objects that take part in one sweep; later objects in the list are left out (objects).
    static constexpr int kMaxObjects = 256;
    /// Intervals open at once during a sweep (objects).
    static constexpr int kMaxOpen = 256;
    /// Overlapping pairs counted per frame over the three axes (entries).
    static constexpr int kEntryCapacity = 65536;
    /// Heads of the hash chains (buckets).
    static constexpr int kBucketCount = 65536;
    /// Bucket of hash byte k: k in both bytes of a 16-bit index.
    static constexpr int kBucketStride = 257;
    /// Endpoints on one axis: two per object.
    static constexpr int kMaxEndpoints = 2 * kMaxObjects;
    /// Axes swept (x, y, z).
    static constexpr int kAxisCount = 3;
    /// Distinct pairs of the objects of one sweep.
    static constexpr int kMaxPairs = kMaxObjects * (kMaxObjects - 1) / 2;

    /// Two objects whose intervals overlap on `count` axes.
    struct OverlapEntry {
        int bucket = 0;                  // bucket whose chain holds the entry
        int count = 0;                   // axes found overlapping so far
        WorldObject* first = nullptr;    // object with the lower id (of equal ids, the earlier in the list)
        WorldObject* second = nullptr;   // the other one
        OverlapEntry* next = nullptr;    // next entry of the bucket's chain
    };

    /// Limits below the fixed capacities (clamped to them), to exercise the refusals.
    explicit SweepBroadPhase(int objectLimit = kMaxObjects, int entryLimit = kEntryCapacity);
    SweepBroadPhase(const SweepBroadPhase&) = delete;
    SweepBroadPhase& operator=(const SweepBroadPhase&) = delete;

    /// Sorts and sweeps the boxes (aabbMin, aabbMax, refreshed by the caller) of the objects
    /// whose shape is not empty, the first objectLimit of them, and counts their overlaps.
    /// Leaves each of them with the collisionStamp of the z sweep and no sweepSlot. A second
    /// collect before reportPairs counts on top of the first, whose entries come first.
    void collect(std::span<WorldObject* const> objects);
    /// Calls touch(first, second) for every counted pair overlapping on all three axes, then
    /// empties the table.
    ///
    /// The pairs are met in the order of a walk that visits the entries in creation order
    /// and follows each one's chain to its end: a chain is first reached from its head, so
    /// each pair is first met when its bucket's head comes up, and again once for every
    /// entry before it in its chain. Touching a pair again changes nothing, so only the walk
    /// from each head is made: the same pairs in the same first-touch order, without a
    /// chain walk for every entry. Where the table was not made, the lists that collect kept
    /// give that walk: each bucket's pairs on three axes, the buckets in the order of their
    /// first pair.
    template <typename Touch>
    void reportPairs(Touch&& touch) {
        for (int b = 0; b < bucketOrderCount; ++b) {
            const int h = bucketOrder[b];
            for (int p = firstFull[h]; p >= 0; p = fullNext[p]) {
                const int oi = fullPair[p] / kMaxObjects;
                const int ai = fullPair[p] % kMaxObjects;
                if (firstOfPair(swept[oi], swept[ai], oi, ai)) {
                    touch(swept[oi], swept[ai]);
                } else {
                    touch(swept[ai], swept[oi]);
                }
            }
            firstFull[h] = -1;
        }
        bucketOrderCount = 0;
        fullCount = 0;
        for (int i = 0; i < entryCount; ++i) {
            OverlapEntry* head = &entries[i];
            if (buckets[head->bucket] != head) {
                continue;
            }
            for (OverlapEntry* e = head; e != nullptr; e = e->next) {
                if (e->count == kAxisCount) {
                    touch(e->first, e->second);
                }
            }
            buckets[head->bucket] = nullptr;
        }
        for (int i = 0; i < entryCount; ++i) {
            entryOfPair[entryKey[i]] = 0;
        }
        entryCount = 0;
        tablePending = false;
        laterEntriesPending = false;
    }
    /// The entry of a and b counted by the last collect, or null. Makes the table first.
    const OverlapEntry* findEntry(const WorldObject* a, const WorldObject* b);

    /// Stable ascending sort of count float keys (at most kMaxEndpoints) and the values that
    /// go with them: least-significant-digit radix sort in four 8-bit passes.
    static void sortEndpoints(float* keys, WorldObject** values, int count);
    /// The same sort with the endpoints' object numbers as values.
    static void sortEndpoints(float* keys, int* values, int count);
    /// Unsigned integer that orders like the float f: negative floats have every bit inverted,
    /// others only the sign bit set.
    static uint32_t sortableKey(float f);

    int entryCount = 0;  // entries made in the current frame (0 between frames and until findEntry makes them)

private:
    /// Sorts the endpoints of the swept objects on axis into sorted[axis]. The order is that
    /// of the radix sort: by key, equal keys in the order of the endpoints' numbers (2 *
    /// object, + 1 for the box's maximum). That is a total order, so any sort by (key, number)
    /// gives it; the boxes move little from one frame to the next, so an insertion sort of the
    /// last frame's order reaches it in a few moves per endpoint.
    void sortAxis(int axis);
    /// Gives the endpoints of sorted[axis] this frame's keys and sorts them by insertion;
    /// false, with the numbers left a permutation, when it takes more than
    /// kMaxMovesPerEndpoint moves per endpoint.
    bool resortAxis(int axis);
    /// The sweep over sorted[axis]: visit(o, a) for every object o at its first endpoint and
    /// every interval a open then, in the open list's order. An interval closing gives its
    /// place in the list to the last one.
    template <typename Visit>
    void sweep(int axis, Visit&& visit);
    /// The first endpoint of o in a sweep: o joins the open intervals, at the end.
    void openInterval(int o);
    /// The second endpoint of o in a sweep: the last open interval takes o's place in open.
    void closeInterval(int o);
    /// The x sweep without a table: each bucket's first pair and the pairs on three axes.
    void sweepPairs();
    /// Appends the pair of o and a (indices into swept) to the list of bucket h.
    void addFullPair(int o, int a, int h);
    /// Makes the table of the last collect, if sweepPairs stood in for it, and the entries
    /// of its y and z sweeps.
    void makeTable();
    /// The x sweep with the table: an entry for every pair met, then their y and z counts.
    void countEntries();
    /// Counts one more axis for the objects swept[o] and swept[a].
    void countOverlap(int o, int a);
    /// The places of each object's first and second endpoint in sorted[axis].
    void rankEndpoints(int axis);
    /// 1 when the intervals of o and a overlap in the sweep of axis, else 0.
    int overlapsOn(int axis, int o, int a) const;
    /// The entries of the y and z sweeps not made by collect, in their sweeps' order.
    void makeLaterEntries();
    /// Whether o (swept[oi]) is the first of its pair with a (swept[ai]): the lower id, of
    /// equal ids (objects made outside a world) the earlier in the list.
    static bool firstOfPair(const WorldObject* o, const WorldObject* a, int oi, int ai);
    /// The entryOfPair index of the objects swept[o] and swept[a], lower first.
    static int pairKey(int o, int a);
    static int bucketOf(const WorldObject* first, const WorldObject* second);
    /// The hash byte of an object: its id times kIdSpread, lowest byte. A pair's is the or
    /// of its objects' (bucketOf).
    static int hashOf(const WorldObject* o);
    /// Index of o in `swept`, or -1.
    int sweptIndexOf(const WorldObject* o) const;

    int objectLimit;                     // objects taken into a sweep
    int entryLimit;                      // entries counted per frame
    int endpointCount = 0;               // endpoints per axis in this frame
    float keys[kMaxEndpoints];           // endpoint keys of the axis the radix sort sorts
    /// Moves the insertion sort may take before the radix sort starts over, about the radix
    /// sort's cost (moves per endpoint).
    static constexpr int kMaxMovesPerEndpoint = 8;
    uint32_t endpointKey[kAxisCount][kMaxEndpoints];  // sortableKey of each endpoint, by number
    // The key beside the number, so that the sort compares without looking anything up.
    uint64_t sorted[kAxisCount][kMaxEndpoints];  // each axis's endpoints in order: (key << 32) | number
    int sortedCount[kAxisCount] = {};            // endpoints in sorted[axis], 0 before the first sort
    static_assert(kMaxEndpoints <= INT16_MAX, "an endpoint's place fits 16 bits");
    int16_t opened[kAxisCount][kMaxObjects];  // place in sorted[axis] of each object's first endpoint (y and z)
    int16_t closed[kAxisCount][kMaxObjects];  // place in sorted[axis] of each object's second endpoint (y and z)
    int open[kMaxOpen];                  // intervals open in the current sweep (indices into swept)
    // Beside each open interval, what the x sweep compares, in lanes (sweepPairs reads whole
    // groups of sixteen, the lanes past the open ones masked).
    static_assert(kMaxOpen % 16 == 0, "the lanes of a group lie within the arrays");
    uint8_t openHash[kMaxOpen] = {};  // hash byte of the open interval's object
    int16_t openedY[kMaxOpen] = {};   // its places on y and z (opened, closed)
    int16_t closedY[kMaxOpen] = {};
    int16_t openedZ[kMaxOpen] = {};
    int16_t closedZ[kMaxOpen] = {};
    int openCount = 0;
    int slot[kMaxObjects];               // place in open of each object while open, -1 once closed
    static constexpr int kNotOpened = -2;  // slot before the object's first endpoint
    WorldObject* swept[kMaxObjects];     // the objects taking part this frame
    int sweptCount = 0;
    OverlapEntry* buckets[kBucketCount] = {};  // chain heads, all null between frames
    OverlapEntry* tails[kBucketCount / kBucketStride + 1] = {};  // chain ends by hash byte, while the head is set
    OverlapEntry entries[kEntryCapacity];      // used from index 0 within one frame
    // The chains hash a pair by one byte of its ids, so with many objects they grow to
    // thousands of entries and a walk per counted overlap made the sweep quadratic.
    // Pairs are found instead through this table indexed by the two objects' numbers in
    // `swept`, lower first; the chains only keep the order in which pairs are reported.
    // One entry per pair at most, so 1 + entry fits 16 bits.
    static_assert(kMaxPairs < UINT16_MAX, "entryOfPair holds 1 + an entry index");
    // Every overlap on x is counted in the x sweep.
    static_assert(kMaxOpen >= kMaxObjects, "an interval is never left out of the open list");
    uint16_t entryOfPair[kMaxObjects * kMaxObjects] = {};  // 1 + entry of the pair, 0 none; 0 between frames
    int entryKey[kEntryCapacity];                          // the entryOfPair index of each entry
    int xEntryCount = 0;               // entries after the last x sweep
    bool laterEntriesPending = false;  // the y and z sweeps' entries of the last collect are not made
    bool tablePending = false;         // sweepPairs stood in for the table of the last collect

    // What sweepPairs keeps instead of the table, by hash byte (bucket / kBucketStride).
    static constexpr int kHashCount = kBucketCount / kBucketStride + 1;
    uint8_t hash[kMaxObjects];          // hash byte of each swept object
    int firstFull[kHashCount];          // first pair on three axes of the bucket, -1 none
    int lastFull[kHashCount];           // last pair on three axes of the bucket, while firstFull >= 0
    int bucketOrder[kHashCount];        // hash bytes in the order of their buckets' first pair
    int bucketOrderCount = 0;           // 0 between frames
    // Each pair is met once, so there are no more pairs on three axes than pairs.
    static_assert(kMaxObjects * kMaxObjects - 1 <= UINT16_MAX, "fullPair holds two indices into swept");
    uint16_t fullPair[kMaxPairs];       // pairs on three axes as met: o * kMaxObjects + a (indices into swept)
    int fullNext[kMaxPairs];            // next pair on three axes of the same bucket, -1 none
    int fullCount = 0;                  // 0 between frames
};
