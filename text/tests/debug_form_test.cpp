/*
 * Fixes the exact debug text of strings, optionals, floats and positions, so a change in escaping
 * or number formatting shows up as a failed comparison.
 */
#include "kovali/text/debug_form.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kovali::text::debug_form;

TEST(DebugForm, QuotesAndEscapes) {
    EXPECT_EQ(debug_form(""), "\"\"");
    EXPECT_EQ(debug_form("Slow Run"), "\"Slow Run\"");
    EXPECT_EQ(debug_form("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(debug_form("\t\r\n"), "\"\\t\\r\\n\"");
    // The explicit length keeps the NUL inside the view; a view built from the literal alone would
    // end at x.
    EXPECT_EQ(debug_form(std::string_view("x\0y", 3)), "\"x\\0y\"");
    EXPECT_EQ(debug_form("\x01\x7f"), "\"\\u{1}\\u{7f}\"");
    EXPECT_EQ(debug_form("a\u200bb"), "\"a\\u{200b}b\"");
    // Printable non-ASCII stays as it is; invalid bytes become U+FFFD.
    EXPECT_EQ(debug_form("Caf\u00e9"), "\"Caf\u00e9\"");
    EXPECT_EQ(debug_form("\xff"), "\"\ufffd\"");
}

TEST(DebugForm, OptionalsFloatsAndPositions) {
    using kovali::text::debug_float;
    using kovali::text::debug_optional;
    using kovali::text::debug_position;
    EXPECT_EQ(debug_optional(std::optional<std::string_view>("Chunk \"x\"")),
              R"(Some("Chunk \"x\""))");
    EXPECT_EQ(debug_optional(std::optional<std::string_view>()), "None");
    EXPECT_EQ(debug_optional(std::optional<std::uint32_t>(7)), "Some(7)");
    EXPECT_EQ(debug_optional(std::optional<std::uint32_t>()), "None");
    struct Row {
        float value;
        const char* form;
    };
    // Whole numbers gain ".0" but the exponent form does not, and minus zero keeps its sign. The
    // value 0.1f prints as its shortest digits, not as its longer double expansion.
    for (const Row& row :
         {Row{1.0f, "1.0"}, Row{-0.5f, "-0.5"}, Row{0.0f, "0.0"}, Row{-0.0f, "-0.0"},
          Row{0.1f, "0.1"}, Row{128.25f, "128.25"}, Row{1e20f, "1e+20"}, Row{std::nanf(""), "NaN"},
          Row{-INFINITY, "-inf"}}) {
        EXPECT_EQ(debug_float(row.value), row.form) << row.form;
    }
    EXPECT_EQ(debug_position(1.0f, 2.0f, 3.0f), "[1.0, 2.0, 3.0]");
    EXPECT_EQ(debug_position(128.0f, 0.8f, -3.5f), "[128.0, 0.8, -3.5]");
}

}  // namespace
