#include "kovali/text/casing.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kovali::text {
namespace {

struct CaseRow {
    const char* name;
    const char* text;
    const char* upper;
    const char* lower;
};

class Casing : public testing::TestWithParam<CaseRow> {};

TEST_P(Casing, MapsTheWholeText) {
    const CaseRow& row = GetParam();
    EXPECT_EQ(to_upper(row.text), row.upper);
    EXPECT_EQ(to_lower(row.text), row.lower);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Casing,
    testing::Values(CaseRow{"ascii", "Neon Tag 42!", "NEON TAG 42!", "neon tag 42!"},
                    CaseRow{"empty", "", "", ""},
                    // ß has no single capital: it becomes two letters; the capital ẞ lowers to ß.
                    CaseRow{"german_sharp_s", "Straße", "STRASSE", "straße"},
                    CaseRow{"capital_sharp_s", "\u1E9E", "\u1E9E", "\u00DF"},
                    // Σ is final at the end of a word, also before punctuation, and not inside one.
                    CaseRow{"greek_final_sigma", "ΟΔΟΣ", "ΟΔΟΣ", "οδος"},
                    CaseRow{"greek_sigma_words", "ΣΑΣ ΟΔΟΣ.", "ΣΑΣ ΟΔΟΣ.", "σας οδος."},
                    CaseRow{"greek_lone_sigma", "Σ", "Σ", "σ"},
                    CaseRow{"greek_small_final_upper", "ς", "Σ", "ς"},
                    // Without a locale the dotted capital I keeps its dot as a combining mark, and
                    // the dotless small ı uppercases to plain I.
                    CaseRow{"turkish_dotted_i", "İstanbul", "İSTANBUL", "i\u0307stanbul"},
                    CaseRow{"turkish_dotless_i", "ılık", "ILIK", "ılık"},
                    CaseRow{"ligature_expands", "\uFB01le", "FILE", "\uFB01le"},
                    CaseRow{"cyrillic", "Привет", "ПРИВЕТ", "привет"},
                    CaseRow{"beyond_bmp", "\U00010428", "\U00010400", "\U00010428"},
                    CaseRow{"no_case", "中文 ⌫ ↵", "中文 ⌫ ↵", "中文 ⌫ ↵"},
                    CaseRow{"invalid_bytes", "a\xFFz", "A\uFFFDZ", "a\uFFFDz"}),
    [](const testing::TestParamInfo<CaseRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kovali::text
