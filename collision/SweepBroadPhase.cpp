#include "collision/SweepBroadPhase.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__AVX__)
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

// Every function on Lanes is inlined into sweepPairs, so no vector crosses a call and the
// warning about how calls would pass 32-byte vectors without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

/// Eight floats, one per lane: the open intervals' y and z bounds, eight at a time.
using Lanes = float __attribute__((vector_size(32)));
/// A comparison of two Lanes: all bits set in the lanes where it holds.
using LaneMask = int32_t __attribute__((vector_size(32)));
constexpr int kLaneCount = 8;

[[gnu::always_inline]] inline Lanes loadLanes(const float* p) {
    Lanes r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
[[gnu::always_inline]] inline Lanes splat(float v) {
    return Lanes{v, v, v, v, v, v, v, v};
}
/// The lanes where a comparison holds: bit l for lane l.
[[gnu::always_inline]] inline uint32_t laneBits(const LaneMask& m) {
#if defined(__AVX__)
    return static_cast<uint32_t>(_mm256_movemask_ps(std::bit_cast<__m256>(m)));
#else
    uint32_t bits = 0;
    for (int l = 0; l < kLaneCount; ++l) {
        bits |= m[l] != 0 ? 1u << l : 0u;
    }
    return bits;
#endif
}

/// An endpoint's number: the object's index in swept, with kMinimum on the box's minimum. Of
/// equal keys the maxima sort first, so an interval closes before one that starts where it
/// ends opens.
constexpr uint32_t kMinimum = 1u << 16;
uint32_t minimumOf(int o) {
    return kMinimum | static_cast<uint32_t>(o);
}
uint32_t maximumOf(int o) {
    return static_cast<uint32_t>(o);
}
int objectOf(uint64_t endpoint) {
    return static_cast<int>(static_cast<uint32_t>(endpoint) & (kMinimum - 1));
}
bool isMinimum(uint64_t endpoint) {
    return (static_cast<uint32_t>(endpoint) & kMinimum) != 0;
}

/// Whether the box of o has a volume: of some width on every axis (false for not a number).
bool hasVolume(const WorldObject* o) {
    return o->aabbMin.x < o->aabbMax.x && o->aabbMin.y < o->aabbMax.y && o->aabbMin.z < o->aabbMax.z;
}

/// Whether o comes before a in the order of the report: by id, of equal ids by list place.
bool reportsBefore(const WorldObject* o, int listO, const WorldObject* a, int listA) {
    return o->id != a->id ? o->id < a->id : listO < listA;
}

}  // namespace

SweepBroadPhase::SweepBroadPhase(int objectLimit, int pairLimit)
    : objectLimit(std::clamp(objectLimit, 0, kMaxObjects)),
      pairLimit(std::clamp(pairLimit, 0, kPairCapacity)) {}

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
    // An object without a shape (its model failed to load) has nothing to test, and one whose
    // box has no volume overlaps nothing. The objects
    // taken are put in id order (a world's list already is: an insertion sort passes over it
    // once), so that a pair's row in pairBits is its lower id's.
    int listPlace[kMaxObjects];
    sweptCount = 0;
    int place = 0;
    for (WorldObject* o : objects) {
        if (sweptCount == objectLimit) {
            break;
        }
        ++place;
        if (o->shape.empty() || !hasVolume(o)) {
            continue;
        }
        int i = sweptCount++;
        for (; i > 0 && reportsBefore(o, place, swept[i - 1], listPlace[i - 1]); --i) {
            swept[i] = swept[i - 1];
            listPlace[i] = listPlace[i - 1];
        }
        swept[i] = o;
        listPlace[i] = place;
    }
    sortEndpointsOnX();
    sweepPairs();
}

void SweepBroadPhase::sortEndpointsOnX() {
    endpointCount = 2 * sweptCount;
    for (int i = 0; i < sweptCount; ++i) {
        endpointKey[2 * i] = sortableKey(swept[i]->aabbMin.x);
        endpointKey[2 * i + 1] = sortableKey(swept[i]->aabbMax.x);
    }
    // The last frame's order is a permutation of the same endpoints when the count is the same.
    if (sortedCount == endpointCount && resortEndpointsOnX()) {
        return;
    }
    // The radix sort is stable: given the maxima, then the minima, each by object, it leaves
    // equal keys in that order.
    float keys[kMaxEndpoints];
    int number[kMaxEndpoints];
    for (int i = 0; i < sweptCount; ++i) {
        keys[i] = swept[i]->aabbMax.x;
        number[i] = static_cast<int>(maximumOf(i));
        keys[sweptCount + i] = swept[i]->aabbMin.x;
        number[sweptCount + i] = static_cast<int>(minimumOf(i));
    }
    sortEndpoints(keys, number, endpointCount);
    for (int i = 0; i < endpointCount; ++i) {
        sorted[i] = static_cast<uint64_t>(sortableKey(keys[i])) << 32 | static_cast<uint32_t>(number[i]);
    }
    sortedCount = endpointCount;
}

bool SweepBroadPhase::resortEndpointsOnX() {
    // Each endpoint takes this frame's key as the sort reaches it.
    auto rekeyed = [this](uint64_t endpoint) {
        const int o = objectOf(endpoint);
        const uint32_t key = endpointKey[2 * o + (isMinimum(endpoint) ? 0 : 1)];
        return static_cast<uint64_t>(key) << 32 | static_cast<uint32_t>(endpoint);
    };
    int moves = kMaxMovesPerEndpoint * endpointCount;
    uint64_t last = endpointCount > 0 ? (sorted[0] = rekeyed(sorted[0])) : 0;  // the greatest sorted so far
    for (int i = 1; i < endpointCount; ++i) {
        const uint64_t k = rekeyed(sorted[i]);
        if (!(k < last)) {
            sorted[i] = k;
            last = k;
            continue;
        }
        int j = i;
        do {
            sorted[j] = sorted[j - 1];
            --j;
        } while (j > 0 && k < sorted[j - 1]);
        sorted[j] = k;
        moves -= i - j;
        if (moves < 0) {
            return false;
        }
    }
    return true;
}

void SweepBroadPhase::sweepPairs() {
    // Every box has a width, so its minimum comes first in the order and opens its interval.
    openCount = 0;
    for (int i = 0; i < endpointCount; ++i) {
        const uint64_t endpoint = sorted[i];
        const int o = objectOf(endpoint);
        if (!isMinimum(endpoint)) {
            closeInterval(o);
            continue;
        }
        // o overlaps every interval open now on x; of those, the boxes that overlap it on y
        // and z make pairs.
        const WorldObject* box = swept[o];
        const Lanes minY = splat(box->aabbMin.y);
        const Lanes maxY = splat(box->aabbMax.y);
        const Lanes minZ = splat(box->aabbMin.z);
        const Lanes maxZ = splat(box->aabbMax.z);
        for (int k = 0; k < openCount; k += kLaneCount) {
            uint32_t hits = laneBits((loadLanes(openMinY + k) < maxY) & (minY < loadLanes(openMaxY + k)) &
                                     (loadLanes(openMinZ + k) < maxZ) & (minZ < loadLanes(openMaxZ + k)));
            if (openCount - k < kLaneCount) {
                hits &= (1u << (openCount - k)) - 1;  // lanes past the open intervals
            }
            for (; hits != 0; hits &= hits - 1) {
                const int a = open[k + std::countr_zero(hits)];
                const int lo = std::min(o, a);
                const int hi = std::max(o, a);
                pairBits[lo][hi / kWordBits] |= uint64_t{1} << (hi % kWordBits);
            }
        }
        openInterval(o);
    }
}

void SweepBroadPhase::openInterval(int o) {
    const WorldObject* box = swept[o];
    slot[o] = openCount;
    open[openCount] = o;
    openMinY[openCount] = box->aabbMin.y;
    openMaxY[openCount] = box->aabbMax.y;
    openMinZ[openCount] = box->aabbMin.z;
    openMaxZ[openCount] = box->aabbMax.z;
    ++openCount;
}

void SweepBroadPhase::closeInterval(int o) {
    // The last open interval takes o's place.
    const int k = slot[o];
    --openCount;
    const int last = open[openCount];
    open[k] = last;
    openMinY[k] = openMinY[openCount];
    openMaxY[k] = openMaxY[openCount];
    openMinZ[k] = openMinZ[openCount];
    openMaxZ[k] = openMaxZ[openCount];
    slot[last] = k;
}
