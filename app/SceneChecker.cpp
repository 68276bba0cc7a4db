/*
 * Checked reads shared by the scene readers: each SceneChecker read tests a JSON value's type and
 * range and returns it converted, or throws a SceneFault whose byte offset JsonPlaces finds from
 * the value's path. ObjectReader holds one object and its path, builds member paths with pathOf
 * and hands each member to the matching SceneChecker read, returning a fallback when the member is
 * absent. Messages quote the file's text through inQuotes, which shortens it and replaces control
 * characters. An unknown name gets a suggestion chosen by editDistance. Each refusal goes through
 * failAt, so no code after a failed check runs.
 */
#include "app/SceneChecker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

/// Longest piece of the file's own text (a key, a name) quoted in a message (bytes).
constexpr size_t kMaxQuotedLength = 40;
/// Largest edit distance at which a known name is suggested for an unknown one...
constexpr size_t kMaxSuggestionDistance = 2;
/// ...and at most a third of the known name's length, so that names of one or two letters are
/// never guessed at.
constexpr size_t kSuggestionLengthPerEdit = 3;

/// Edits (insert, delete, substitute, swap two neighbours) that turn a into b.
size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] holds the edits that turn the first i characters of a into the first j of b; row 0
    // and column 0 count pure insertions or deletions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of two neighbours costs one edit: for "ab" against "ba", substitutions give
            // d[2][2] = 2, but this step gives d[0][0] + 1 = 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

// The infinite bounds let any double through here; number() has already refused anything beyond
// FLT_MAX, so what passes is a finite float.
const NumberRange kAnyNumber{-std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::infinity(), false, false, "must be a number"};
// lowOpen refuses zero itself, so 0 fails and 1e-30 passes.
const NumberRange kPositive{0.0, std::numeric_limits<double>::infinity(), true, false,
                            "must be a positive number"};

std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only bytes below 0x20 and DEL are replaced; bytes of 0x80 and above are kept, so UTF-8
        // text survives.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return out;
}

std::string inQuotes(std::string_view text) {
    // The cut is at kMaxQuotedLength bytes. If it falls inside a UTF-8 sequence, the continuation
    // bytes (10xxxxxx) are dropped and then its lead byte (0xC0 and above), before "..." is added.
    std::string out(text.substr(0, kMaxQuotedLength));
    if (out.size() < text.size()) {
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) {
            out.pop_back();  // no half of a UTF-8 sequence
        }
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) {
            out.pop_back();
        }
        out += "...";
    }
    return "'" + printable(out) + "'";
}

std::string suggestion(std::string_view name, const std::vector<std::string_view>& candidates) {
    // Names far longer than any candidate cannot be near one; skip the distance table.
    if (name.size() > kMaxQuotedLength) {
        return "";
    }
    std::string_view best;
    size_t bestDistance = std::numeric_limits<size_t>::max();
    for (std::string_view candidate : candidates) {
        const size_t distance = editDistance(name, candidate);
        // The allowance grows with the candidate's length: "mass" (4) allows 1 edit, "friction"
        // (8) allows 2, and "x" (1) allows none. The strict < keeps the earlier of two equally
        // near candidates.
        const size_t allowed = std::min(kMaxSuggestionDistance, candidate.size() / kSuggestionLengthPerEdit);
        if (distance <= allowed && distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best.empty() ? "" : " (did you mean " + inQuotes(best) + "?)";
}

void SceneChecker::failAt(size_t offset, std::string path, std::string reason) const {
    // The single throw point: fail and failAtKey only choose the offset, either where the value
    // starts or where its key starts.
    throw SceneFault{offset, std::move(path), std::move(reason)};
}

void SceneChecker::fail(const std::string& path, std::string reason) const {
    failAt(places_.valueOffset(path), path, std::move(reason));
}

void SceneChecker::failAtKey(const std::string& path, std::string reason) const {
    failAt(places_.keyOffset(path), path, std::move(reason));
}

FilePlace SceneChecker::place(const std::string& path) const {
    const TextPosition position = places_.position(places_.valueOffset(path));
    return FilePlace{position.line, position.column};
}

float SceneChecker::number(const Json& value, const std::string& path, const NumberRange& range) const {
    if (!value.is_number()) {
        fail(path, range.reason);
    }
    const double x = value.get<double>();
    // Refused before the cast, because converting a double outside the float range to float is
    // undefined behaviour.
    if (std::fabs(x) > FLT_MAX) {
        fail(path, "is out of range");
    }
    // The range holds for the float that is kept: 1e-50 is positive, but not as a float.
    const auto f = static_cast<float>(x);
    if (!range.contains(f)) {
        fail(path, range.reason);
    }
    return f;
}

int SceneChecker::integer(const Json& value, const std::string& path, int low, int high) const {
    const std::string reason =
        "must be an integer in [" + std::to_string(low) + ", " + std::to_string(high) + "]";
    if (!value.is_number()) {
        fail(path, reason);
    }
    const double x = value.get<double>();
    // Fractions are refused, and the bounds are compared as doubles, so the cast below is always
    // in int's range: 2.5 fails, while 3.0 returns 3.
    if (x != std::floor(x) || x < low || x > high) {
        fail(path, reason);
    }
    return static_cast<int>(x);
}

bool SceneChecker::boolean(const Json& value, const std::string& path) const {
    if (!value.is_boolean()) {
        fail(path, "must be true or false");
    }
    return value.get<bool>();
}

std::string SceneChecker::string(const Json& value, const std::string& path) const {
    if (!value.is_string()) {
        fail(path, "must be a string");
    }
    return value.get<std::string>();
}

std::vector<float> SceneChecker::numbers(const Json& value, const std::string& path, size_t count,
                                         const NumberRange& range, const char* reason) const {
    // The size must match exactly; a longer array is refused just like a shorter one.
    if (!value.is_array() || value.size() != count) {
        fail(path, reason);
    }
    std::vector<float> out;
    for (size_t i = 0; i < count; ++i) {
        const Json& element = value[i];
        if (!element.is_number()) {
            fail(path, reason);
        }
        // Only a number beyond a float's reach is placed at the element; the reason for the
        // rest speaks of the whole array.
        const float x = number(element, path + "[" + std::to_string(i) + "]");
        // The range is checked here rather than in number(), so the refusal uses the caller's
        // reason for the whole array.
        if (!range.contains(x)) {
            fail(path, reason);
        }
        out.push_back(x);
    }
    return out;
}

VECTOR SceneChecker::vector3(const Json& value, const std::string& path) const {
    const std::vector<float> v = numbers(value, path, 3, kAnyNumber, "must be an array of 3 numbers");
    return VECTOR(v[0], v[1], v[2]);
}

VECTOR SceneChecker::direction(const Json& value, const std::string& path) const {
    const VECTOR v = vector3(value, path);
    // Squared in double: a float component of 1e20 would square to 1e40, which overflows a float.
    const double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                    static_cast<double>(v.z) * v.z);
    // [0, 0, 0] is refused; [3, 0, 4] has length 5 and becomes (0.6, 0, 0.8).
    if (length < kMinDirectionLength) {
        fail(path, "must not be of zero length");
    }
    return VECTOR(static_cast<float>(v.x / length), static_cast<float>(v.y / length),
                  static_cast<float>(v.z / length));
}

ObjectReader::ObjectReader(const SceneChecker& checker, const Json& value, std::string path)
    : checker_(checker), value_(value), path_(std::move(path)) {
    // The check comes first, so find, items and the reads later in the object only ever work on an
    // object.
    if (!value.is_object()) {
        checker_.fail(path_, "must be an object");
    }
}

void ObjectReader::allowKeys(std::initializer_list<std::string_view> known) const {
    const std::string* first = nullptr;
    size_t firstOffset = 0;
    // nlohmann::json's default object keeps its keys sorted, not in file order, so the unknown key
    // reported is the one with the smallest key offset, the first in the file.
    for (const auto& [key, member] : value_.items()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) {
            continue;
        }
        const size_t offset = checker_.keyOffset(pathOf(key));
        if (first == nullptr || offset < firstOffset) {
            first = &key;
            firstOffset = offset;
        }
    }
    if (first != nullptr) {
        checker_.failAtKey(pathOf(*first), "unknown key " + inQuotes(*first) + suggestion(*first, known));
    }
}

void ObjectReader::refuseKeys(std::initializer_list<std::string_view> keys, const std::string& reason) const {
    // Keys are tested in the order listed here, so when several are present, the first one listed
    // is refused, not the first one in the file.
    for (std::string_view key : keys) {
        if (has(key)) {
            checker_.failAtKey(pathOf(key), reason);
        }
    }
}

const nlohmann::json* ObjectReader::find(std::string_view key) const {
    const auto found = value_.find(key);
    return found == value_.end() ? nullptr : &*found;
}

const nlohmann::json& ObjectReader::require(std::string_view key) const {
    const Json* member = find(key);
    if (member == nullptr) {
        // An absent member has no place of its own in the file, so the message gives the member's
        // path but is placed where this object starts.
        checker_.failAt(checker_.offsetOf(path_), pathOf(key), "missing");
    }
    return *member;
}

std::string ObjectReader::pathOf(std::string_view key) const {
    // At the top level the path is the bare key; otherwise "bodies[3]" and "mass" give
    // "bodies[3].mass".
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

void ObjectReader::fail(std::string_view key, std::string reason) const {
    checker_.fail(pathOf(key), std::move(reason));
}

void ObjectReader::failHere(std::string reason) const {
    checker_.fail(path_, std::move(reason));
}

float ObjectReader::number(std::string_view key, float fallback, const NumberRange& range) const {
    const Json* member = find(key);
    // The fallback is returned unchecked; only a member that is present is held to the range.
    return member == nullptr ? fallback : checker_.number(*member, pathOf(key), range);
}

float ObjectReader::requiredNumber(std::string_view key, const NumberRange& range) const {
    return checker_.number(require(key), pathOf(key), range);
}

int ObjectReader::integer(std::string_view key, int fallback, int low, int high) const {
    const Json* member = find(key);
    return member == nullptr ? fallback : checker_.integer(*member, pathOf(key), low, high);
}

bool ObjectReader::boolean(std::string_view key, bool fallback) const {
    const Json* member = find(key);
    return member == nullptr ? fallback : checker_.boolean(*member, pathOf(key));
}

VECTOR ObjectReader::vector3(std::string_view key, const VECTOR& fallback) const {
    const Json* member = find(key);
    return member == nullptr ? fallback : checker_.vector3(*member, pathOf(key));
}

std::string ObjectReader::name(std::string_view key) const {
    const Json& member = require(key);
    // Refuses a non-string and an empty string with the same message.
    if (!member.is_string() || member.get_ref<const std::string&>().empty()) {
        fail(key, "must be a non-empty string");
    }
    return member.get<std::string>();
}
