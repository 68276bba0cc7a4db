// JsonPlaces: a JSON text parsed into nlohmann's DOM together with the place where each value
// and each object key starts, so that what checks the values afterwards can name the line and
// column of the one it refuses, the way a compiler does.
//
// Values are found by their path: "" for the whole text, "bodies" for a key of the top object,
// "bodies[3]" for an element, "bodies[3].mass" for a key below it. A key's own place (where its
// opening quote stands) is kept apart from its value's.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// A line and column of a text, both 1-based; the column counts characters (UTF-8 sequences).
struct TextPosition {
    int line = 1;
    int column = 1;
};

/// Why a text was refused while parsing, at the byte where the trouble starts.
struct JsonParseFailure {
    size_t offset = 0;   // byte offset into the text
    std::string path;    // the value concerned, or "" for a syntax error
    std::string reason;  // one line, no newline
};

class JsonPlaces {
  public:
    /// Containers nested deeper than this are refused: no valid document comes near it, and the
    /// paths of deeper values would grow with the square of the depth.
    static constexpr int kMaxDepth = 32;

    /// Parses text into root and notes the places. False, with failure filled, when the text is
    /// not JSON, holds a number too large for a double (1e999), repeats a key of an object or
    /// nests deeper than kMaxDepth. Keeps a copy of the text for position().
    bool parse(std::string_view text, nlohmann::json& root, JsonParseFailure& failure);

    /// Byte offset of the first character of the value at path (0 when there is none).
    size_t valueOffset(const std::string& path) const;
    /// Byte offset of the opening quote of the key whose value is at path (0 when none).
    size_t keyOffset(const std::string& path) const;
    /// The line and column of a byte offset of the parsed text: lines end at '\n' (so CRLF
    /// counts once), and a UTF-8 byte order mark at the start takes no column.
    TextPosition position(size_t offset) const;

  private:
    /// Continuation bytes of UTF-8 before offset (they take no column of their own).
    size_t continuationsBefore(size_t offset) const;

    std::string text_;                                // a copy, for positions
    std::vector<size_t> lineStarts_;                  // byte offset of each line's first character
    std::vector<size_t> continuationSamples_;         // continuationsBefore(i * kSampleBytes)
    std::unordered_map<std::string, size_t> values_;  // path -> offset of the value
    std::unordered_map<std::string, size_t> keys_;    // path -> offset of its key
};
