#include "kovali/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kovali::text {
namespace {

struct Case {
    const char* label;
    std::string bytes;
    bool valid;
};

// Names the case in test listings (the default prints raw bytes).
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

class Utf8Validation : public testing::TestWithParam<Case> {};

TEST_P(Utf8Validation, MatchesTheUnicodeRules) {
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Validation,
    testing::Values(
        Case{"empty", "", true}, Case{"ascii_with_nul", std::string("a\0b", 3), true},
        Case{"two_byte", "\xC3\xA9", true}, Case{"three_byte_bom", "\xEF\xBB\xBF", true},
        Case{"four_byte_max", "\xF4\x8F\xBF\xBF", true}, Case{"lone_continuation", "\x80", false},
        Case{"overlong_two_byte", "\xC0\xAF", false},
        Case{"overlong_three_byte", "\xE0\x80\xAF", false},
        Case{"overlong_four_byte", "\xF0\x8F\xBF\xBF", false},
        Case{"surrogate", "\xED\xA0\x80", false}, Case{"above_max", "\xF4\x90\x80\x80", false},
        Case{"lead_f5", "\xF5\x80\x80\x80", false}, Case{"cut_at_end", "ab\xE2\x82", false},
        Case{"bad_third_byte", "\xE2\x82\x41", false}, Case{"invalid_ff_fe", "\xFF\xFE", false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kovali::text
