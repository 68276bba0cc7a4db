#include "collision/SweepBroadPhase.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "geometry/WorldObject.h"

namespace {

/// Bits of one radix digit.
constexpr int kDigitBits = 8;
/// Values of one radix digit.
constexpr int kDigitValues = 1 << kDigitBits;
/// Digits of a 32-bit key.
constexpr int kDigitCount = 4;
/// Sign bit of an IEEE single.
constexpr uint32_t kSignBit = 0x80000000u;
/// The hash of a pair: the lowest byte of its ids, each times kIdSpread, or-ed.
constexpr uint32_t kHashMask = 0xFF;
/// Spreads consecutive ids over the hash byte. It is the spacing that a scene's objects once had
/// in memory, when pairs were hashed by address: the chains, and so the order in which pairs are
/// reported and every result that follows from it, stay those of the scenes recorded then.
constexpr uint32_t kIdSpread = 16808;
/// kIdSpread is a multiple of 8, so every hash byte is, and so is the or of two: a bucket is
/// one of 32 classes, hash >> kClassShift, and a set of them fits one 32-bit word.
constexpr int kClassShift = 3;
constexpr int kClassCount = 32;
static_assert(kIdSpread % (1u << kClassShift) == 0 && (kHashMask >> kClassShift) < kClassCount,
              "the hash classes fit a 32-bit set");

/// {v | c : v in set}, for a set of classes and a class c. Or-ing bit b into every member keeps
/// the members that have it and moves each other one, p, to p + 2^b: a shift of those bits.
uint32_t orEach(uint32_t set, int c) {
    constexpr uint32_t kWithBit[5] = {0xAAAAAAAAu, 0xCCCCCCCCu, 0xF0F0F0F0u, 0xFF00FF00u, 0xFFFF0000u};
    for (int b = 0; b < 5; ++b) {
        if ((c >> b) & 1) {
            set = (set & kWithBit[b]) | ((set & ~kWithBit[b]) << (1 << b));
        }
    }
    return set;
}

// Every function on Places is inlined into sweepPairs, so no vector crosses a call and the
// warning about how calls would pass 32-byte vectors without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

/// Sixteen endpoint places, one per lane: the open intervals' y and z places, sixteen at a time.
using Places = int16_t __attribute__((vector_size(32)));
constexpr int kPlaceLanes = 16;

[[gnu::always_inline]] inline Places loadPlaces(const int16_t* p) {
    Places r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
[[gnu::always_inline]] inline Places splatPlace(int v) {
    const auto p = static_cast<int16_t>(v);
    return Places{p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p};
}
/// The lanes of a comparison's result that are true: bit 2l for lane l.
[[gnu::always_inline]] inline uint32_t laneBits(const Places& m) {
#if defined(__AVX2__)
    return static_cast<uint32_t>(_mm256_movemask_epi8(std::bit_cast<__m256i>(m))) & 0x55555555u;
#else
    using Words = uint64_t __attribute__((vector_size(32)));
    const Words w = std::bit_cast<Words>(m);
    if (((w[0] | w[1]) | (w[2] | w[3])) == 0) {
        return 0;
    }
    uint32_t bits = 0;
    for (int l = 0; l < kPlaceLanes; ++l) {
        bits |= m[l] != 0 ? 1u << (2 * l) : 0u;
    }
    return bits;
#endif
}

float component(const VECTOR& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

/// The object of a sorted endpoint: its number is the low half, 2 * object (+ 1 for the maximum).
int objectOf(uint64_t endpoint) { return static_cast<int>(static_cast<uint32_t>(endpoint) >> 1); }

}  // namespace

SweepBroadPhase::SweepBroadPhase(int objectLimit, int entryLimit)
    : objectLimit(std::clamp(objectLimit, 0, kMaxObjects)), entryLimit(std::clamp(entryLimit, 0, kEntryCapacity)) {
    std::fill(firstFull, firstFull + kHashCount, -1);
}

uint32_t SweepBroadPhase::sortableKey(float f) {
    uint32_t bits = std::bit_cast<uint32_t>(f);
    return (bits & kSignBit) != 0 ? ~bits : (bits | kSignBit);
}

namespace {

/// The radix sort behind both sortEndpoints: stable, ascending, the values moving with their keys.
template <typename Value>
void radixSortEndpoints(float* keys, Value* values, int count) {
    uint32_t keyA[SweepBroadPhase::kMaxEndpoints];
    uint32_t keyB[SweepBroadPhase::kMaxEndpoints];
    int indexA[SweepBroadPhase::kMaxEndpoints];
    int indexB[SweepBroadPhase::kMaxEndpoints];
    count = std::clamp(count, 0, SweepBroadPhase::kMaxEndpoints);

    // One counting pass gives the histograms of all four digits.
    int histogram[kDigitCount][kDigitValues] = {};
    for (int i = 0; i < count; ++i) {
        keyA[i] = SweepBroadPhase::sortableKey(keys[i]);
        indexA[i] = i;
        for (int d = 0; d < kDigitCount; ++d) {
            ++histogram[d][(keyA[i] >> (d * kDigitBits)) & (kDigitValues - 1)];
        }
    }

    // Four stable scatter passes, least significant digit first. A digit that every key
    // shares would leave the order as it is: its pass is skipped.
    uint32_t* srcKey = keyA;
    uint32_t* dstKey = keyB;
    int* srcIndex = indexA;
    int* dstIndex = indexB;
    for (int d = 0; d < kDigitCount; ++d) {
        if (count == 0 || histogram[d][(srcKey[0] >> (d * kDigitBits)) & (kDigitValues - 1)] == count) {
            continue;
        }
        int offset[kDigitValues];
        int sum = 0;
        for (int v = 0; v < kDigitValues; ++v) {
            offset[v] = sum;
            sum += histogram[d][v];
        }
        for (int i = 0; i < count; ++i) {
            int digit = static_cast<int>((srcKey[i] >> (d * kDigitBits)) & (kDigitValues - 1));
            int to = offset[digit]++;
            dstKey[to] = srcKey[i];
            dstIndex[to] = srcIndex[i];
        }
        std::swap(srcKey, dstKey);
        std::swap(srcIndex, dstIndex);
    }

    float sortedKeys[SweepBroadPhase::kMaxEndpoints];
    Value sortedValues[SweepBroadPhase::kMaxEndpoints];
    for (int i = 0; i < count; ++i) {
        sortedKeys[i] = keys[srcIndex[i]];
        sortedValues[i] = values[srcIndex[i]];
    }
    std::copy(sortedKeys, sortedKeys + count, keys);
    std::copy(sortedValues, sortedValues + count, values);
}

}  // namespace

void SweepBroadPhase::sortEndpoints(float* keys, WorldObject** values, int count) {
    radixSortEndpoints(keys, values, count);
}

void SweepBroadPhase::sortEndpoints(float* keys, int* values, int count) {
    radixSortEndpoints(keys, values, count);
}

void SweepBroadPhase::collect(std::span<WorldObject* const> objects) {
    // A second collect without reportPairs counts on top of the first, whose entries come first.
    makeTable();
    // An object without a shape (its model failed to load) has nothing to test.
    sweptCount = 0;
    for (WorldObject* o : objects) {
        if (sweptCount == objectLimit) {
            break;
        }
        if (!o->shape.empty()) {
            hash[sweptCount] = static_cast<uint8_t>(hashOf(o));
            swept[sweptCount++] = o;
        }
    }

    // The keys of every endpoint first, so that each axis's sort reads them from one array.
    for (int i = 0; i < sweptCount; ++i) {
        const VECTOR& lo = swept[i]->aabbMin;
        const VECTOR& hi = swept[i]->aabbMax;
        endpointKey[0][2 * i] = sortableKey(lo.x);
        endpointKey[0][2 * i + 1] = sortableKey(hi.x);
        endpointKey[1][2 * i] = sortableKey(lo.y);
        endpointKey[1][2 * i + 1] = sortableKey(hi.y);
        endpointKey[2][2 * i] = sortableKey(lo.z);
        endpointKey[2][2 * i + 1] = sortableKey(hi.z);
    }
    for (int axis = 0; axis < kAxisCount; ++axis) {
        sortAxis(axis);
    }
    for (int axis = 1; axis < kAxisCount; ++axis) {
        rankEndpoints(axis);
    }
    if (entryCount == 0) {
        sweepPairs();
    } else {
        countEntries();
    }
    // As the z sweep leaves them: opened by the last sweep, closed.
    for (int i = 0; i < sweptCount; ++i) {
        swept[i]->collisionStamp = kAxisCount - 1;
        swept[i]->sweepSlot = -1;
    }
}

void SweepBroadPhase::sweepPairs() {
    // The sweep of x (as sweep() makes it), with the visit written out in two passes over
    // the intervals open when an object opens: the buckets' first pairs, then the pairs on y
    // and z too. Each pass meets the pairs in the sweep's order, so the buckets come in the
    // order of their first pair and each bucket's list in the order met.
    for (int i = 0; i < sweptCount; ++i) {
        slot[i] = kNotOpened;
    }
    openCount = 0;
    // The buckets met so far, and the hash classes of the open intervals (counted, to know
    // when the last of a class closes): an object meets no new bucket unless one of
    // {its class | open class} is not met yet, which is most of the time.
    uint32_t seen = 0;
    uint32_t openClasses = 0;
    int openOfClass[kClassCount] = {};
    // Entry i of the table would be the i-th pair met: the first entryLimit pairs count.
    int unmet = entryLimit;
    for (int i = 0; i < endpointCount; ++i) {
        const int o = objectOf(sorted[0][i]);
        const int classO = hash[o] >> kClassShift;
        if (slot[o] != kNotOpened) {
            if (slot[o] >= 0 && --openOfClass[classO] == 0) {
                openClasses &= ~(1u << classO);
            }
            closeInterval(o);
            continue;
        }
        const int pairs = std::min(openCount, unmet);
        unmet -= pairs;
        const int hashO = hash[o];
        // (Where the table's limit leaves open intervals out, their classes only make the
        // test pass more often.)
        if ((orEach(openClasses, classO) & ~seen) != 0) {
            for (int k = 0; k < pairs; ++k) {
                const int h = hashO | openHash[k];
                const uint32_t c = 1u << (h >> kClassShift);
                if ((seen & c) == 0) {
                    seen |= c;
                    bucketOrder[bucketOrderCount++] = h;
                }
            }
        }
        // The later of the two opens before either closes (overlapsOn), on y and on z: as
        // each interval opens before it closes, a opens before o closes and o before a closes.
        const Places openY = splatPlace(opened[1][o]);
        const Places closeY = splatPlace(closed[1][o]);
        const Places openZ = splatPlace(opened[2][o]);
        const Places closeZ = splatPlace(closed[2][o]);
        for (int k = 0; k < pairs; k += kPlaceLanes) {
            uint32_t full = laneBits((loadPlaces(openedY + k) < closeY) & (openY < loadPlaces(closedY + k)) &
                                     (loadPlaces(openedZ + k) < closeZ) & (openZ < loadPlaces(closedZ + k)));
            if (pairs - k < kPlaceLanes) {
                full &= (1u << (2 * (pairs - k))) - 1;  // lanes past the pairs
            }
            for (; full != 0; full &= full - 1) {
                const int l = std::countr_zero(full) / 2;
                addFullPair(o, open[k + l], hashO | openHash[k + l]);
            }
        }
        if (openCount < kMaxOpen && openOfClass[classO]++ == 0) {
            openClasses |= 1u << classO;
        }
        openInterval(o);
    }
    tablePending = true;
}

inline void SweepBroadPhase::addFullPair(int o, int a, int h) {
    fullPair[fullCount] = static_cast<uint16_t>(o * kMaxObjects + a);
    fullNext[fullCount] = -1;
    if (firstFull[h] < 0) {
        firstFull[h] = fullCount;
    } else {
        fullNext[lastFull[h]] = fullCount;
    }
    lastFull[h] = fullCount;
    ++fullCount;
}

void SweepBroadPhase::makeTable() {
    if (tablePending) {
        // The table replaces the lists; they name the same pairs in the same order.
        tablePending = false;
        for (int h = 0; h < bucketOrderCount; ++h) {
            firstFull[bucketOrder[h]] = -1;
        }
        bucketOrderCount = 0;
        fullCount = 0;
        countEntries();
    }
    makeLaterEntries();
}

void SweepBroadPhase::countEntries() {
    // x: every overlap counted, the entries made in the order met.
    sweep(0, [this](int o, int a) { countOverlap(o, a); });
    xEntryCount = entryCount;
    // y and z: one more axis for each entry that overlaps there; the others' entries wait.
    for (int i = 0; i < xEntryCount; ++i) {
        const int o = entryKey[i] / kMaxObjects;
        const int a = entryKey[i] % kMaxObjects;
        entries[i].count += overlapsOn(1, o, a) + overlapsOn(2, o, a);
    }
    laterEntriesPending = true;
}

void SweepBroadPhase::sortAxis(int axis) {
    endpointCount = 2 * sweptCount;
    uint64_t* s = sorted[axis];
    // The last frame's order is a permutation of the same numbers when the count is the same.
    if (sortedCount[axis] != endpointCount || !resortAxis(axis)) {
        int number[kMaxEndpoints];
        for (int i = 0; i < sweptCount; ++i) {
            keys[2 * i] = component(swept[i]->aabbMin, axis);
            keys[2 * i + 1] = component(swept[i]->aabbMax, axis);
        }
        for (int e = 0; e < endpointCount; ++e) {
            number[e] = e;
        }
        sortEndpoints(keys, number, endpointCount);
        for (int i = 0; i < endpointCount; ++i) {
            s[i] = static_cast<uint64_t>(sortableKey(keys[i])) << 32 | static_cast<uint32_t>(number[i]);
        }
        sortedCount[axis] = endpointCount;
    }
}

bool SweepBroadPhase::resortAxis(int axis) {
    uint64_t* s = sorted[axis];
    // Each endpoint takes this frame's key as the sort reaches it.
    const uint32_t* key = endpointKey[axis];
    auto rekeyed = [key](uint64_t endpoint) {
        const uint32_t e = static_cast<uint32_t>(endpoint);
        return static_cast<uint64_t>(key[e]) << 32 | e;
    };
    int moves = kMaxMovesPerEndpoint * endpointCount;
    uint64_t last = endpointCount > 0 ? (s[0] = rekeyed(s[0])) : 0;  // the greatest sorted so far
    for (int i = 1; i < endpointCount; ++i) {
        const uint64_t k = rekeyed(s[i]);
        if (!(k < last)) {
            s[i] = k;
            last = k;
            continue;
        }
        int j = i;
        do {
            s[j] = s[j - 1];
            --j;
        } while (j > 0 && k < s[j - 1]);
        s[j] = k;
        moves -= i - j;
        if (moves < 0) {
            return false;
        }
    }
    return true;
}

template <typename Visit>
void SweepBroadPhase::sweep(int axis, Visit&& visit) {
    for (int i = 0; i < sweptCount; ++i) {
        slot[i] = kNotOpened;
    }
    openCount = 0;
    for (int i = 0; i < endpointCount; ++i) {
        const int oi = objectOf(sorted[axis][i]);
        if (slot[oi] != kNotOpened) {
            closeInterval(oi);
            continue;
        }
        // First endpoint: o overlaps every interval open now on this axis.
        for (int k = 0; k < openCount; ++k) {
            visit(oi, open[k]);
        }
        openInterval(oi);
    }
}

void SweepBroadPhase::openInterval(int oi) {
    if (openCount < kMaxOpen) {
        slot[oi] = openCount;
        open[openCount] = oi;
        openHash[openCount] = hash[oi];
        openedY[openCount] = opened[1][oi];
        closedY[openCount] = closed[1][oi];
        openedZ[openCount] = opened[2][oi];
        closedZ[openCount] = closed[2][oi];
        ++openCount;
    } else {
        slot[oi] = -1;
    }
}

void SweepBroadPhase::closeInterval(int oi) {
    // Second endpoint: the last open interval takes o's place.
    if (slot[oi] >= 0) {
        const int k = slot[oi];
        --openCount;
        const int last = open[openCount];
        open[k] = last;
        openHash[k] = openHash[openCount];
        openedY[k] = openedY[openCount];
        closedY[k] = closedY[openCount];
        openedZ[k] = openedZ[openCount];
        closedZ[k] = closedZ[openCount];
        slot[last] = k;
        slot[oi] = -1;
    }
}

void SweepBroadPhase::rankEndpoints(int axis) {
    // The first of an object's endpoints in the order is the one of the lower place (the
    // box's minimum, unless the box is inside out).
    int place[kMaxEndpoints];
    for (int i = 0; i < endpointCount; ++i) {
        place[static_cast<uint32_t>(sorted[axis][i])] = i;
    }
    for (int i = 0; i < sweptCount; ++i) {
        opened[axis][i] = static_cast<int16_t>(std::min(place[2 * i], place[2 * i + 1]));
        closed[axis][i] = static_cast<int16_t>(std::max(place[2 * i], place[2 * i + 1]));
    }
}

int SweepBroadPhase::overlapsOn(int axis, int oi, int ai) const {
    // The later of the two opens while the earlier is open; each closes after it opens.
    const int later = std::max(opened[axis][oi], opened[axis][ai]);
    return later < closed[axis][oi] && later < closed[axis][ai] ? 1 : 0;
}

void SweepBroadPhase::makeLaterEntries() {
    if (!laterEntriesPending) {
        return;
    }
    laterEntriesPending = false;
    // The y and z sweeps again, counting only what collect left out: the overlaps of pairs
    // without an x entry, in the order the sweeps meet them.
    for (int axis = 1; axis < kAxisCount; ++axis) {
        sweep(axis, [this](int o, int a) {
            const int e = entryOfPair[pairKey(o, a)] - 1;
            if (e < 0 || e >= xEntryCount) {
                countOverlap(o, a);
            }
        });
    }
}

int SweepBroadPhase::bucketOf(const WorldObject* first, const WorldObject* second) {
    return (hashOf(first) | hashOf(second)) * kBucketStride;
}

int SweepBroadPhase::hashOf(const WorldObject* o) {
    return static_cast<int>((static_cast<uint32_t>(o->id) * kIdSpread) & kHashMask);
}

bool SweepBroadPhase::firstOfPair(const WorldObject* o, const WorldObject* a, int oi, int ai) {
    return o->id != a->id ? o->id < a->id : oi < ai;
}

int SweepBroadPhase::sweptIndexOf(const WorldObject* o) const {
    for (int i = 0; i < sweptCount; ++i) {
        if (swept[i] == o) {
            return i;
        }
    }
    return -1;
}

int SweepBroadPhase::pairKey(int oi, int ai) { return std::min(oi, ai) * kMaxObjects + std::max(oi, ai); }

void SweepBroadPhase::countOverlap(int oi, int ai) {
    const int key = pairKey(oi, ai);
    if (entryOfPair[key] != 0) {
        ++entries[entryOfPair[key] - 1].count;
        return;
    }
    if (entryCount >= entryLimit) {
        return;
    }
    WorldObject* o = swept[oi];
    WorldObject* a = swept[ai];
    const bool oFirst = firstOfPair(o, a, oi, ai);
    WorldObject* first = oFirst ? o : a;
    WorldObject* second = oFirst ? a : o;
    const int bucket = bucketOf(first, second);
    OverlapEntry& e = entries[entryCount];
    e.bucket = bucket;
    e.count = 1;
    e.first = first;
    e.second = second;
    e.next = nullptr;
    // Appended at the end of the bucket's chain.
    if (buckets[bucket] == nullptr) {
        buckets[bucket] = &e;
    } else {
        tails[bucket / kBucketStride]->next = &e;
    }
    tails[bucket / kBucketStride] = &e;
    entryKey[entryCount] = key;
    ++entryCount;
    entryOfPair[key] = static_cast<uint16_t>(entryCount);
}

const SweepBroadPhase::OverlapEntry* SweepBroadPhase::findEntry(const WorldObject* a, const WorldObject* b) {
    makeTable();
    const int oi = sweptIndexOf(a);
    const int ai = sweptIndexOf(b);
    if (oi < 0 || ai < 0 || oi == ai) {
        return nullptr;
    }
    const int e = entryOfPair[pairKey(oi, ai)] - 1;
    return e >= 0 ? &entries[e] : nullptr;
}
