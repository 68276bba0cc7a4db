// How the places are found. nlohmann's DOM keeps no positions, but its SAX parser reports each
// value as soon as the lexer has scanned that value's token, before it reads on. The text is fed
// through an iterator that notes how far it has been read, so at every event we know where the
// lexer stands, and the start of what the event reports follows from it:
//  - start_object and start_array fire just after their '{' or '[' was read: the container
//    starts one byte before the reading point.
//  - a scalar or a key fires just after its token. Between the end of the previous event and the
//    token there can only be whitespace, ',' and ':' (the parser takes no comments), so its
//    start is found by skipping those from where the previous event left off. A number's end is
//    only known once the character after it was read (the lexer puts it back without reading it
//    again), so after a number the reading point may stand one past it; that character is a
//    separator, whitespace or a closing bracket, and the skip that follows is still right.
//  - end_object and end_array only move the point the next skip starts from.
// The handler keeps the path of the slot being filled (a key of an object, an index of an
// array) and hands the DOM building to nlohmann's own handler.
#include "app/JsonPlaces.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace {

using Json = nlohmann::json;

/// UTF-8 byte order mark, which the lexer skips at the start of a text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
/// Bytes between the samples of continuationsBefore.
constexpr size_t kSampleBytes = 64;
/// Longest reason kept from the parser's message (it may quote a whole unterminated string).
constexpr size_t kMaxReasonLength = 160;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// Iterator over the text that records, in *reached, how far it was advanced.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* p, const char** reached) : p_(p), reached_(reached) {}
    reference operator*() const { return *p_; }
    CountingIterator& operator++() {
        *reached_ = ++p_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return p_ == other.p_; }

  private:
    const char* p_ = nullptr;
    const char** reached_ = nullptr;
};

/// The parser's message without its prefix and place, on one line of printable ASCII.
std::string shortReason(const std::string& what) {
    std::string reason = what;
    const size_t dash = reason.find(" - ");
    if (reason.find("syntax error") != std::string::npos && dash != std::string::npos) {
        reason = reason.substr(dash + 3);
    } else if (const size_t colon = reason.rfind(": "); colon != std::string::npos) {
        reason = reason.substr(colon + 2);
    }
    for (char& c : reason) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            c = '?';
        }
    }
    if (reason.size() > kMaxReasonLength) {
        reason = reason.substr(0, kMaxReasonLength - 3) + "...";
    }
    return reason;
}

/// The SAX handler: notes the places and builds the DOM through nlohmann's DOM handler.
class PlaceRecorder {
  public:
    using string_t = Json::string_t;

    PlaceRecorder(std::string_view text, const char* const& reached, Json& root,
                  std::unordered_map<std::string, size_t>& values,
                  std::unordered_map<std::string, size_t>& keys, JsonParseFailure& failure)
        : text_(text), reached_(reached), dom_(root, false), values_(values), keys_(keys), failure_(failure) {
        if (text.starts_with(kByteOrderMark)) {
            eventEnd_ = kByteOrderMark.size();
        }
    }

    bool null() { return scalar() && dom_.null(); }
    bool boolean(bool value) { return scalar() && dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return scalar() && dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar() && dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const string_t& text) {
        return scalar() && dom_.number_float(value, text);
    }
    bool string(string_t& value) { return scalar() && dom_.string(value); }
    bool binary(Json::binary_t& value) { return scalar() && dom_.binary(value); }

    bool start_object(size_t count) { return open(false) && dom_.start_object(count); }
    bool end_object() {
        close();
        return dom_.end_object();
    }
    bool start_array(size_t count) { return open(true) && dom_.start_array(count); }
    bool end_array() {
        close();
        return dom_.end_array();
    }

    bool key(string_t& name) {
        const size_t start = tokenStart();
        Level& level = levels_.back();
        level.key = name;
        const std::string path = slotPath();
        if (!level.keys.insert(name).second) {
            return fail(start, path, "duplicate key");
        }
        keys_[path] = start;
        eventEnd_ = readingPoint();
        return dom_.key(name);
    }

    bool parse_error(size_t byte, const std::string&, const nlohmann::detail::exception& error) {
        // The lexer turns 1e999 into infinity, which the parser refuses as an overflow (406).
        constexpr int kNumberOverflow = 406;
        if (error.id == kNumberOverflow) {
            return fail(tokenStart(), slotPath(), "must be a finite number");
        }
        const size_t offset = std::min(std::max<size_t>(byte, 1) - 1, text_.size());
        return fail(offset, "", "malformed JSON: " + shortReason(error.what()));
    }

  private:
    /// An open container: the slot being filled in it, and the keys it has had.
    struct Level {
        bool array = false;
        std::string path;
        size_t index = 0;
        std::string key;
        std::unordered_set<std::string> keys;
    };

    size_t readingPoint() const { return static_cast<size_t>(reached_ - text_.data()); }

    /// Where the token just scanned starts: past the separators after the previous event.
    size_t tokenStart() const {
        size_t i = eventEnd_;
        while (i < text_.size() && std::string_view(" \t\r\n,:").find(text_[i]) != std::string_view::npos) {
            ++i;
        }
        return i;
    }

    std::string slotPath() const {
        if (levels_.empty()) {
            return "";
        }
        const Level& level = levels_.back();
        if (level.array) {
            return level.path + "[" + std::to_string(level.index) + "]";
        }
        return level.path.empty() ? level.key : level.path + "." + level.key;
    }

    /// A value is complete: the next element of an array gets the next index.
    void valueDone() {
        if (!levels_.empty() && levels_.back().array) {
            ++levels_.back().index;
        }
        eventEnd_ = readingPoint();
    }

    bool scalar() {
        values_[slotPath()] = tokenStart();
        valueDone();
        return true;
    }

    bool open(bool array) {
        const size_t start = readingPoint() - 1;
        std::string path = slotPath();
        if (levels_.size() >= static_cast<size_t>(JsonPlaces::kMaxDepth)) {
            return fail(start, path,
                        "nested deeper than " + std::to_string(JsonPlaces::kMaxDepth) + " levels");
        }
        values_[path] = start;
        levels_.push_back(Level{array, std::move(path), 0, "", {}});
        eventEnd_ = readingPoint();
        return true;
    }

    void close() {
        levels_.pop_back();
        valueDone();
    }

    bool fail(size_t offset, std::string path, std::string reason) {
        failure_ = JsonParseFailure{offset, std::move(path), std::move(reason)};
        return false;
    }

    std::string_view text_;
    const char* const& reached_;  // how far the parser has read
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::unordered_map<std::string, size_t>& values_;
    std::unordered_map<std::string, size_t>& keys_;
    JsonParseFailure& failure_;
    std::vector<Level> levels_;  // the open containers, outermost first
    size_t eventEnd_ = 0;        // where the lexer stood after the previous event
};

}  // namespace

bool JsonPlaces::parse(std::string_view text, Json& root, JsonParseFailure& failure) {
    text_.assign(text);
    values_.clear();
    keys_.clear();
    lineStarts_.assign(1, text_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
    continuationSamples_.clear();
    size_t continuations = 0;
    for (size_t i = 0; i < text_.size(); ++i) {
        if (i % kSampleBytes == 0) {
            continuationSamples_.push_back(continuations);
        }
        continuations += isContinuationByte(text_[i]) ? 1 : 0;
        if (text_[i] == '\n') {
            lineStarts_.push_back(i + 1);
        }
    }
    if (text_.size() % kSampleBytes == 0) {
        continuationSamples_.push_back(continuations);  // so that the end of the text has one
    }

    const char* reached = text_.data();
    PlaceRecorder recorder(text_, reached, root, values_, keys_, failure);
    const char* begin = text_.data();
    const char* end = begin + text_.size();
    const bool parsed =
        Json::sax_parse(CountingIterator(begin, &reached), CountingIterator(end, &reached), &recorder);
    if (!parsed) {
        root = Json();
    }
    return parsed;
}

size_t JsonPlaces::valueOffset(const std::string& path) const {
    const auto found = values_.find(path);
    return found == values_.end() ? 0 : found->second;
}

size_t JsonPlaces::keyOffset(const std::string& path) const {
    const auto found = keys_.find(path);
    return found == keys_.end() ? 0 : found->second;
}

size_t JsonPlaces::continuationsBefore(size_t offset) const {
    const size_t sample = offset / kSampleBytes;
    size_t count = continuationSamples_[sample];
    for (size_t i = sample * kSampleBytes; i < offset; ++i) {
        count += isContinuationByte(text_[i]) ? 1 : 0;
    }
    return count;
}

TextPosition JsonPlaces::position(size_t offset) const {
    offset = std::min(offset, text_.size());
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    const size_t line = after == lineStarts_.begin() ? 1 : static_cast<size_t>(after - lineStarts_.begin());
    const size_t lineStart = std::min(lineStarts_[line - 1], offset);
    const size_t characters =
        (offset - lineStart) - (continuationsBefore(offset) - continuationsBefore(lineStart));
    return TextPosition{static_cast<int>(line), static_cast<int>(characters) + 1};
}
