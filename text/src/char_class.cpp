/*
 * Answers character property questions by binary search in tables of inclusive code point ranges.
 */
#include "kovali/text/char_class.hpp"

#include <algorithm>
#include <iterator>
#include <span>

namespace kovali::text {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

#include "char_class_tables.inc"

// Ranges must be sorted and disjoint: only the last one starting at or below c can hold it. With
// 5-9 and 20-30, 12 lands on 5-9 and fails because 12 > 9.
bool in(std::span<const Range> ranges, char32_t c) {
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                     [](char32_t v, const Range& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

}  // namespace

bool is_alphabetic(char32_t c) {
    return in(kAlphabetic, c);
}

bool is_numeric(char32_t c) {
    return in(kNumeric, c);
}

bool is_lowercase(char32_t c) {
    return in(kLowercase, c);
}

bool is_whitespace(char32_t c) {
    return in(kWhiteSpace, c);
}

bool is_cased(char32_t c) {
    return in(kCased, c);
}

bool is_case_ignorable(char32_t c) {
    return in(kCaseIgnorable, c);
}

}  // namespace kovali::text
