// The plain chunk reader against the general strict reader: for every text, the same chunk
// (floats bit for bit) or the same error.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../src/chunk_reader.hpp"
#include "fixtures.hpp"

namespace {

using namespace kovali::world_contract;
using regions::WorldChunk;

// Float equality takes -0 and 0 as the same, so the translations are compared again as bits. The
// loop indexes b by the size of a and relies on == having found the placement lists equal first.
bool identical(const WorldChunk& a, const WorldChunk& b) {
    if (!(a == b))
        return false;
    for (std::size_t i = 0; i < a.placements.size(); ++i) {
        const Vec3& s = a.placements[i].translation;
        const Vec3& t = b.placements[i].translation;
        if (std::bit_cast<std::uint32_t>(s.x) != std::bit_cast<std::uint32_t>(t.x) ||
            std::bit_cast<std::uint32_t>(s.y) != std::bit_cast<std::uint32_t>(t.y) ||
            std::bit_cast<std::uint32_t>(s.z) != std::bit_cast<std::uint32_t>(t.z)) {
            return false;
        }
    }
    return true;
}

// Both readers must accept with the same chunk or refuse with the same error text. The result
// carries the document with it, so that a failing random text can be read from the log.
testing::AssertionResult same_reading(const std::string& text) {
    const auto read = WorldChunk::read(text);
    const auto general = regions::detail::read_chunk_document(text);
    if (read.has_value() != general.has_value()) {
        // Exactly one of the two holds an error here: if read succeeded, it is the general reader
        // that refused.
        return testing::AssertionFailure()
               << "one reader refused: " << (read ? general.error() : read.error()) << "\n"
               << text;
    }
    if (!read && read.error() != general.error()) {
        return testing::AssertionFailure() << read.error() << " | " << general.error() << "\n"
                                           << text;
    }
    if (read && !identical(*read, *general))
        return testing::AssertionFailure() << "different chunks\n" << text;
    return testing::AssertionSuccess();
}

// Written without spaces because the cases find their place in it by exact text. It has two
// placements, and with() changes the first match, so patterns found in both edit the first
// placement.
const std::string kBase =
    R"({"schema_version":1,"world_id":"w","revision":"r1","id":"c_0_0","key":{"x":0,"z":0},)"
    R"("placements":[{"id":1000000,"asset_id":"road-a","translation":[12.5,0,-0.25],)"
    R"("yaw_quarters":1},{"id":1000001,"asset_id":"lamp","translation":[3,0.1,4],)"
    R"("yaw_quarters":0}]})";

// The base text with its first `from` replaced by `to`.
std::string with(const std::string& from, const std::string& to) {
    std::string text = kBase;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A pattern that is not found is reported above. The guard keeps replace from throwing on
    // npos, and the base text is returned unchanged.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One document and whether the plain reader should take it. False does not mean invalid: 1.25e2 is
// a correct JSON number, yet the plain reader is expected to leave it.
struct ReaderCase {
    const char* label;
    std::string text;
    bool plain;  // the plain reader takes it itself
};

class PlainChunkReader : public testing::TestWithParam<ReaderCase> {};

// The first check holds for every row, valid or not. The second pins which texts the plain reader
// takes itself, so a change that made it give up more often would fail here although the answers
// stayed the same.
TEST_P(PlainChunkReader, AgreesWithTheGeneralReader) {
    EXPECT_TRUE(same_reading(GetParam().text));
    EXPECT_EQ(regions::detail::read_plain_chunk(GetParam().text).has_value(), GetParam().plain);
}

// Replaces only the X of the first placement; Y and Z keep the values of the base text.
std::string translation(const std::string& x) {
    return with("[12.5,0,-0.25]", "[" + x + ",0,-0.25]");
}

// Integer rows sit on the edges of their types: 4294967295 fits an unsigned 32-bit id and
// 4294967296 does not. A yaw of 255 is read, since the limit of 3 belongs to validation. The
// halfway rows are exact ties between two floats: 16777217 lies between 16777216 and 16777218 and
// rounds to the even one, 16777216. The float_max_edge row spells the largest finite float, which
// the plain reader leaves alone although it is in range.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainChunkReader,
    testing::Values(
        ReaderCase{"base", kBase, true},
        ReaderCase{"generated", fixtures::to_json(fixtures::atlas_3x3().chunks.at("c_0_0")), true},
        ReaderCase{"keys_reordered",
                   with(R"({"id":1000000,"asset_id":"road-a","translation":[12.5,0,-0.25],)"
                        R"("yaw_quarters":1})",
                        R"({"yaw_quarters":1,"translation":[12.5,0,-0.25],"asset_id":"road-a",)"
                        R"("id":1000000})"),
                   true},
        ReaderCase{"whitespace", with(R"({"x":0,"z":0})", " {\t\"z\" :\r\n0 , \"x\":0 }\n"), true},
        ReaderCase{"padded", kBase + std::string(100, ' ') + "\n\t\r", true},
        ReaderCase{"leading_space", "  \n" + kBase, true},
        ReaderCase{"no_placements", with(kBase.substr(kBase.find("[{")), "[ ]}"), true},
        ReaderCase{"negative_zero", translation("-0"), true},
        ReaderCase{"negative_zero_point", translation("-0.0"), true},
        ReaderCase{"zero", translation("0"), true},
        ReaderCase{"negative_integer", translation("-17"), true},
        ReaderCase{"long_fraction", translation("0.100000000000000005551115123125782702"), true},
        ReaderCase{"halfway_integer", translation("16777217"), true},
        ReaderCase{"halfway_fraction", translation("1.00000005960464477539062500"), true},
        ReaderCase{"tiny_fraction", translation("0.0000000000000000000000000001"), true},
        ReaderCase{"float_max_edge", translation("340282346638528859811704183484516925440"), false},
        ReaderCase{"exponent", translation("1.25e2"), false},
        ReaderCase{"upper_exponent", translation("1E+2"), false},
        ReaderCase{"overflow", translation("1e39"), false},
        ReaderCase{"underflow", translation("-1e-50"), false},
        ReaderCase{"leading_zero", translation("01"), false},
        ReaderCase{"bare_point", translation("1."), false},
        ReaderCase{"point_first", translation(".5"), false},
        ReaderCase{"plus_sign", translation("+1"), false},
        ReaderCase{"two_elements", with("[12.5,0,-0.25]", "[12.5,0]"), false},
        ReaderCase{"four_elements", with("[12.5,0,-0.25]", "[12.5,0,1,2]"), false},
        ReaderCase{"string_element", with("[12.5,0,-0.25]", R"([12.5,"0",1])"), false},
        ReaderCase{"id_negative_zero", with("1000000", "-0"), false},
        ReaderCase{"id_float", with("1000000", "1000000.0"), false},
        ReaderCase{"id_exponent", with("1000000", "1e6"), false},
        ReaderCase{"id_too_large", with("1000000", "4294967296"), false},
        ReaderCase{"id_largest", with("1000000", "4294967295"), true},
        ReaderCase{"id_very_long", with("1000000", "123456789012345678901234567890"), false},
        ReaderCase{"yaw_255", with(R"("yaw_quarters":1)", R"("yaw_quarters":255)"), true},
        ReaderCase{"yaw_256", with(R"("yaw_quarters":1)", R"("yaw_quarters":256)"), false},
        ReaderCase{"yaw_negative", with(R"("yaw_quarters":1)", R"("yaw_quarters":-1)"), false},
        ReaderCase{"key_negative_zero", with(R"("x":0)", R"("x":-0)"), true},
        ReaderCase{"key_smallest", with(R"("x":0)", R"("x":-2147483648)"), true},
        ReaderCase{"key_below", with(R"("x":0)", R"("x":-2147483649)"), false},
        ReaderCase{"key_largest", with(R"("x":0)", R"("x":2147483647)"), true},
        ReaderCase{"key_above", with(R"("x":0)", R"("x":2147483648)"), false},
        ReaderCase{"key_float", with(R"("x":0)", R"("x":0.5)"), false},
        ReaderCase{"schema_negative", with(R"("schema_version":1)", R"("schema_version":-3)"),
                   false},
        ReaderCase{"escaped_string", with(R"("c_0_0")", R"("c\u005f0_0")"), false},
        ReaderCase{"escaped_slash", with(R"("road-a")", R"("road\/a")"), false},
        ReaderCase{"utf8_string", with(R"("road-a")", "\"ro\xc3\xa9\""), false},
        ReaderCase{"bad_utf8", with(R"("road-a")", "\"ro\xc3\""), false},
        ReaderCase{"control_byte", with(R"("road-a")", "\"ro\x01\""), false},
        ReaderCase{"delete_byte", with(R"("road-a")", "\"ro\x7f\""), true},
        ReaderCase{"escaped_key", with(R"("revision")", R"("revisio\u006e")"), false},
        ReaderCase{"repeated_key", with(R"("revision":"r1")", R"("revision":"r1","revision":"r1")"),
                   false},
        ReaderCase{"repeated_placement_key",
                   with(R"("yaw_quarters":1)", R"("yaw_quarters":1,"id":5)"), false},
        ReaderCase{"unknown_key", with(R"("revision":"r1")", R"("revision":"r1","extra":1)"),
                   false},
        ReaderCase{"missing_key", with(R"("revision":"r1",)", ""), false},
        ReaderCase{"missing_placement_key", with(R"("yaw_quarters":1)", R"("yaw":1)"), false},
        ReaderCase{"missing_z", with(R"("x":0,"z":0)", R"("x":0)"), false},
        ReaderCase{"null_field", with(R"("r1")", "null"), false},
        ReaderCase{"placements_object", with(kBase.substr(kBase.find("[{")), "{}}"), false},
        ReaderCase{"array_form", with(R"({"x":0,"z":0})", "[0,0]"), false},
        ReaderCase{"trailing_comma", with("}]}", "},]}"), false},
        ReaderCase{"trailing_member_comma", with(R"("yaw_quarters":0})", R"("yaw_quarters":0,})"),
                   false},
        ReaderCase{"missing_comma", with(R"(1,"asset_id")", R"(1 "asset_id")"), false},
        ReaderCase{"missing_colon", with(R"("id":"c_0_0")", R"("id" "c_0_0")"), false},
        ReaderCase{"byte_order_mark", "\xef\xbb\xbf" + kBase, false},
        ReaderCase{"trailing_data", kBase + " x", false},
        ReaderCase{"second_document", kBase + kBase, false},
        ReaderCase{"zero_byte", kBase + std::string(1, '\0'), false},
        ReaderCase{"truncated", kBase.substr(0, kBase.size() - 1), false},
        ReaderCase{"empty", "", false}, ReaderCase{"root_array", "[" + kBase + "]", false}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.label); });

// Random chunk texts: numbers in many spellings, keys in any order with some repeated, unknown
// or escaped, strings with and without escapes, whitespace anywhere; then the same texts with
// random bytes changed.
class ChunkTextGenerator {
  public:
    explicit ChunkTextGenerator(std::uint32_t seed) : random_(seed) {}

    // A clean document has only plain strings and keys, each key once, and small integers.
    std::string document(bool clean) {
        // Kept in a member because the nested writers below read it while the text is being built.
        // Clean does not reach the translations: they still use every number spelling, exponents
        // included, so the plain reader may refuse a clean document too.
        clean_ = clean;
        // Values are passed as functions, not as finished strings, because object() first
        // shuffles, drops or repeats members and only then writes them.
        return space() +
               object({{"schema_version", [&] { return integer(); }},
                       {"world_id", [&] { return string(); }},
                       {"revision", [&] { return string(); }},
                       {"id", [&] { return string(); }},
                       {"key", [&] { return chunk_key(); }},
                       {"placements", [&] { return placements(); }}}) +
               space();
    }

    // Makes one to three edits, each replacing, inserting or erasing one byte. The bytes are
    // mostly JSON punctuation and number characters, so many results stay close to valid; a
    // control byte and the two halves of a UTF-8 letter are among them.
    std::string mutate(std::string text) {
        static const std::string kBytes = "{}[],:\"\\-+.0123456789eE \t\nxu\x01\xc3\xa9";
        const int edits = pick(1, 3);
        // The test for empty text is needed because pick would otherwise get the range 0 to -1,
        // which the distribution does not allow.
        for (int i = 0; i < edits && !text.empty(); ++i) {
            const std::size_t at =
                static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
            const char c =
                kBytes[static_cast<std::size_t>(pick(0, static_cast<int>(kBytes.size()) - 1))];
            switch (pick(0, 2)) {
                case 0:
                    text[at] = c;
                    break;
                case 1:
                    // The position is that of an existing byte, so an insert never appends at the
                    // very end.
                    text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
                    break;
                default:
                    text.erase(at, 1);
                    break;
            }
        }
        return text;
    }

  private:
    using Member = std::pair<std::string, std::function<std::string()>>;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    // Three of the eight usual choices are empty, so tokens often touch. Two times in a hundred it
    // gives a run of 16 to 80 spaces, far longer than any entry in the list.
    std::string space() {
        static const char* kSpaces[] = {"", "", "", " ", "\n  ", "\t", "\r\n", " \t "};
        if (chance(2))
            return std::string(static_cast<std::size_t>(pick(16, 80)), ' ');
        return kSpaces[pick(0, 7)];
    }

    std::string key(const std::string& name) {
        if (!clean_ && chance(3) && !name.empty())
            return fmt::format("\"\\u{:04x}{}\"", static_cast<unsigned>(name[0]), name.substr(1));
        return "\"" + name + "\"";
    }

    std::string object(std::vector<Member> members) {
        // After the shuffle the last member is a random one, so the pop_back below can drop any
        // key.
        std::shuffle(members.begin(), members.end(), random_);
        if (!clean_ && chance(3))
            members.pop_back();
        // Copies the writer, not its text, so the repeated key usually comes with another value.
        // Objects start with at least two members, so front() still exists after a drop.
        if (!clean_ && chance(3))
            members.push_back(members.front());
        if (!clean_ && chance(2))
            members.push_back({"unknown", [&] { return integer(); }});
        std::string out = "{" + space();
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i)
                out += "," + space();
            out += key(members[i].first) + space() + ":" + space() + members[i].second() + space();
        }
        return out + "}";
    }

    // Clean integers stay within 0 to 255 and so fit the one-byte yaw as well. The table expects
    // the plain reader to take -0 as a chunk coordinate but not as a placement id, so even a clean
    // text can be refused.
    std::string integer() {
        if (clean_)
            return chance(5) ? "-0" : std::to_string(pick(0, 255));
        switch (pick(0, 9)) {
            case 0:
                return "-0";
            case 1:
                return std::to_string(pick(-300, 300));
            case 2:
                return "1.0";
            case 3:
                return "1e0";
            case 4:
                // Goes past the range of 32-bit integers in both directions, signed and unsigned.
                return std::to_string(std::uniform_int_distribution<std::int64_t>(
                    -5'000'000'000, 5'000'000'000)(random_));
            case 5:
                return "4294967295";
            default:
                return std::to_string(pick(0, 3'000'000));
        }
    }

    // Each case spells a float in another way: a fixed number of digits, 17 significant digits, an
    // exponent, a plain integer, or the shortest form that reads back as the same float.
    std::string number() {
        const float f = std::uniform_real_distribution<float>(-300.0f, 300.0f)(random_);
        switch (pick(0, 12)) {
            case 0:
                return fmt::format("{:.{}f}", f, pick(0, 30));
            case 1:
                return fmt::format("{:.17g}", static_cast<double>(f));
            case 2:
                return fmt::format("{:e}", f);
            case 3:
                return std::to_string(pick(-1000, 1000));
            case 4:
                return chance(50) ? "-0" : "-0.0";
            case 5: {
                // Next to the halfway point between two floats.
                const double next = std::nextafter(f, INFINITY);
                // A double holds the midpoint exactly, but its shortest spelling may lie a hair
                // above or below it. Reading that text as a double and then narrowing could round
                // the other way than reading it straight into a float, and the bit comparison
                // would show the difference.
                return fmt::format("{}", static_cast<double>(f) + (next - f) / 2);
            }
            case 6:
                // From 1e-60 to 9e60, so some values are too small and some too large for a float.
                return fmt::format("{}e{}", pick(1, 9), pick(-60, 60));
            case 7:
                // The empty string padded to a width gives that many zeros: 12 zeros and a 7 make
                // 0.0000000000007. With 40 zeros the value is below the smallest normal float but
                // does not yet round to zero.
                return fmt::format("0.{:0>{}}{}", "", pick(10, 40), pick(1, 999));
            default:
                return fmt::format("{}", f);
        }
    }

    std::string string() {
        static const char* kPlain[] = {"c_0_0", "w", "r1", "road-a", "lamp", "", "tower-a"};
        // The doubled backslashes leave one in the document, so these are JSON escapes there. The
        // fourth entry has no escape and is a raw two-byte UTF-8 letter.
        static const char* kOther[] = {"a\\nb", "\\u00e9t\\u00e9", "x\\/y", "\xc3\xa9",
                                       "\\\"q\\\""};
        // The upper bounds of the picks are the last indexes of the two arrays and must follow any
        // change to them.
        if (clean_ || chance(70))
            return "\"" + std::string(kPlain[pick(0, 6)]) + "\"";
        return "\"" + std::string(kOther[pick(0, 4)]) + "\"";
    }

    // The array form stands in for an object now and then; both readers have to give the same
    // answer to the wrong type.
    std::string chunk_key() {
        if (!clean_ && chance(3))
            return "[0,0]";
        return object({{"x", [&] { return integer(); }}, {"z", [&] { return integer(); }}});
    }

    std::string placements() {
        const int count = pick(0, 4);
        std::string out = "[" + space();
        for (int i = 0; i < count; ++i) {
            if (i)
                out += "," + space();
            out += object({{"id", [&] { return integer(); }},
                           {"asset_id", [&] { return string(); }},
                           {"translation", [&] { return vector(); }},
                           {"yaw_quarters", [&] { return integer(); }}});
        }
        return out + space() + "]";
    }

    std::string vector() {
        // Outside clean documents one vector in twenty gets a random length from 0 to 4, which may
        // still turn out to be 3.
        const int count = clean_ || chance(95) ? 3 : pick(0, 4);
        std::string out = "[" + space();
        for (int i = 0; i < count; ++i)
            out += (i ? "," : "") + space() + number() + space();
        return out + "]";
    }

    std::mt19937 random_;
    // Set by document() and kept until its next call. It switches off escapes, missing, repeated
    // and unknown keys, and odd integers.
    bool clean_ = false;
};

// A third of the texts are clean, a third are free and a third are free with bytes changed. The
// general reader is run again only for counting, as same_reading returns no chunk.
TEST(PlainChunkReader, AgreesOnRandomTexts) {
    ChunkTextGenerator generator(20261220);
    int plain = 0;
    int accepted = 0;
    constexpr int kTexts = 4000;
    for (int i = 0; i < kTexts; ++i) {
        std::string text = generator.document(i % 3 == 0);
        if (i % 3 == 2)
            text = generator.mutate(std::move(text));
        ASSERT_TRUE(same_reading(text)) << "text " << i;
        plain += regions::detail::read_plain_chunk(text).has_value();
        accepted += regions::detail::read_chunk_document(text).has_value();
    }
    // Both paths are taken often enough to mean something.
    EXPECT_GT(plain, kTexts / 20);
    // The difference is the number of texts the general reader takes and the plain one leaves, and
    // it must be above 40 of 4000. The line before asks for more than 200 texts taken by the plain
    // reader.
    EXPECT_GT(accepted - plain, kTexts / 100);
}

}  // namespace
