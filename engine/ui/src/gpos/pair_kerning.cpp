/*
 * Reads the pair adjustments of a font's GPOS table once and then tells how far the advance
 * between two glyphs changes. PairKerning::parse follows offsets from the feature list to the
 * lookups of the 'kern' feature and turns each usable pair subtable into a Subtable, holding
 * either a map of glyph pairs or a matrix of glyph classes. Every read goes through Reader, whose
 * empty result makes parse drop the piece at hand and go on with the rest. adjustment walks the
 * finished subtables in order and no longer needs the font's bytes.
 */
#include <engine/ui/pair_kerning.hpp>

#include <algorithm>
#include <bit>
#include <optional>

namespace engine::ui {
namespace {

// Big-endian reads that fail (none) past the end of the table.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    std::optional<std::uint16_t> u16(std::size_t at) const {
        // The second test catches at + 2 wrapping round to a small number, which would pass the
        // size test.
        if (at + 2 > data_.size() || at + 2 < at) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1]);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        // Joins two 16-bit reads, high half first: the bytes 00 01 00 02 give 1 << 16 | 2 = 65538.
        auto hi = u16(at);
        auto lo = u16(at + 2);
        if (!hi || !lo) {
            return std::nullopt;
        }
        return std::uint32_t{*hi} << 16 | *lo;
    }
    std::size_t size() const { return data_.size(); }

  private:
    std::span<const std::uint8_t> data_;
};

constexpr std::uint16_t x_advance_bit = 0x0004;
// Bounds on the work a hostile table can ask for: glyph ids, ranges and pairs visited.
constexpr std::size_t max_glyph_visits = 1u << 18;
// Counted over all subtables together, not for each one.
constexpr std::size_t max_pairs = 1u << 20;

// Each set bit in the low byte of the format adds one 16-bit field, so format 0x0005 takes 4 bytes
// and format 0 takes none.
std::size_t value_size(std::uint16_t format) {
    return 2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(format & 0xFF)));
}
// Offset of XAdvance inside a value record, or none when the format has no XAdvance.
std::optional<std::size_t> x_advance_offset(std::uint16_t format) {
    if ((format & x_advance_bit) == 0) {
        return std::nullopt;
    }
    // Fields are stored in bit order, so only the two bits below XAdvance can move it: format
    // 0x0005 gives offset 2, format 0x0004 gives 0.
    return 2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(format & 0x3)));
}

// The set holds one byte per glyph id and grows only to the highest id marked, so a reader must
// compare an id with size() first, as adjustment does.
void mark(std::vector<std::uint8_t>& set, std::uint32_t glyph) {
    if (glyph > 0xFFFF) {
        return;
    }
    if (set.size() <= glyph) {
        set.resize(glyph + 1, 0);
    }
    set[glyph] = 1;
}

// Coverage table: glyphs in coverage index order.
std::optional<std::vector<std::uint16_t>> coverage(const Reader& r, std::size_t at) {
    auto format = r.u16(at);
    auto count = r.u16(at + 2);
    if (!format || !count) {
        return std::nullopt;
    }
    // The position in this list is the coverage index, which picks the pair set in format 1
    // subtables, so the order must stay as read.
    std::vector<std::uint16_t> glyphs;
    if (*format == 1) {
        for (std::size_t i = 0; i < *count; ++i) {
            auto g = r.u16(at + 4 + 2 * i);
            if (!g) {
                return std::nullopt;
            }
            glyphs.push_back(*g);
        }
    } else if (*format == 2) {
        for (std::size_t i = 0; i < *count; ++i) {
            // A range takes six bytes; its last two, a start index, are not read because the index
            // follows from the order. Ranges 5-7 and 20-21 give 5, 6, 7, 20, 21, so glyph 20 has
            // index 3.
            auto start = r.u16(at + 4 + 6 * i);
            auto end = r.u16(at + 6 + 6 * i);
            if (!start || !end || *end < *start) {
                return std::nullopt;
            }
            // Ranges may overlap, so their count alone does not limit the list. The test comes
            // before the range is appended.
            if (glyphs.size() + (*end - *start) > max_glyph_visits) {
                return std::nullopt;
            }
            // The counter is wider than a glyph id: with 16 bits, a range ending at 0xFFFF would
            // never finish.
            for (std::uint32_t g = *start; g <= *end; ++g) {
                glyphs.push_back(static_cast<std::uint16_t>(g));
            }
        }
    } else {
        return std::nullopt;
    }
    return glyphs;
}

// Gives the class of each glyph, indexed by glyph id. The list ends at the highest glyph named and
// gaps hold 0, so a gap and an id past the end both mean class 0. An empty list is a valid result;
// none means the data could not be read.
std::optional<std::vector<std::uint16_t>> class_def(const Reader& r, std::size_t at) {
    auto format = r.u16(at);
    if (!format) {
        return std::nullopt;
    }
    std::vector<std::uint16_t> classes;
    std::size_t visits = 0;
    auto set = [&](std::uint32_t glyph, std::uint16_t c) {
        if (classes.size() <= glyph) {
            classes.resize(glyph + 1, 0);
        }
        classes[glyph] = c;
    };
    if (*format == 1) {
        auto start = r.u16(at + 2);
        auto count = r.u16(at + 4);
        if (!start || !count) {
            return std::nullopt;
        }
        // Also stops after glyph 0xFFFF, as ids have no more than 16 bits.
        for (std::size_t i = 0; i < *count && *start + i <= 0xFFFF; ++i) {
            auto c = r.u16(at + 6 + 2 * i);
            if (!c) {
                return std::nullopt;
            }
            set(static_cast<std::uint32_t>(*start + i), *c);
        }
    } else if (*format == 2) {
        auto count = r.u16(at + 2);
        if (!count) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < *count; ++i) {
            auto start = r.u16(at + 4 + 6 * i);
            auto end = r.u16(at + 6 + 6 * i);
            auto c = r.u16(at + 8 + 6 * i);
            if (!start || !end || !c || *end < *start) {
                return std::nullopt;
            }
            // Overlapping ranges write the same entries again without growing the list, so the
            // work is counted in glyphs and not taken from the list's size.
            visits += *end - *start + 1u;
            if (visits > max_glyph_visits) {
                return std::nullopt;
            }
            for (std::uint32_t g = *start; g <= *end; ++g) {
                set(g, *c);
            }
        }
    } else {
        return std::nullopt;
    }
    return classes;
}

}  // namespace

// Offsets count from the structure that holds them, so each level adds its own base. A header that
// can't be used gives an object without subtables, for which adjustment returns 0 for every pair.
PairKerning PairKerning::parse(std::span<const std::uint8_t> gpos) {
    PairKerning out;
    const Reader r(gpos);
    auto major = r.u16(0);
    auto feature_list = r.u16(6);
    auto lookup_list = r.u16(8);
    if (!major || *major != 1 || !feature_list || !lookup_list) {
        return out;
    }

    // Lookups of the 'kern' feature (of any script), each once.
    std::vector<std::uint16_t> lookups;
    auto feature_count = r.u16(*feature_list);
    for (std::size_t i = 0; feature_count && i < *feature_count; ++i) {
        // After a two-byte count come records of six bytes, a tag and an offset: record 2 starts 2
        // + 6 * 2 = 14 bytes into the list.
        std::size_t record = *feature_list + 2 + 6 * i;
        auto tag = r.u32(record);
        auto offset = r.u16(record + 4);
        if (!tag || !offset) {
            break;
        }
        if (*tag != 0x6B65726E) {  // 'kern'
            continue;
        }
        std::size_t feature = *feature_list + *offset;
        auto count = r.u16(feature + 2);
        for (std::size_t k = 0; count && k < *count; ++k) {
            auto index = r.u16(feature + 4 + 2 * k);
            if (index && std::find(lookups.begin(), lookups.end(), *index) == lookups.end()) {
                lookups.push_back(*index);
            }
        }
    }
    // Lookups apply in the order of their indices, whatever order the features name them in. As
    // each index occurs once, the subtables of a lookup end up side by side, which adjustment
    // relies on.
    std::sort(lookups.begin(), lookups.end());
    std::size_t pairs = 0;

    auto lookup_count = r.u16(*lookup_list);
    for (std::uint16_t index : lookups) {
        if (!lookup_count || index >= *lookup_count) {
            continue;
        }
        auto lookup_offset = r.u16(*lookup_list + 2 + 2 * std::size_t{index});
        if (!lookup_offset) {
            continue;
        }
        std::size_t lookup = std::size_t{*lookup_list} + *lookup_offset;
        auto type = r.u16(lookup);
        auto sub_count = r.u16(lookup + 4);
        if (!type || !sub_count || (*type != 2 && *type != 9)) {
            continue;
        }
        for (std::size_t s = 0; s < *sub_count; ++s) {
            auto sub_offset = r.u16(lookup + 6 + 2 * s);
            if (!sub_offset) {
                break;
            }
            std::size_t sub = lookup + *sub_offset;
            // Type 9 only points to the real subtable, by an offset that counts from the type 9
            // subtable itself. Once it is added, both types are read by the same code.
            if (*type == 9) {
                auto ext_type = r.u16(sub + 2);
                auto ext_offset = r.u32(sub + 4);
                if (!ext_type || !ext_offset || *ext_type != 2 || *ext_offset > r.size()) {
                    continue;
                }
                sub += *ext_offset;
            }
            auto format = r.u16(sub);
            auto coverage_offset = r.u16(sub + 2);
            auto vf1 = r.u16(sub + 4);
            auto vf2 = r.u16(sub + 6);
            if (!format || !coverage_offset || !vf1 || !vf2) {
                continue;
            }
            auto first_glyphs = coverage(r, sub + *coverage_offset);
            if (!first_glyphs) {
                continue;
            }
            // Only the left glyph's advance is kept, but the second value record still counts in
            // the stride, or every entry after the first would be read from the wrong place.
            const std::optional<std::size_t> x_adv = x_advance_offset(*vf1);
            const std::size_t record_values = value_size(*vf1) + value_size(*vf2);
            if (!x_adv) {
                continue;  // nothing this subtable could change
            }
            Subtable table;
            table.lookup = index;
            bool ok = true;
            if (*format == 1) {
                auto set_count = r.u16(sub + 8);
                if (!set_count) {
                    continue;
                }
                // Coverage index g selects pair set g; covered glyphs beyond the number of sets
                // have no pairs and stay unmarked.
                for (std::size_t g = 0; g < first_glyphs->size() && g < *set_count; ++g) {
                    std::uint16_t left = (*first_glyphs)[g];
                    mark(table.covered, left);
                    auto set_offset = r.u16(sub + 10 + 2 * g);
                    if (!set_offset) {
                        ok = false;
                        break;
                    }
                    std::size_t set = sub + *set_offset;
                    auto pair_count = r.u16(set);
                    // When max_pairs is reached the pairs read so far stay in use.
                    for (std::size_t p = 0; pair_count && p < *pair_count && pairs < max_pairs;
                         ++p, ++pairs) {
                        std::size_t rec = set + 2 + p * (2 + record_values);
                        auto second = r.u16(rec);
                        auto value = r.u16(rec + 2 + *x_adv);
                        if (!second || !value) {
                            ok = false;
                            break;
                        }
                        // Both ids share one key with the left glyph in the high half: glyphs 3
                        // and 5 give 0x00030005.
                        table.pairs.emplace(std::uint32_t{left} << 16 | *second,
                                            static_cast<std::int16_t>(*value));
                    }
                }
            } else if (*format == 2) {
                auto cd1 = r.u16(sub + 8);
                auto cd2 = r.u16(sub + 10);
                auto class1 = r.u16(sub + 12);
                auto class2 = r.u16(sub + 14);
                if (!cd1 || !cd2 || !class1 || !class2) {
                    continue;
                }
                auto first_classes = class_def(r, sub + *cd1);
                auto second_classes = class_def(r, sub + *cd2);
                if (!first_classes || !second_classes) {
                    continue;
                }
                // The matrix must lie inside the table before it is read.
                std::size_t cells = std::size_t{*class1} * *class2;
                // The format has an XAdvance here, so record_values is at least 2. The test
                // therefore also limits the cells allocated below to half the table's size in
                // bytes.
                if (cells == 0 || sub + 16 + cells * record_values > r.size()) {
                    continue;
                }
                table.by_class = true;
                table.classes.first_class = std::move(*first_classes);
                table.classes.second_class = std::move(*second_classes);
                table.classes.second_count = *class2;
                table.classes.values.resize(cells, 0);
                for (std::uint16_t g : *first_glyphs) {
                    mark(table.classes.covered, g);
                }
                for (std::size_t c = 0; c < cells; ++c) {
                    auto value = r.u16(sub + 16 + c * record_values + *x_adv);
                    table.classes.values[c] = static_cast<std::int16_t>(value.value_or(0));
                }
                // Classes outside the matrix would index past it: clamp them to class 0.
                for (auto& c : table.classes.first_class) {
                    c = c < *class1 ? c : 0;
                }
                for (auto& c : table.classes.second_class) {
                    c = c < *class2 ? c : 0;
                }
            } else {
                continue;
            }
            // A glyph pair subtable with a failed read is dropped whole, so its glyphs fall
            // through to later subtables.
            if (ok) {
                out.subtables_.push_back(std::move(table));
            }
        }
    }
    return out;
}

// A lookup adds at most one value and different lookups add up: -20 from one and -5 from another
// give -25, in the units stored in the table.
int PairKerning::adjustment(std::uint16_t left, std::uint16_t right) const {
    int total = 0;
    // Lookup indices have 16 bits, so this start value matches none of them.
    std::uint32_t done_lookup = UINT32_MAX;
    for (const Subtable& t : subtables_) {
        if (t.lookup == done_lookup) {
            continue;  // the first subtable of a lookup that applies wins
        }
        if (!t.by_class) {
            if (left >= t.covered.size() || t.covered[left] == 0) {
                continue;
            }
            auto it = t.pairs.find(std::uint32_t{left} << 16 | right);
            // A covered left glyph without this pair leaves the lookup open for its next subtable.
            if (it == t.pairs.end()) {
                continue;
            }
            total += it->second;
            done_lookup = t.lookup;
            continue;
        }
        const ClassPairs& c = t.classes;
        if (left >= c.covered.size() || c.covered[left] == 0) {
            continue;
        }
        // Coverage alone decides that a class subtable applies: the lookup is done even if the
        // cell holds 0.
        std::uint16_t c1 = left < c.first_class.size() ? c.first_class[left] : 0;
        std::uint16_t c2 = right < c.second_class.size() ? c.second_class[right] : 0;
        // Rows belong to the first class: classes 2 and 3 with 5 second classes read cell 2 * 5 +
        // 3 = 13.
        total += c.values[std::size_t{c1} * c.second_count + c2];
        done_lookup = t.lookup;
    }
    return total;
}

}  // namespace engine::ui
