// The scanner behind parse() builds the same tree as the SAX reader, and refuses exactly what it
// refuses, on the edges of the grammar.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "kovali/text/json_document.hpp"

namespace {

namespace json = kovali::json;

struct AgreeCase {
    const char* label;
    std::string text;
    // The outcome expected of parse() itself; without it, two readers that were wrong in the same
    // way would still agree.
    bool valid;
};

class JsonReaders : public testing::TestWithParam<AgreeCase> {};

// Odd powers get 'e' and even ones 'E', so both spellings occur: -3 gives "e-3", 4 gives "E4". A
// negative odd power has remainder -1, which also counts as true. No '+' is ever written.
std::string fmt_exponent(int power) {
    return (power % 2 ? "e" : "E") + std::to_string(power);
}

TEST_P(JsonReaders, Agree) {
    const auto scanned = json::parse(GetParam().text);
    // This can fail in either direction, so error() is read only when there is no document.
    EXPECT_EQ(scanned.has_value(), GetParam().valid) << (scanned ? "" : scanned.error().text());
    const auto reference = json::detail::parse_with_sax(GetParam().text, {});
    const auto difference = json::detail::difference(scanned, reference);
    // An empty difference means agreement. It is dereferenced only on failure, when it holds a
    // description, because the streamed part is not evaluated otherwise.
    EXPECT_FALSE(difference) << *difference;
}

TEST(JsonReaders, AgreeOnDepthLimits) {
    // With default options 127 nested arrays are accepted and 128 refused, which pins the default
    // limit from both sides.
    const std::string nest127 = std::string(127, '[') + std::string(127, ']');
    const std::string nest128 = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(json::parse(nest127));
    EXPECT_FALSE(json::parse(nest128));
    // The third text mixes objects and arrays and is four levels deep, so limits 3 and 4 fall on
    // either side of its depth, as 127 and 128 do for the longest nest. Here only agreement is
    // required, whichever way a limit decides.
    for (const std::string& text : {nest127, nest128, std::string("{\"a\":[{\"b\":[]}]}")}) {
        for (std::size_t depth : {0, 1, 2, 3, 4, 127, 128}) {
            json::ParseOptions options;
            options.max_depth = depth;
            const auto difference = json::detail::difference(
                json::parse(text, options), json::detail::parse_with_sax(text, options));
            EXPECT_FALSE(difference) << depth << ": " << *difference;
        }
    }
}

// Decimals of every length and exponent: the scanner's short-decimal conversion and the general
// one give the double the SAX reader gives.
TEST(JsonReaders, AgreeOnManyDecimals) {
    // The fixed seed and plain remainders, instead of library distributions, give the same text on
    // every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::string text = "[";
    for (int i = 0; i < 20000; ++i) {
        if (i)
            text += ',';
        if (random() % 2)
            text += '-';
        // Keeps 1 to 12 leading characters of the number; substr() clips a count beyond its end.
        // With whole = 3, 123456789 becomes "1234". The source is either 0 or at least 1, so a
        // longer number never starts with a zero, which the grammar would refuse. The sign is
        // drawn separately, so "-0" can occur.
        const int whole = static_cast<int>(random() % 12);
        text +=
            std::to_string(random() % 10 == 0 ? 0 : random() % 1000000000 + 1).substr(0, whole + 1);
        if (random() % 4 != 0) {
            text += '.';
            // One to 22 fraction digits after up to ten whole ones give as many as 32 digits, more
            // than a 64-bit integer can hold.
            const int fraction = 1 + static_cast<int>(random() % 22);
            for (int d = 0; d < fraction; ++d)
                text += static_cast<char>('0' + random() % 10);
        }
        // Powers run from -30 to 29. The largest value is near 1e38, far inside the range of a
        // double, so no element can make the array fail by overflow.
        if (random() % 3 == 0)
            text += fmt_exponent(static_cast<int>(random() % 60) - 30);
    }
    text += "]";
    // All the numbers sit in one array, so a single comparison covers them, and one invalid
    // element would turn it into a comparison of two refusals.
    const auto difference =
        json::detail::difference(json::parse(text), json::detail::parse_with_sax(text, {}));
    EXPECT_FALSE(difference) << *difference;
}

// Integers of every length, with and without leading zeros, before every byte that may or may
// not end them, in the middle of a text and at its very end: the scanner reads short ones eight
// bytes at a time, and the value it keeps is the literal's.
TEST(JsonReaders, AgreeOnIntegersOfEveryLength) {
    // Begins with 0, so a lead of "0" or "-" gives a forbidden leading zero once enough digits
    // follow: "00" or "-09". Its 22 digits cover the 20 that the longest literal takes.
    const std::string rest = "0987654321009876543219";
    for (std::size_t length = 1; length <= 21; ++length) {
        for (const std::string& lead :
             {std::string("1"), std::string("9"), std::string("0"), std::string("-")}) {
            const std::string literal = lead + rest.substr(0, length - 1);
            // '/' and ':' are the bytes just before '0' and just after '9', where a digit test
            // that is off by one would show. "0]" makes the number one digit longer.
            for (const char* after :
                 {",1]", "]", " ]", "\n]", ".5]", "e2]", "E2]", "x]", "0]", "/]", ":]", "\"]"}) {
                for (const std::string& text :
                     {"[" + literal + after, "[" + literal + after + std::string(8, ' ')}) {
                    SCOPED_TRACE(text);
                    const auto scanned = json::parse(text);
                    const auto difference =
                        json::detail::difference(scanned, json::detail::parse_with_sax(text, {}));
                    EXPECT_FALSE(difference) << *difference;
                    // Checks the value against the literal's own digits, not the other reader. Any
                    // 19-digit number fits 64 unsigned bits, but at 20 digits the lead "9" exceeds
                    // the maximum. Only bytes that end an integer qualify: ".5" or "e2" would make
                    // it floating, and "0" would extend it. Literals with a forbidden leading zero
                    // drop out because scanned is then empty.
                    if (scanned && lead != "-" && length <= 19 &&
                        std::string_view(", ]\n").find(after[0]) != std::string_view::npos) {
                        const json::Value first = *scanned->root().begin();
                        EXPECT_EQ(first.number_kind(), json::NumberKind::unsigned_integer);
                        EXPECT_EQ(std::to_string(first.unsigned_value()), literal);
                    }
                }
            }
        }
    }
    // Bare roots shorter than a word, and one that fills it.
    for (const std::string text : {"7", "0", "1234567", "12345678", "1234567 ", "01234567"}) {
        // With no brackets, nothing but the text's end or a space stops the digits. Three of these
        // are exactly eight bytes: all digits, seven digits and a space, and one with a forbidden
        // leading zero.
        const auto difference =
            json::detail::difference(json::parse(text), json::detail::parse_with_sax(text, {}));
        EXPECT_FALSE(difference) << text << ": " << *difference;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonReaders,
    testing::Values(
        AgreeCase{"scalars", " [true,false,null,\"\",0,-0,1.5e-3,2E+2] ", true},
        AgreeCase{"objects", "{\"a\":{},\"b\":[],\"a\":{\"c\":[{}]}}", true},
        AgreeCase{"whitespace", "\t\r\n { \"k\" \n:\r 1 , \"l\"\t: [ ] }\n", true},
        AgreeCase{"escapes", R"(["\"\\\/\b\f\n\r\t", "a\u00e9\u20AC\uD83D\uDE00z", "\u0000"])",
                  true},
        AgreeCase{"escaped_keys", R"({"a\nb":1,"\u0041":"\u0042","plain":"x"})", true},
        AgreeCase{"utf8",
                  "[\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80"
                  "\xF4\x8F\xBF\xBF\x7F\"]",
                  true},
        AgreeCase{"long_plain_string",
                  "\"" + std::string(100, 'x') + "\xC3\xA9" + std::string(40, 'y') + "\\n" +
                      std::string(33, 'z') + "\"",
                  true},
        AgreeCase{"integer_edges",
                  "[18446744073709551615,18446744073709551616,-9223372036854775808,"
                  "-9223372036854775809,00000]",
                  false},
        AgreeCase{"integer_limits",
                  "[18446744073709551615,18446744073709551616,-9223372036854775808,"
                  "-9223372036854775809,123456789012345678901234567890]",
                  true},
        AgreeCase{"float_text",
                  "[0.1,1e308,-1e-320,4.9406564584124654e-324,2.2250738585072011e-308]", true},
        AgreeCase{"short_decimals",
                  "[0.1,0.3,-123.456,1e22,1e23,9007199254740993.0,9007199254740992.5,"
                  "1.7976931348623157e308,5e-324,-0.0,0e0,1E-22,12345678901234567890.5,"
                  "0.00000000000000000000000000001]",
                  true},
        AgreeCase{"float_overflow", "[1e400]", false},
        AgreeCase{"float_underflow", "[1e-400,-1e-400]", true},
        AgreeCase{"leading_zero", "01", false}, AgreeCase{"bare_minus", "[-]", false},
        AgreeCase{"fraction_without_digits", "[1.]", false},
        AgreeCase{"exponent_without_digits", "[1e+]", false}, AgreeCase{"plus_sign", "[+1]", false},
        AgreeCase{"leading_dot", "[.5]", false}, AgreeCase{"truncated_literal", "[tru]", false},
        AgreeCase{"literal_suffix", "[nullx]", false},
        AgreeCase{"missing_colon", "{\"a\" 1}", false}, AgreeCase{"missing_comma", "[1 2]", false},
        AgreeCase{"leading_comma", "[,1]", false},
        AgreeCase{"object_trailing_comma", "{\"a\":1,}", false},
        AgreeCase{"non_string_key", "{1:2}", false}, AgreeCase{"unclosed_string", "[\"abc", false},
        AgreeCase{"raw_control", "[\"a\tb\"]", false},
        AgreeCase{"raw_newline", "[\"a\nb\"]", false}, AgreeCase{"bad_escape", R"(["\x"])", false},
        AgreeCase{"short_unicode_escape", R"(["\u12"])", false},
        AgreeCase{"lone_low_surrogate", R"(["\uDC00"])", false},
        AgreeCase{"high_then_plain", R"(["\uD800x"])", false},
        AgreeCase{"high_then_high", R"(["\uD800\uD800"])", false},
        AgreeCase{"overlong", "[\"\xC0\xAF\"]", false},
        AgreeCase{"overlong_three", "[\"\xE0\x9F\xBF\"]", false},
        AgreeCase{"encoded_surrogate", "[\"\xED\xA0\x80\"]", false},
        AgreeCase{"beyond_unicode", "[\"\xF4\x90\x80\x80\"]", false},
        AgreeCase{"cut_character", "[\"\xE2\x82\"]", false},
        AgreeCase{"stray_continuation", "[\"\x80\"]", false}, AgreeCase{"empty", "", false},
        AgreeCase{"only_space", "  \n", false}, AgreeCase{"trailing_data", "{} x", false},
        AgreeCase{"two_roots", "[][]", false}, AgreeCase{"unbalanced", "[}", false},
        AgreeCase{"byte_order_mark", "\xEF\xBB\xBF[]", false},
        AgreeCase{"zero_in_string", std::string("[\"a\0\"]", 6), false},
        AgreeCase{"zero_after_number", std::string("[1\0]", 4), false}),
    [](const testing::TestParamInfo<AgreeCase>& info) { return std::string(info.param.label); });

}  // namespace
