// SceneChecker and ObjectReader: the checked reads that the scene file's readers share. Each read
// takes a JSON value with the path it stands at, checks its type and range and returns it
// converted; a value that does not fit throws a SceneFault placed where that value starts in the
// file, which readSceneText turns into its one-line message. The readers of the file's objects
// are then plain lists of reads, one per key, with the default beside it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/JsonPlaces.h"
#include "app/SceneDescription.h"
#include "core/Vector.h"

/// Why a scene file is refused: reason, about the value at path, which starts at offset.
struct SceneFault {
    size_t offset = 0;   // byte offset into the file
    std::string path;    // "bodies[3].mass", or "" for the whole file
    std::string reason;  // "must be a positive number"
};

/// The numbers a key accepts, and what a refusal says.
struct NumberRange {
    double low;          // lowest accepted (or just below it, when lowOpen)
    double high;         // highest accepted (or just above it, when highOpen)
    bool lowOpen;        // low itself refused
    bool highOpen;       // high itself refused
    const char* reason;  // the refusal, e.g. "must be a number in [0, 1]"

    bool contains(double x) const {
        return (lowOpen ? x > low : x >= low) && (highOpen ? x < high : x <= high);
    }
};

/// Any finite number that fits a float.
extern const NumberRange kAnyNumber;
/// Greater than zero.
extern const NumberRange kPositive;

/// text with its control characters replaced, so that a message stays on one line.
std::string printable(std::string_view text);
/// 'text' in quotes, cut short and with control characters replaced, for a message line.
std::string inQuotes(std::string_view text);
/// " (did you mean 'x'?)" for the candidate nearest to name by edit distance, when it is near
/// enough to be a slip of the keyboard; "" otherwise.
std::string suggestion(std::string_view name, const std::vector<std::string_view>& candidates);

class SceneChecker {
  public:
    using Json = nlohmann::json;

    explicit SceneChecker(const JsonPlaces& places) : places_(places) {}

    /// Refuses the value at path, with the message placed at offset.
    [[noreturn]] void failAt(size_t offset, std::string path, std::string reason) const;
    /// Refuses the value at path.
    [[noreturn]] void fail(const std::string& path, std::string reason) const;
    /// Refuses the key of the value at path (an unknown or misplaced key).
    [[noreturn]] void failAtKey(const std::string& path, std::string reason) const;
    /// Where the value at path starts: as a byte offset, and as line and column.
    size_t offsetOf(const std::string& path) const { return places_.valueOffset(path); }
    FilePlace place(const std::string& path) const;
    /// Where the key of the value at path starts (byte offset).
    size_t keyOffset(const std::string& path) const { return places_.keyOffset(path); }

    /// A number in range, as a float.
    float number(const Json& value, const std::string& path, const NumberRange& range = kAnyNumber) const;
    /// An integer in [low, high]; a number with a fraction is refused.
    int integer(const Json& value, const std::string& path, int low, int high) const;
    bool boolean(const Json& value, const std::string& path) const;
    std::string string(const Json& value, const std::string& path) const;
    /// An array of exactly count numbers, each in range; reason when it is anything else.
    std::vector<float> numbers(const Json& value, const std::string& path, size_t count,
                               const NumberRange& range, const char* reason) const;
    /// [x, y, z] of any finite numbers.
    VECTOR vector3(const Json& value, const std::string& path) const;
    /// [x, y, z] of length at least kMinDirectionLength, normalised.
    VECTOR direction(const Json& value, const std::string& path) const;

    /// Shortest direction (an axis) or quaternion accepted: anything shorter is taken for a
    /// mistake rather than scaled up (1).
    static constexpr double kMinDirectionLength = 1e-6;

  private:
    const JsonPlaces& places_;
};

/// One object of the file: refuses the keys it does not know and reads its members.
class ObjectReader {
  public:
    using Json = nlohmann::json;

    /// Refuses value unless it is an object.
    ObjectReader(const SceneChecker& checker, const Json& value, std::string path);

    /// Refuses the first key (in file order) that is not among known, naming the nearest.
    void allowKeys(std::initializer_list<std::string_view> known) const;
    /// Refuses the first of keys that is present, with reason (keys that do not apply here).
    void refuseKeys(std::initializer_list<std::string_view> keys, const std::string& reason) const;

    const Json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    /// The member, or a refusal "missing" placed at this object.
    const Json& require(std::string_view key) const;
    std::string pathOf(std::string_view key) const;
    const std::string& path() const { return path_; }
    FilePlace place() const { return checker_.place(path_); }
    const SceneChecker& checker() const { return checker_; }
    const Json& json() const { return value_; }

    /// Refuses the member's value.
    [[noreturn]] void fail(std::string_view key, std::string reason) const;
    /// Refuses this object as a whole.
    [[noreturn]] void failHere(std::string reason) const;

    /// A required number in range.
    float requiredNumber(std::string_view key, const NumberRange& range = kAnyNumber) const;
    /// Members read with a default for when they are absent.
    float number(std::string_view key, float fallback, const NumberRange& range = kAnyNumber) const;
    int integer(std::string_view key, int fallback, int low, int high) const;
    bool boolean(std::string_view key, bool fallback) const;
    VECTOR vector3(std::string_view key, const VECTOR& fallback) const;
    /// A required, non-empty string.
    std::string name(std::string_view key) const;

  private:
    const SceneChecker& checker_;
    const Json& value_;
    std::string path_;
};
