#include "kovali/text/char_class.hpp"

#include <gtest/gtest.h>

namespace kovali::text {
namespace {

TEST(CharClass, LettersOfEveryScriptAreAlphabetic) {
    for (char32_t c : {U'a', U'Z', U'\u00e9', U'\u0416', U'\u4e2d', U'\u05d0', U'\u2160'})
        EXPECT_TRUE(is_alphabetic(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'0', U'_', U' ', U'\'', U'!', U'\u00b7', U'\U0001F600', U'\u0660'})
        EXPECT_FALSE(is_alphabetic(c)) << static_cast<unsigned>(c);
}

TEST(CharClass, DigitsAndOtherNumbersAreNumeric) {
    for (char32_t c : {U'0', U'9', U'\u0660', U'\u00bd', U'\u2160', U'\u2460'})
        EXPECT_TRUE(is_numeric(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'a', U'/', U'\u00b7', U'\U0010FFFF'})
        EXPECT_FALSE(is_numeric(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace kovali::text
