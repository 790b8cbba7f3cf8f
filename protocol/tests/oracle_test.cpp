// Differential test against libprotobuf's own classes, generated from the same package file:
// random valid messages from a fixed seed, encoded by libprotobuf, must decode in ours to the
// same values (compared through the text form) and re-encode to the same bytes, which
// libprotobuf must parse back to an equal message.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <random>
#include <string>

#include "kovali/protocol/velthorium.hpp"
#include "velthorium.pb.h"

namespace protocol {
namespace {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

// Fills a message through reflection, so it follows the schema without naming a field. One
// generator runs on through all calls: what a message gets depends on every draw before it, so a
// failing round is reached again only by replaying the rounds before it from the same seed.
class RandomFiller {
  public:
    explicit RandomFiller(uint64_t seed) : rng_(seed) {}

    void fill(pb::Message& m, int depth) {
        const pb::Descriptor* d = m.GetDescriptor();
        const pb::Reflection* r = m.GetReflection();
        // Only real oneofs count here. The synthetic ones that wrap proto3 optional fields are
        // listed after them, so these indices stay valid, and the optional fields go through the
        // field loop below.
        for (int i = 0; i < d->real_oneof_decl_count(); ++i) {
            const pb::OneofDescriptor* o = d->oneof_decl(i);
            // The upper bound is one past the last member and means leaving the oneof unset: with
            // two members the draw is 0, 1 or 2, and 2 sets nothing.
            const int pick = pick_in(0, o->field_count());
            if (pick < o->field_count())
                fill_one(m, r, o->field(pick), depth);
        }
        for (int i = 0; i < d->field_count(); ++i) {
            const FD* f = d->field(i);
            // Members of a real oneof were dealt with above. Setting another one here would clear
            // the member already picked.
            if (f->real_containing_oneof() != nullptr)
                continue;
            if (f->is_repeated()) {
                // From depth 4 on, a repeated message field stays empty, as does a singular one
                // below, so a message type that contains itself through such fields cannot recurse
                // without end. Scalars are still filled at that depth.
                const int count = f->type() == FD::TYPE_MESSAGE && depth > 3 ? 0 : pick_in(0, 3);
                for (int k = 0; k < count; ++k)
                    fill_one(m, r, f, depth);
            } else if (chance(0.6)) {
                if (f->type() == FD::TYPE_MESSAGE && depth > 3)
                    continue;
                fill_one(m, r, f, depth);
            }
        }
    }

  private:
    std::mt19937_64 rng_;

    int pick_in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    // Mixes magnitudes so that varints of many lengths occur; a plain 64-bit draw would almost
    // always be near the maximum length. Callers cast the result to their field's width, which
    // keeps the low bits.
    uint64_t number() {
        switch (pick_in(0, 3)) {
            case 0:
                // Covers zero, the default that a field without presence leaves off the wire, and
                // both sides of the step from one varint byte to two at 128.
                return static_cast<uint64_t>(pick_in(0, 300));
            case 1:
                // The shift picks the width: 0 keeps all 64 bits, 60 leaves at most four. The left
                // operand is evaluated first since C++17, so the order of the two draws is fixed.
                return rng_() >> pick_in(0, 63);
            case 2:
                // Small negative numbers in two's complement: -1 becomes 64 set bits, which is
                // still -1 after the cast to int32_t and 4294967295 after the cast to uint32_t.
                return static_cast<uint64_t>(-static_cast<int64_t>(pick_in(1, 1000)));
            default:
                return rng_();
        }
    }

    // Never yields a NaN, which would compare unequal to itself in the final MessageDifferencer
    // check. The special values include one close to the largest float and 1e-45f, which rounds to
    // the smallest subnormal. Keep the index range in step with the array.
    float real() {
        static const float specials[] = {1.0f, -1.0f, 0.5f, 1e-30f, 3.4e38f, -2.75f, 1e-45f};
        if (chance(0.3))
            return specials[pick_in(0, 6)];
        return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(rng_);
    }

    // Joins whole UTF-8 sequences of one to four bytes, so the result is always valid UTF-8, as a
    // string field requires. The quote, backslash and newline exercise the escapes in
    // Renderer::quoted. The index range must match the eleven pieces.
    std::string text() {
        static const char* pieces[] = {"a", "Z", "7", " ", "\"", "\\", "\n", "é", "€", "𝄞", "ü"};
        std::string out;
        const int n = pick_in(0, 8);
        for (int i = 0; i < n; ++i)
            out += pieces[pick_in(0, 10)];
        return out;
    }

    // Any byte value may occur, invalid UTF-8 and NUL included, so this suits bytes fields but not
    // string fields.
    std::string bytes() {
        std::string out(static_cast<size_t>(pick_in(0, 6)), '\0');
        for (char& c : out)
            c = static_cast<char>(pick_in(0, 255));
        return out;
    }

    void fill_one(pb::Message& m, const pb::Reflection* r, const FD* f, int depth) {
        const bool rep = f->is_repeated();
        switch (f->type()) {
            case FD::TYPE_UINT32: {
                const auto v = static_cast<uint32_t>(number());
                rep ? r->AddUInt32(&m, f, v) : r->SetUInt32(&m, f, v);
                break;
            }
            case FD::TYPE_INT32: {
                const auto v = static_cast<int32_t>(number());
                rep ? r->AddInt32(&m, f, v) : r->SetInt32(&m, f, v);
                break;
            }
            case FD::TYPE_UINT64: {
                const auto v = number();
                rep ? r->AddUInt64(&m, f, v) : r->SetUInt64(&m, f, v);
                break;
            }
            case FD::TYPE_INT64: {
                const auto v = static_cast<int64_t>(number());
                rep ? r->AddInt64(&m, f, v) : r->SetInt64(&m, f, v);
                break;
            }
            case FD::TYPE_BOOL: {
                const bool v = chance(0.5);
                rep ? r->AddBool(&m, f, v) : r->SetBool(&m, f, v);
                break;
            }
            case FD::TYPE_ENUM: {
                // Numbers outside the enumeration too, negative ones included.
                const int v = pick_in(-3, 14);
                // The plain-number setters are used because a number outside the enumeration has
                // no value descriptor to pass.
                rep ? r->AddEnumValue(&m, f, v) : r->SetEnumValue(&m, f, v);
                break;
            }
            case FD::TYPE_FLOAT: {
                const float v = real();
                rep ? r->AddFloat(&m, f, v) : r->SetFloat(&m, f, v);
                break;
            }
            case FD::TYPE_STRING: {
                const std::string v = text();
                rep ? r->AddString(&m, f, v) : r->SetString(&m, f, v);
                break;
            }
            case FD::TYPE_BYTES: {
                const std::string v = bytes();
                // Reflection has no separate accessors for bytes; they share the string ones.
                rep ? r->AddString(&m, f, v) : r->SetString(&m, f, v);
                break;
            }
            case FD::TYPE_MESSAGE:
                // AddMessage and MutableMessage make the submessage present even if fill then sets
                // nothing in it, so empty but present messages are covered too.
                fill(rep ? *r->AddMessage(&m, f) : *r->MutableMessage(&m, f), depth + 1);
                break;
            default:
                // FAIL returns from this call only, and the filler carries on with the next field.
                // A new field type in the schema needs a case here and one in Renderer::value.
                FAIL() << "field type not in the package: " << f->full_name();
        }
    }
};

// Renders a libprotobuf message in our text form, written independently of the generator.
class Renderer {
  public:
    static std::string render(const pb::Message& m) {
        std::string out;
        message(out, m);
        return out;
    }

  private:
    // Turns both oneof member names and enum value names into camel case: "big_box" and "BIG_BOX"
    // give "BigBox". A digit after an underscore uses up the capital, so "LEVEL_2X" gives
    // "Level2x".
    static std::string camel(const std::string& s) {
        std::string out;
        bool up = true;
        for (char c : s) {
            if (c == '_') {
                up = true;
                continue;
            }
            out += static_cast<char>(up ? std::toupper(c) : std::tolower(c));
            up = false;
        }
        return out;
    }

    // Drops the enum's own name from the value: for an enum ItemKind, ITEM_KIND_BIG_BOX loses
    // "ITEM_KIND_" and becomes "BigBox". A number without a name is written as the number, which
    // the filler produces on purpose.
    static std::string enum_name(const pb::EnumDescriptor* e, int value) {
        const pb::EnumValueDescriptor* v = e->FindValueByNumber(value);
        if (v == nullptr)
            return std::to_string(value);
        std::string prefix;
        for (size_t i = 0; i < e->name().size(); ++i) {
            const char c = e->name()[i];
            // Every capital after the first starts a new word, so an enum named HTTPKind would
            // give the prefix "H_T_T_P_KIND_". A value that lacks the prefix keeps its whole name.
            if (i > 0 && std::isupper(c))
                prefix += '_';
            prefix += static_cast<char>(std::toupper(c));
        }
        prefix += '_';
        std::string name = v->name();
        if (name.rfind(prefix, 0) == 0)
            name = name.substr(prefix.size());
        return camel(name);
    }

    static void quoted(std::string& out, const std::string& s) {
        out += '"';
        for (char c : s) {
            if (c == '"') {
                out += "\\\"";
            } else if (c == '\\') {
                out += "\\\\";
            } else if (c == '\n') {
                out += "\\n";
            } else {
                out += c;
            }
        }
        out += '"';
    }

    static void real(std::string& out, float f) {
        char buf[32];
        // Gives the shortest digits that read back to the same float, without a terminating NUL,
        // hence the end pointer below.
        const auto res = std::to_chars(buf, buf + sizeof buf, f);
        std::string s(buf, res.ptr);
        // A whole number gets ".0": 1.0f is written "1" and becomes "1.0", while "1e-30" already
        // reads as a float.
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        out += s;
    }

    static void value(std::string& out, const pb::Message& m, const FD* f, int index) {
        const pb::Reflection* r = m.GetReflection();
        // A negative index marks a singular field; reflection has different getters for the two
        // kinds and rejects the wrong one.
        const bool rep = index >= 0;
        switch (f->type()) {
            case FD::TYPE_UINT32:
                out += std::to_string(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
                break;
            case FD::TYPE_INT32:
                out += std::to_string(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
                break;
            case FD::TYPE_UINT64:
                out += std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
                break;
            case FD::TYPE_INT64:
                out += std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
                break;
            case FD::TYPE_BOOL:
                out +=
                    (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
                break;
            case FD::TYPE_ENUM:
                out += enum_name(f->enum_type(), rep ? r->GetRepeatedEnumValue(m, f, index)
                                                     : r->GetEnumValue(m, f));
                break;
            case FD::TYPE_FLOAT:
                real(out, rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
                break;
            case FD::TYPE_STRING:
                quoted(out, rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f));
                break;
            case FD::TYPE_BYTES: {
                const std::string b = rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f);
                out += '[';
                for (size_t i = 0; i < b.size(); ++i) {
                    if (i)
                        out += ", ";
                    // Without the cast, a byte such as 0xFF would print as -1 where char is
                    // signed, instead of 255.
                    out += std::to_string(static_cast<unsigned char>(b[i]));
                }
                out += ']';
                break;
            }
            default:
                // Taken for every type not listed above, so a new scalar type must get its own
                // case before it gets here.
                message(out, rep ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f));
        }
    }

    static void message(std::string& out, const pb::Message& m) {
        const pb::Descriptor* d = m.GetDescriptor();
        const pb::Reflection* r = m.GetReflection();
        out += d->name();
        const char* sep = " { ";
        for (int i = 0; i < d->field_count(); ++i) {
            const FD* f = d->field(i);
            if (const pb::OneofDescriptor* o = f->real_containing_oneof()) {
                // A oneof appears once, under its own name and at the place of its first member;
                // the other members are skipped.
                if (o->field(0) != f)
                    continue;
                out += sep + o->name() + ": ";
                const FD* held = r->GetOneofFieldDescriptor(m, o);
                if (held == nullptr) {
                    out += "None";
                } else {
                    out += "Some(" + camel(held->name()) + "(";
                    // Reads the held member as a message, so every oneof member must be of a
                    // message type. With a member join of type Join held, the result is
                    // "Some(Join(Join { ... }))".
                    message(out, r->GetMessage(m, held));
                    out += "))";
                }
            } else {
                out += sep + f->name() + ": ";
                if (f->is_repeated()) {
                    out += '[';
                    for (int k = 0; k < r->FieldSize(m, f); ++k) {
                        if (k)
                            out += ", ";
                        value(out, m, f, k);
                    }
                    out += ']';
                } else if (f->has_presence()) {
                    if (r->HasField(m, f)) {
                        out += "Some(";
                        value(out, m, f, -1);
                        out += ')';
                    } else {
                        out += "None";
                    }
                } else {
                    // A field without presence cannot tell unset from default, so its value is
                    // always written, zero or empty included.
                    value(out, m, f, -1);
                }
            }
            sep = ", ";
        }
        out += " }";
    }
};

// Each ASSERT returns from this function, so the first mismatch ends the remaining rounds. Values
// are compared before bytes, which separates a decoding error from an encoding one.
template <class Ours, class Theirs>
void differential(uint64_t seed, int rounds) {
    RandomFiller filler(seed);
    for (int i = 0; i < rounds; ++i) {
        Theirs original;
        filler.fill(original, 0);
        const std::string theirs = original.SerializeAsString();
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(theirs.data()),
                                             theirs.size());

        const auto ours = Ours::decode(bytes);
        ASSERT_TRUE(ours.has_value()) << "round " << i << ": " << ours.error().text();
        ASSERT_EQ(ours->debug_string(), Renderer::render(original)) << "round " << i;

        const auto encoded = ours->encode_to_vec();
        // Equal bytes demand the same field order, the same packing of repeated fields and the
        // same omission of defaults as in libprotobuf, not just the same meaning.
        ASSERT_EQ(std::string(encoded.begin(), encoded.end()), theirs) << "round " << i;
        ASSERT_EQ(ours->encoded_len(), encoded.size());

        Theirs back;
        ASSERT_TRUE(back.ParseFromArray(encoded.data(), static_cast<int>(encoded.size())));
        ASSERT_TRUE(pb::util::MessageDifferencer::Equals(back, original)) << "round " << i;
    }
}

TEST(Oracle, ServerMessagesAgreeWithLibprotobuf) {
    differential<ServerMessage, velthorium::ServerMessage>(20261219, 600);
}

TEST(Oracle, ClientMessagesAgreeWithLibprotobuf) {
    differential<ClientMessage, velthorium::ClientMessage>(424242, 600);
}

}  // namespace
}  // namespace protocol
