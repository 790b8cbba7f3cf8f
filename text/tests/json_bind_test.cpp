/*
 * Tests binding JSON text to C++ records, from field descriptions through to exact error texts and
 * positions. The sample records differ in strictness: Outer refuses unknown keys, Loose skips them
 * but refuses repeats, Lenient skips repeats as well, and Holder keeps one member as raw text.
 * outer_with and inner build documents that are valid except for the part under test. Later tests
 * cover float rounding, raw JSON that shares its parsed tree, and the nesting limit.
 */
#include "kovali/text/json_bind.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sample {

// An 8-bit integer, a float and a fixed-length array let one small record trigger range, type and
// length errors.
struct Inner {
    std::uint8_t level = 0;
    float weight = 0;
    std::array<float, 3> at{};
};

// Only note may be absent, since it is the only optional; a document without inner is refused.
struct Outer {
    std::uint32_t schema_version = 0;
    std::string name;
    Inner inner;
    std::vector<std::int32_t> steps;
    std::optional<std::string> note;
};

struct Loose {
    std::uint32_t a = 0;
    std::optional<bool> b;
};

struct Holder {
    std::string kind;
    kovali::json::RawJson state;
};

namespace json = kovali::json;

// The json_record functions stand in the namespace of their records, where argument-dependent
// lookup can find them through the Tag argument.
constexpr auto json_record(json::Tag<Inner>) {
    return json::record<Inner>("Inner", json::field<&Inner::level>("level"),
                               json::field<&Inner::weight>("weight"),
                               json::field<&Inner::at>("at"));
}
// The order of the fields here is the order in which the unknown-field message lists the expected
// names.
constexpr auto json_record(json::Tag<Outer>) {
    return json::record<Outer>(
        "Outer", json::field<&Outer::schema_version>("schema_version"),
        json::field<&Outer::name>("name"), json::field<&Outer::inner>("inner"),
        json::field<&Outer::steps>("steps"), json::field<&Outer::note>("note"));
}
// In array form the elements fill the fields in this order, a and then b. A minimum of one element
// lets [5] stand for a record without b, while [] is refused.
constexpr auto json_record(json::Tag<Loose>) {
    return json::record<Loose>("Loose", json::field<&Loose::a>("a"), json::field<&Loose::b>("b"))
        .skip_unknown()
        .forms(json::Forms::object_or_array)
        .with_min_elements(1);
}
struct Lenient {
    std::uint32_t a = 0;
};
// Only keys that match no field may repeat; a second "a" is still an error.
constexpr auto json_record(json::Tag<Lenient>) {
    return json::record<Lenient>("Lenient", json::field<&Lenient::a>("a")).skip_every_unknown();
}
constexpr auto json_record(json::Tag<Holder>) {
    return json::record<Holder>("Holder", json::field<&Holder::kind>("kind"),
                                json::field<&Holder::state>("state"));
}

}  // namespace sample

namespace {

namespace json = kovali::json;

// The fixed prefix is 46 characters long, so the inserted text starts at column 47. The columns
// expected in the refusal table depend on this, and a change to the prefix shifts them.
std::string outer_with(std::string_view inner_and_rest) {
    return std::string(R"({"schema_version":1,"name":"n","steps":[1,-2],)") +
           std::string(inner_and_rest) + "}";
}

// Placed after the prefix, this ends at column 94. A member appended with a comma therefore has
// its key at column 96, the position in the duplicate and unknown key cases.
const std::string kValidInner = R"("inner":{"level":7,"weight":4,"at":[1,2.5,-3e1]})";

TEST(JsonBind, ReadsAValidDocument) {
    auto out = json::read<sample::Outer>(outer_with(kValidInner));
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(out->schema_version, 1u);
    EXPECT_EQ(out->name, "n");
    EXPECT_EQ(out->inner.level, 7);
    // The literal 4 has no fraction or exponent, and must still be accepted where a float is
    // expected.
    EXPECT_EQ(out->inner.weight, 4.0f);  // an integer literal for a float field
    EXPECT_EQ(out->inner.at[2], -30.0f);
    EXPECT_EQ(out->steps, (std::vector<std::int32_t>{1, -2}));
    EXPECT_FALSE(out->note.has_value());  // an optional member may be missing
}

struct RefusalCase {
    const char* label;
    std::string text;
    std::string message;  // the error text, position included
};

class JsonRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(JsonRefusal, GivesItsMessage) {
    auto out = json::read<sample::Outer>(GetParam().text);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), GetParam().message);
}

// The arguments are pasted in as raw JSON, so a string value must bring its own quotes. The level
// lands at column 64; with one-character values before them, the weight lands at 75 and the array
// at 82. Doubled braces are fmt's escape for literal ones.
std::string inner(std::string_view level, std::string_view weight, std::string_view at) {
    return outer_with(
        fmt::format(R"("inner":{{"level":{},"weight":{},"at":{}}})", level, weight, at));
}

// Messages are compared whole, so wording and position are both fixed. Errors point at the
// offending key or value, except that a missing field is reported at the closing brace, column 42
// in that case. The labels become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRefusal,
    testing::Values(
        RefusalCase{"duplicate_key", outer_with(kValidInner + R"(,"name":"m")"),
                    "duplicate field `name` at line 1 column 96"},
        RefusalCase{"duplicate_key_written_with_escape",
                    outer_with(kValidInner + R"(,"n\u0061me":"m")"),
                    "duplicate field `name` at line 1 column 96"},
        RefusalCase{"extra_key", outer_with(kValidInner + R"(,"colour":1)"),
                    "unknown field `colour`, expected one of `schema_version`, `name`, `inner`, "
                    "`steps`, `note` at line 1 column 96"},
        RefusalCase{"missing_key", R"({"schema_version":1,"name":"n","steps":[]})",
                    "missing field `inner` at line 1 column 42"},
        RefusalCase{"trailing_garbage", outer_with(kValidInner) + " x",
                    "trailing characters at line 1 column 97"},
        RefusalCase{"second_document", outer_with(kValidInner) + "\n{}",
                    "trailing characters at line 2 column 1"},
        RefusalCase{"vector_of_two", inner("1", "1", "[1,2]"),
                    "invalid length 2, expected an array of length 3 at line 1 column 82"},
        RefusalCase{"vector_of_four", inner("1", "1", "[1,2,3,4]"),
                    "invalid length 4, expected an array of length 3 at line 1 column 82"},
        RefusalCase{"u8_fraction", inner("1.5", "1", "[1,2,3]"),
                    "invalid type: floating point `1.5`, expected u8 at line 1 column 64"},
        RefusalCase{"u8_exponent", inner("1e0", "1", "[1,2,3]"),
                    "invalid type: floating point `1e0`, expected u8 at line 1 column 64"},
        RefusalCase{"u8_too_large", inner("256", "1", "[1,2,3]"),
                    "invalid value: integer `256`, expected u8 at line 1 column 64"},
        RefusalCase{"u8_negative", inner("-1", "1", "[1,2,3]"),
                    "invalid value: integer `-1`, expected u8 at line 1 column 64"},
        RefusalCase{"float_as_text", inner("1", "\"4\"", "[1,2,3]"),
                    "invalid type: string \"4\", expected f32 at line 1 column 75"},
        RefusalCase{"i32_too_small", R"({"schema_version":1,"name":"n","steps":[-2147483649]})",
                    "invalid value: integer `-2147483649`, expected i32 at line 1 column 41"},
        RefusalCase{"record_as_array", outer_with(R"("inner":[1,1,[1,2,3]])"),
                    "invalid type: sequence, expected struct Inner at line 1 column 55"},
        RefusalCase{"byte_order_mark", "\xEF\xBB\xBF" + outer_with(kValidInner),
                    "byte order mark is not allowed at line 1 column 1"},
        RefusalCase{"number_beyond_double", inner("1", "1e400", "[1,2,3]"),
                    "number overflow parsing '1e400' at line 1 column 75"},
        RefusalCase{"empty_input", "",
                    "syntax error while parsing value - unexpected end of "
                    "input; expected '[', '{', or a literal at line 1 column 1"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });

// A literal that fits a double but not a float is accepted and rounds to infinity, unlike 1e400 in
// the table above, which is beyond double and refused. The long integer is 2^128, just past the
// largest float.
TEST(JsonBind, FloatOverflowBecomesInfinityAndUnderflowZero) {
    struct Row {
        const char* literal;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (Row row : {Row{"1e39", inf}, Row{"-1e39", -inf}, Row{"1e-50", 0.0f},
                    Row{"3.4028235e38", 3.4028235e38f}, Row{"0.7", 0.7f},
                    Row{"340282366920938463463374607431768211456", inf}}) {
        auto out = json::read<sample::Outer>(inner("1", row.literal, "[1,2,3]"));
        ASSERT_TRUE(out) << row.literal << ": " << out.error().text();
        EXPECT_EQ(out->inner.weight, row.expected) << row.literal;
    }
    auto negative_zero = json::read<sample::Outer>(inner("1", "-1e-50", "[1,2,3]"));
    ASSERT_TRUE(negative_zero);
    // Minus zero compares equal to zero, so only the sign bit shows that the sign survived the
    // underflow.
    EXPECT_TRUE(std::signbit(negative_zero->inner.weight));
}

// Float and double fields hold the literal's nearest value, as converting its text would give:
// halfway cases between two floats, integers beyond 2^53, zeros and the range edges included.
TEST(JsonBind, FloatsAreTheLiteralsNearest) {
    // Rounding to double first and then to float goes wrong just above a halfway point: the second
    // literal becomes exactly halfway as a double and would then round to even, giving 1 instead
    // of the next float. Likewise 16777217 lies between 16777216 and 16777218 and must go to the
    // even 16777216.
    std::vector<std::string> literals = {
        "1.000000059604644775390625",   // exactly halfway between 1 and the next float
        "1.0000000596046447753906251",  // just above it: its nearest double is halfway
        "1.0000000596046447753906249",  // just below
        "16777217",
        "16777219",
        "9007199254740993",
        "18446744073709551615",
        "-0",
        "0",
        "-0.0",
        "1e-40",
        "-1e-45",
        "1.17549435e-38",
        "3.4028235e38",
        "3.4028236e38",
        "1e39",
        "2.2250738585072014e-308",
        "4.9e-324",
        "1.7976931348623157e308",
        "0.1",
        "-7.25"};
    // The fixed seed repeats the same literals on each run of a build, so a failure can be
    // reproduced.
    std::mt19937_64 random(5);
    for (int i = 0; i < 5000; ++i) {
        literals.push_back(fmt::format("{}{}.{}e{}", random() % 2 ? "-" : "", random() % 100000,
                                       random() % 10000000000,
                                       static_cast<int>(random() % 90) - 45));
        // Float halfway points written out in full.
        const float f = std::ldexp(static_cast<float>(random() % (1u << 24) | (1u << 23)),
                                   static_cast<int>(random() % 60) - 30);
        // Two neighbouring floats have 24-bit significands, so their midpoint needs 25 bits and is
        // exact in a double.
        const double halfway =
            (static_cast<double>(f) + static_cast<double>(std::nextafter(f, INFINITY))) / 2.0;
        literals.push_back(fmt::format("{:.40g}", halfway));
        // With 40 decimals the digits fill indexes 0 to 41 including the point, and the e stands
        // at 42. Inserting a 1 there adds a 41st decimal, which puts the value barely above
        // halfway.
        literals.push_back(fmt::format("{:.40e}", halfway).insert(42, "1"));
    }
    for (const std::string& literal : literals) {
        const auto doc = json::parse(literal);
        ASSERT_TRUE(doc) << literal;
        float f = 0;
        double d = 0;
        ASSERT_TRUE(json::read_float(doc->root(), f)) << literal;
        ASSERT_TRUE(json::read_double(doc->root(), d)) << literal;
        float f_text = 0;
        double d_text = 0;
        const char* end = literal.data() + literal.size();
        // Literals outside the float range make from_chars report an error and leave f_text unset
        // by the parse, so there is nothing to compare. Comparing bits rather than values also
        // tells -0 from 0.
        if (std::from_chars(literal.data(), end, f_text).ec == std::errc{}) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(f_text))
                << literal;
        }
        if (std::from_chars(literal.data(), end, d_text).ec == std::errc{}) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(d_text))
                << literal;
        }
    }
}

// The minus sign alone does not refuse a number: -0 has the value zero and fits, while -1 is an
// error in the table above.
TEST(JsonBind, MinusZeroIsZeroForUnsignedFields) {
    auto out = json::read<sample::Outer>(inner("-0", "1", "[1,2,3]"));
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(out->inner.level, 0);
}

TEST(JsonBind, OptionalMemberTakesNullOrAValue) {
    auto with_null = json::read<sample::Outer>(outer_with(kValidInner + R"(,"note":null)"));
    ASSERT_TRUE(with_null);
    EXPECT_FALSE(with_null->note);
    auto with_text = json::read<sample::Outer>(outer_with(kValidInner + R"(,"note":"hi")"));
    ASSERT_TRUE(with_text);
    EXPECT_EQ(with_text->note, "hi");
}

// Skipping drops the value but not the check on the key, and the error points at the second
// occurrence, column 14.
TEST(JsonBind, SkippedKeysMustStillBeUnique) {
    auto skipped = json::read<sample::Loose>(R"({"a":3,"x":{"deep":[1,2]},"y":1})");
    ASSERT_TRUE(skipped) << skipped.error().text();
    EXPECT_EQ(skipped->a, 3u);
    auto twice = json::read<sample::Loose>(R"({"a":3,"x":1,"x":2})");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().text(), "duplicate field `x` at line 1 column 14");
    // Many distinct skipped keys go through the hashed path.
    std::string many = R"({"a":1)";
    for (int i = 0; i < 40; ++i)
        many += fmt::format(R"(,"k{}":0)", i);
    // The 40 generated keys run from k0 to k39, so repeating k7 must be noticed although it lies
    // far back among them.
    EXPECT_TRUE(json::read<sample::Loose>(many + "}"));
    EXPECT_FALSE(json::read<sample::Loose>(many + R"(,"k7":1})"));
}

TEST(JsonBind, SkippingEveryUnknownKeyAllowsRepeats) {
    auto twice = json::read<sample::Lenient>(R"({"x":1,"a":3,"x":{"y":2},"x":[]})");
    ASSERT_TRUE(twice) << twice.error().text();
    EXPECT_EQ(twice->a, 3u);
    auto named = json::read<sample::Lenient>(R"({"a":3,"x":1,"a":4})");
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().text(), "duplicate field `a` at line 1 column 14");
    EXPECT_FALSE(json::read<sample::Lenient>(R"({"x":1,"x":1})"));  // `a` is still required
}

// Only records that allow the array form accept it; Outer's inner record refuses a sequence in the
// table above. A bare number is neither form and fails.
TEST(JsonBind, ArrayFormWhereTheRecordAllowsIt) {
    auto both = json::read<sample::Loose>("[5,true]");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->a, 5u);
    EXPECT_EQ(both->b, true);
    auto short_form = json::read<sample::Loose>("[5]");
    ASSERT_TRUE(short_form);
    EXPECT_FALSE(short_form->b);
    auto too_long = json::read<sample::Loose>("[5,true,1]");
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().text(),
              "invalid length 3, expected struct Loose with 2 elements at line 1 column 1");
    EXPECT_FALSE(json::read<sample::Loose>("[]"));
    EXPECT_FALSE(json::read<sample::Loose>("5"));
}

TEST(JsonBind, RawJsonKeepsTheExactText) {
    // The odd spacing, the trailing zero, the exponent, the -0 and the repeated key would not all
    // survive parsing and writing out again, so equality shows that the source text itself was
    // kept.
    const std::string state = R"({"b": 1.50, "a":[1e2, -0], "b":{"x":null}})";
    auto out = json::read<sample::Holder>(R"({"kind":"show", "state": )" + state + " }");
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(out->state.text, state);
    // The kept text reads again as a document with its repeated member and literals intact.
    auto again = json::parse(out->state.text);
    ASSERT_TRUE(again);
    std::vector<std::string_view> keys;
    for (json::Value member : again->root())
        keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string_view>{"b", "a", "b"}));
}

TEST(JsonBind, RawJsonFromASharedDocumentKeepsItsTree) {
    const std::string state = R"({"b": 1.50, "a":[1e2, -0], "b":{"x":"\u00e9"}})";
    const std::string text = R"({"kind":"show", "state": )" + state + " }";
    auto doc = json::parse_shared(text);
    ASSERT_TRUE(doc) << doc.error().text();
    EXPECT_EQ((*doc)->source(), text);
    EXPECT_NE((*doc)->source().data(), text.data());  // the document holds its own copy
    auto out = json::bind<sample::Holder>((*doc)->root());
    ASSERT_TRUE(out) << out.error().text();
    // Everything read from the state below must work without this handle.
    doc->reset();  // the kept tree holds the document alive
    EXPECT_EQ(out->state.text, state);
    const json::Value tree = out->state.parsed();
    ASSERT_TRUE(tree);
    // The same tree a second parse of the kept text would give, offsets aside.
    auto again = json::parse(out->state.text);
    ASSERT_TRUE(again);
    // Members are compared by key and raw text only, because the kept tree counts its offsets from
    // the start of the whole document.
    std::vector<std::string> kept;
    std::vector<std::string> parsed;
    for (json::Value member : tree)
        kept.push_back(fmt::format("{}={}", member.key(), member.raw()));
    for (json::Value member : again->root())
        parsed.push_back(fmt::format("{}={}", member.key(), member.raw()));
    EXPECT_EQ(kept, parsed);
    // With a repeated key, find returns the first member: 1.50 and not the object.
    EXPECT_EQ(tree.find("b").raw(), "1.50");
    // The second brace of the text opens the state, at offset 25, whereas a fresh parse of the
    // kept text would start at 0.
    EXPECT_EQ(tree.offset(), text.find('{', 1));

    // Copies share the tree; a changed text no longer matches it, and equality is by text.
    sample::Holder copy = *out;
    EXPECT_TRUE(copy.state.parsed());
    EXPECT_EQ(copy.state, out->state);
    copy.state.text = R"({"a":[]})";
    EXPECT_FALSE(copy.state.parsed());
    // Restoring the same text makes the tree usable again, so changing the text does not discard
    // it; drop_tree does.
    copy.state.text = state;
    EXPECT_TRUE(copy.state.parsed());
    copy.state.drop_tree();
    EXPECT_FALSE(copy.state.parsed());
    EXPECT_EQ(copy.state, out->state);

    // A document over borrowed bytes keeps no tree, and a failed shared parse words its error as
    // parse() does.
    auto borrowed = json::read<sample::Holder>(text);
    ASSERT_TRUE(borrowed);
    EXPECT_FALSE(borrowed->state.parsed());
    EXPECT_EQ(borrowed->state.text, state);
    // One input for each kind of failure: bad syntax, trailing characters, a byte order mark and a
    // number beyond double.
    for (std::string_view bad : {"{\"a\":1,}", "[1] 2", "\xef\xbb\xbf[]", "[1e999]"}) {
        SCOPED_TRACE(bad);
        auto shared = json::parse_shared(bad);
        auto plain = json::parse(bad);
        ASSERT_FALSE(shared);
        ASSERT_FALSE(plain);
        EXPECT_EQ(shared.error().text(), plain.error().text());
        EXPECT_EQ(shared.error().offset, plain.error().offset);
    }
}

TEST(JsonBind, DepthIsCountedAcrossTheWholeDocument) {
    // The outer object is itself one level, so only levels - 1 brackets are added: nested(127) has
    // 126 of them and just fits.
    auto nested = [](int levels) {
        std::string inner_text(static_cast<std::size_t>(levels - 1), '[');
        inner_text += std::string(static_cast<std::size_t>(levels - 1), ']');
        return R"({"kind":"k","state":)" + inner_text + "}";
    };
    EXPECT_TRUE(json::read<sample::Holder>(nested(127)));
    auto too_deep = json::read<sample::Holder>(nested(128));
    ASSERT_FALSE(too_deep);
    // This compares the message member, which carries no position, unlike text().
    EXPECT_EQ(too_deep.error().message, "nesting deeper than 127 levels is not allowed");
    // Extreme depth must come back as an ordinary error instead of exhausting the stack.
    EXPECT_FALSE(json::read<sample::Holder>(nested(100000)));
}

}  // namespace
