/*
 * Tests JsonPlaces, which parses JSON text into an nlohmann::json root and records where keys and
 * values begin. The tests first parse the text, then turn a path into a byte offset with keyOffset
 * or valueOffset, and then turn that offset into a 1-based line and column with position. A
 * refused parse fills JsonParseFailure with a path, a reason and an offset, and that offset is
 * placed the same way. The first and third tests run each text twice, once as written and once
 * with CRLF line ends, and expect the same lines and columns both times.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/JsonPlaces.h"

namespace {

/// The text with every "\n" made "\r\n".
std::string withCrLf(const std::string& text) {
    // Each '\n' gets a '\r' put in front of it, so "a\nb" becomes "a\r\nb".
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

struct PlaceCase {
    const char* path;
    bool key;  // the key's place, not the value's
    // Both line and column start at 1, and a column counts characters, not bytes.
    int line;
    int column;
};

}  // namespace

// Nested containers, numbers ended directly by ',' ']' or '}', escaped quotes and a multi-byte
// character before a value: each value and key is found where it starts, with LF or CRLF.
TEST(JsonPlaces, FindsEveryValueAndKey) {
    const std::string text =
        "{\"a\": [1,22,[3,-4e2]],\"b\":{\"c\":\"x\\\"y\",\"d\":-1.5},\n"
        "  \"e\" : [ {\"f\":true} , null ,[[]],{}],\n"
        "\t\"\xC3\xA9\":  \"\xC3\xA9t\xC3\xA9\", \"g\":7}";
    const PlaceCase cases[] = {
        {"", false, 1, 1},         {"a", true, 1, 2},         {"a", false, 1, 7},
        {"a[0]", false, 1, 8},     {"a[1]", false, 1, 10},    {"a[2]", false, 1, 13},
        {"a[2][0]", false, 1, 14}, {"a[2][1]", false, 1, 16}, {"b", true, 1, 23},
        {"b", false, 1, 27},       {"b.c", false, 1, 32},     {"b.d", true, 1, 39},
        {"b.d", false, 1, 43},     {"e", true, 2, 3},         {"e", false, 2, 9},
        {"e[0]", false, 2, 11},    {"e[0].f", false, 2, 16},  {"e[1]", false, 2, 24},
        {"e[2]", false, 2, 30},    {"e[2][0]", false, 2, 31}, {"e[3]", false, 2, 35},
        {"\xC3\xA9", true, 3, 2},  {"\xC3\xA9", false, 3, 8}, {"g", true, 3, 15},
        {"g", false, 3, 19},
    };
    // The CRLF variant must give the same columns, so the '\r' before a newline must not shift the
    // count on the next line.
    for (const std::string& variant : {text, withCrLf(text)}) {
        SCOPED_TRACE(variant == text ? "LF" : "CRLF");
        JsonPlaces places;
        nlohmann::json root;
        JsonParseFailure failure;
        ASSERT_TRUE(places.parse(variant, root, failure)) << failure.reason;
        EXPECT_EQ(root["b"]["c"], "x\"y");
        EXPECT_EQ(root["e"][3], nlohmann::json::object());
        for (const PlaceCase& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (c.key ? " (key)" : ""));
            const TextPosition at =
                places.position(c.key ? places.keyOffset(c.path) : places.valueOffset(c.path));
            EXPECT_EQ(at.line, c.line);
            EXPECT_EQ(at.column, c.column);
        }
    }
}

// Columns count characters: a byte order mark takes none, and a UTF-8 sequence one, however far
// along a long line it stands.
TEST(JsonPlaces, ColumnsCountCharacters) {
    std::string accents;
    for (int i = 0; i < 40; ++i) {
        accents += "\xC3\xA9";
    }
    JsonPlaces places;
    nlohmann::json root;
    JsonParseFailure failure;
    // The byte order mark is 3 bytes. After it, '[' is at column 1, the quote at 2, the 40 accents
    // at 3 to 42, the closing quote at 43, then the comma and space, which puts 5 at column 46.
    ASSERT_TRUE(places.parse("\xEF\xBB\xBF[\"" + accents + "\", 5]", root, failure));
    const TextPosition at = places.position(places.valueOffset("[1]"));
    EXPECT_EQ(at.line, 1);
    EXPECT_EQ(at.column, 46);
    // The root value is at column 1 even though the byte order mark comes before it.
    EXPECT_EQ(places.position(places.valueOffset("")).column, 1);
}

TEST(JsonPlaces, RefusalsArePlaced) {
    struct Case {
        const char* text;
        const char* path;
        const char* reason;
        int line;
        int column;
    };
    const Case cases[] = {
        {"{\"a\": [1,\n 2,]}", "", "malformed JSON: unexpected ']'; expected '[', '{', or a literal", 2, 4},
        {"{\"a\": 1", "", "malformed JSON: unexpected end of input; expected '}'", 1, 8},
        {"{\"a\": \"x\ny\"}", "",
         "malformed JSON: invalid string: control character U+000A (LF) must be escaped to "
         "\\u000A or \\n; last read: '\"x<U+000A>'",
         1, 9},
        {"[1] 2", "", "malformed JSON: unexpected number literal; expected end of input", 1, 5},
        {"{\"a\": [0,\n  1e999]}", "a[1]", "must be a finite number", 2, 3},
        {"{\"a\": {\"b\": 1,\n \"b\": 2}}", "a.b", "duplicate key", 2, 2},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
         "[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]",
         "nested deeper than 32 levels", 1, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const std::string& variant : {std::string(c.text), withCrLf(c.text)}) {
            JsonPlaces places;
            nlohmann::json root;
            JsonParseFailure failure;
            ASSERT_FALSE(places.parse(variant, root, failure));
            EXPECT_EQ(failure.path, c.path);
            if (variant == c.text) {  // the message quotes the text it read, which CRLF changes
                EXPECT_EQ(failure.reason, c.reason);
            }
            const TextPosition at = places.position(failure.offset);
            EXPECT_EQ(at.line, c.line);
            EXPECT_EQ(at.column, c.column);
        }
    }
}
