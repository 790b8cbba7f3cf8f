#pragma once
// Pair kerning from an OpenType GPOS table: the pair adjustment lookups (type 2, also inside
// extension lookups) of the 'kern' feature, formats 1 (glyph pairs) and 2 (class pairs). Only
// the first glyph's horizontal advance change is used. Fonts may come from outside, so every
// offset is checked; a malformed part is skipped and the rest still applies.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace engine::ui {

class PairKerning {
  public:
    static PairKerning parse(std::span<const std::uint8_t> gpos);

    // The advance change of `left` when followed by `right`, in font units.
    int adjustment(std::uint16_t left, std::uint16_t right) const;
    bool empty() const { return subtables_.empty(); }

  private:
    struct ClassPairs {
        std::vector<std::uint16_t> first_class;   // by glyph id; class 0 beyond the end
        std::vector<std::uint16_t> second_class;  // by glyph id
        std::vector<std::uint8_t> covered;        // first glyphs the subtable covers
        std::uint16_t second_count = 0;
        std::vector<std::int16_t> values;  // first_count * second_count
    };
    struct Subtable {
        std::uint32_t lookup = 0;
        // Format 1: pairs (left << 16 | right); format 2: classes.
        std::unordered_map<std::uint32_t, std::int16_t> pairs;
        std::vector<std::uint8_t> covered;  // format 1 first glyphs
        bool by_class = false;
        ClassPairs classes;
    };
    std::vector<Subtable> subtables_;
};

}  // namespace engine::ui
