#include "kovali/text/debug_form.hpp"

#include <gtest/gtest.h>

namespace {

using kovali::text::debug_form;

TEST(DebugForm, QuotesAndEscapes) {
    EXPECT_EQ(debug_form(""), "\"\"");
    EXPECT_EQ(debug_form("Slow Run"), "\"Slow Run\"");
    EXPECT_EQ(debug_form("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(debug_form("\t\r\n"), "\"\\t\\r\\n\"");
    EXPECT_EQ(debug_form(std::string_view("x\0y", 3)), "\"x\\0y\"");
    EXPECT_EQ(debug_form("\x01\x7f"), "\"\\u{1}\\u{7f}\"");
    EXPECT_EQ(debug_form("a\u200bb"), "\"a\\u{200b}b\"");
    // Printable non-ASCII stays as it is; invalid bytes become U+FFFD.
    EXPECT_EQ(debug_form("Caf\u00e9"), "\"Caf\u00e9\"");
    EXPECT_EQ(debug_form("\xff"), "\"\ufffd\"");
}

}  // namespace
