#include <engine/ui/pair_kerning.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <engine/ui/font.hpp>
#include <engine/ui/text_shaper.hpp>

namespace {

using engine::ui::PairKerning;

struct Bytes {
    std::vector<std::uint8_t> data;
    Bytes& u16(int v) {
        data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        data.push_back(static_cast<std::uint8_t>(v & 0xFF));
        return *this;
    }
    Bytes& tag(const char* t) {
        data.insert(data.end(), t, t + 4);
        return *this;
    }
};

// A GPOS table with one 'kern' lookup holding `subtable` (which starts at byte 36).
std::vector<std::uint8_t> gpos_with(const char* feature, const std::vector<std::uint8_t>& subtable,
                                    int lookup_type = 2) {
    Bytes b;
    b.u16(1).u16(0).u16(0).u16(10).u16(24);   // header: version 1.0, lists at 10 and 24
    b.u16(1).tag(feature).u16(8);             // feature list: one feature at +8
    b.u16(0).u16(1).u16(0);                   // feature: lookup 0
    b.u16(1).u16(4);                          // lookup list: one lookup at +4
    b.u16(lookup_type).u16(0).u16(1).u16(8);  // lookup: one subtable at +8
    b.data.insert(b.data.end(), subtable.begin(), subtable.end());
    return b.data;
}

std::vector<std::uint8_t> glyph_pairs() {
    Bytes s;
    s.u16(1).u16(12).u16(0x0004).u16(0).u16(1).u16(18);  // format 1, coverage at +12, set at +18
    s.u16(1).u16(1).u16(5);                              // coverage: glyph 5
    s.u16(1).u16(7).u16(-50 & 0xFFFF);                   // pair (5, 7): x advance -50
    return s.data;
}

TEST(PairKerningParse, GlyphPairsOfTheKernFeature) {
    PairKerning k = PairKerning::parse(gpos_with("kern", glyph_pairs()));
    ASSERT_FALSE(k.empty());
    EXPECT_EQ(k.adjustment(5, 7), -50);
    EXPECT_EQ(k.adjustment(7, 5), 0);
    EXPECT_EQ(k.adjustment(5, 8), 0);
}

TEST(PairKerningParse, OtherFeaturesAndTruncatedTablesGiveNothing) {
    EXPECT_TRUE(PairKerning::parse(gpos_with("mark", glyph_pairs())).empty());
    std::vector<std::uint8_t> table = gpos_with("kern", glyph_pairs());
    for (std::size_t cut = 0; cut < table.size(); ++cut) {
        PairKerning k = PairKerning::parse(std::span(table.data(), cut));
        EXPECT_EQ(k.adjustment(5, 7), 0) << "cut at " << cut;
    }
}

TEST(PairKerningParse, ClassPairsWithOutOfRangeClassesFallToClassZero) {
    Bytes s;
    // format 2, coverage +24, vf1 XAdvance, vf2 none, class defs +32 and +42, 2 x 2 classes
    s.u16(2).u16(24).u16(0x0004).u16(0).u16(32).u16(42).u16(2).u16(2);
    s.u16(0).u16(-10 & 0xFFFF).u16(0).u16(-20 & 0xFFFF);  // [c1][c2]: (0,1)=-10 (1,1)=-20
    s.u16(1).u16(2).u16(3).u16(4);                        // coverage: glyphs 3, 4
    s.u16(1).u16(3).u16(2).u16(1).u16(9);                 // class def 1: 3 -> 1, 4 -> 9 (bad)
    s.u16(2).u16(1).u16(10).u16(11).u16(1);               // class def 2: 10..11 -> 1
    PairKerning k = PairKerning::parse(gpos_with("kern", s.data));
    EXPECT_EQ(k.adjustment(3, 10), -20);
    EXPECT_EQ(k.adjustment(4, 11), -10);  // class 9 is past the matrix: class 0
    EXPECT_EQ(k.adjustment(3, 12), 0);
    EXPECT_EQ(k.adjustment(2, 10), 0);  // not covered
}

TEST(PairKerningParse, EmptyClassMatrixIsSkipped) {
    Bytes s;
    s.u16(2).u16(16).u16(0x0004).u16(0).u16(22).u16(22).u16(0).u16(2);
    s.u16(1).u16(1).u16(3);         // coverage: glyph 3
    s.u16(1).u16(3).u16(1).u16(0);  // class def: 3 -> 0
    PairKerning k = PairKerning::parse(gpos_with("kern", s.data));
    EXPECT_TRUE(k.empty());
    EXPECT_EQ(k.adjustment(3, 3), 0);
}

TEST(PairKerningFont, ChakraPetchKernsItsPairs) {
    engine::ui::Fonts fonts;
    ASSERT_TRUE(engine::ui::insert_embedded_fonts(fonts));
    auto width = [&](const char* s) {
        return engine::ui::shape_text(fonts, engine::ui::Text::of(s), std::nullopt, 1.0f).size.x;
    };
    // Kerned pairs are narrower than their letters set apart.
    EXPECT_LT(width("AV"), width("A") + width("V") - 1.0f);
    EXPECT_LT(width("To"), width("T") + width("o") - 1.0f);
}

}  // namespace
