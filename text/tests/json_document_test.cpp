/*
 * Parses short texts and checks the tree that comes back, then the exact messages for texts that
 * are refused. The accepted documents are read through Value handles that start at root() and go
 * on by iteration or find(). Positions in messages are a line and a column, both counted from one.
 */
#include "kovali/text/json_document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace json = kovali::json;

TEST(JsonDocument, KeepsOrderRepeatedKeysAndSpans) {
    const std::string text =
        "{ \"b\" : [1, -2, 3.0, 1E2, 18446744073709551616],\n"
        "  \"a\": {\"x\": \"t\\u00e9\"}, \"b\": null }  \n";
    auto doc = json::parse(text);
    // The streamed error() is evaluated only when the assertion fails, and ASSERT then leaves the
    // test, so root() is reached only with a document.
    ASSERT_TRUE(doc) << doc.error().text();
    json::Value root = doc->root();
    ASSERT_EQ(root.size(), 3u);
    std::vector<std::string_view> keys;
    for (json::Value member : root)
        keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string_view>{"b", "a", "b"}));
    // The search for '}' starts at "null" because the nested object closes earlier. The root's
    // span thus ends at its own brace, without the trailing spaces and newline.
    EXPECT_EQ(root.raw(), text.substr(0, text.find('}', text.find("null")) + 1));

    // With "b" present twice, find() returns the first member, the array and not the null.
    json::Value list = root.find("b");
    ASSERT_TRUE(list.is_array());
    EXPECT_EQ(list.raw(), "[1, -2, 3.0, 1E2, 18446744073709551616]");
    std::vector<json::NumberKind> kinds;
    std::vector<std::string_view> literals;
    for (json::Value number : list) {
        kinds.push_back(number.number_kind());
        literals.push_back(number.literal());
    }
    using K = json::NumberKind;
    // The spelling decides the kind: 3.0 and 1E2 are floating although they are whole.
    // 18446744073709551616 is 2^64, one more than 64 unsigned bits hold, so it is floating too,
    // while its literal keeps every digit.
    EXPECT_EQ(kinds, (std::vector<K>{K::unsigned_integer, K::negative_integer, K::floating,
                                     K::floating, K::floating}));
    EXPECT_EQ(literals,
              (std::vector<std::string_view>{"1", "-2", "3.0", "1E2", "18446744073709551616"}));

    json::Value nested = root.find("a");
    EXPECT_EQ(nested.raw(), "{\"x\": \"t\\u00e9\"}");
    EXPECT_EQ(nested.find("x").string(), "t\xC3\xA9");  // unescaped
    EXPECT_EQ(nested.find("x").raw(), "\"t\\u00e9\"");
    EXPECT_FALSE(nested.find("y"));
    EXPECT_EQ(doc->error_at(nested.key_offset(), "here").text(), "here at line 2 column 3");
}

TEST(JsonDocument, ScalarRootsAndEscapedKeys) {
    auto number = json::parse(" 42 ");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->root().unsigned_value(), 42u);
    EXPECT_EQ(number->root().raw(), "42");
    auto keyed = json::parse(R"({"a\nb":true,"":false})");
    ASSERT_TRUE(keyed);
    // Keys are matched in unescaped form: the text holds a backslash and an n, the lookup a real
    // newline.
    EXPECT_EQ(keyed->root().find("a\nb").boolean(), true);
    EXPECT_EQ(keyed->root().find("").boolean(), false);
}

struct SyntaxCase {
    const char* label;
    std::string text;
    std::string message;
};

class JsonSyntax : public testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonSyntax, IsRefusedWithAPosition) {
    auto doc = json::parse(GetParam().text);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().text(), GetParam().message);
}

// Columns count bytes: in bad_utf8 the quote is 1, C3 is 2 and the 28 that cannot continue it is
// 3. Input that ends too early is reported one past its last byte, so the six bytes of "unclosed"
// give column 7. Texts with zero bytes pass an explicit length, since a plain literal would stop
// at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonSyntax,
    testing::Values(
        SyntaxCase{"trailing_after_scalar", "1 2", "trailing characters at line 1 column 3"},
        SyntaxCase{"trailing_comma", "[1,]",
                   "syntax error while parsing value - unexpected ']'; expected '[', '{', or a "
                   "literal at line 1 column 4"},
        SyntaxCase{"unclosed", "{\"a\":1",
                   "syntax error while parsing object - unexpected end of input; expected '}' "
                   "at line 1 column 7"},
        SyntaxCase{"bad_utf8", "\"\xC3\x28\"",
                   "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; "
                   "last read: '\"\xC3\x28' at line 1 column 3"},
        SyntaxCase{"lone_surrogate", R"("\ud800")",
                   "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF "
                   "must be followed by U+DC00..U+DFFF; last read: '\"\\ud800\"' at line 1 "
                   "column 8"},
        SyntaxCase{"byte_order_mark", "\xEF\xBB\xBF{}",
                   "byte order mark is not allowed at line 1 column 1"},
        SyntaxCase{"zero_padding", std::string("{}\0\0", 4),
                   "zero byte is not allowed at line 1 column 3"},
        SyntaxCase{"zero_then_garbage", std::string("[1]\0junk", 8),
                   "zero byte is not allowed at line 1 column 4"}),
    [](const testing::TestParamInfo<SyntaxCase>& info) { return std::string(info.param.label); });

TEST(JsonDocument, DepthLimitIsConfigurable) {
    json::ParseOptions shallow;
    // Only containers count as levels: the 1 inside [[1]] adds none, and the third '[' is the one
    // refused, at column 3.
    shallow.max_depth = 2;
    EXPECT_TRUE(json::parse("[[1]]", shallow));
    auto deep = json::parse("[[[1]]]", shallow);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().text(),
              "nesting deeper than 2 levels is not allowed at line 1 column 3");
}

}  // namespace
