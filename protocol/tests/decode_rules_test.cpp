// The decoding rules on well-formed input: value conversions, merging, repetition, skipping.
#include <gtest/gtest.h>

#include <limits>

#include "kovali/protocol/velthorium.hpp"
#include "wire_bytes.hpp"

namespace protocol {
namespace {

using namespace protocol::test;

// Decodes small hand-built frames and checks the resulting fields, with payload_of doing the
// common work of unwrapping the envelope to the expected message type. It returns a copy, so
// nothing refers to the decoded result after the call. A failed decode or a payload of another
// type is recorded as a test failure and gives a default T, and the calling test goes on. Callers
// therefore use at(0) or a size assertion before relying on an element.
template <class T>
T payload_of(const Bytes& frame) {
    auto decoded = ServerMessage::decode(frame);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns T.
    EXPECT_TRUE(decoded.has_value()) << decoded.error().text();
    // Neither an empty result nor an empty payload may be dereferenced, so both end here with a
    // default T.
    if (!decoded || !decoded->payload)
        return T{};
    // get_if gives null when the payload holds another alternative, where std::get would throw.
    const T* held = std::get_if<T>(&*decoded->payload);
    EXPECT_NE(held, nullptr);
    return held ? *held : T{};
}

// A frame of zero bytes is a valid message with nothing set, not an error.
TEST(DecodeValues, EmptyFrameHasNoPayload) {
    const auto decoded = ServerMessage::decode(Bytes{});
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->payload.has_value());
}

TEST(DecodeValues, VarintConversions) {
    // A bool is true for any nonzero varint, not just for 1.
    EXPECT_TRUE(payload_of<RoundZoneEvent>(ld(8, vf(5, 7))).entered);
    EXPECT_TRUE(payload_of<ArcadeFeedback>(ld(11, vf(3, 2))).accepted);
    // 4294967297 is 2^32 + 1; a 32-bit field keeps the low 32 bits, which are 1. The next line
    // does the same with 2^32 + 5.
    EXPECT_EQ(payload_of<MissionUpdate>(ld(15, vf(1, 4294967297ull))).player_id, 1u);
    EXPECT_EQ(payload_of<ConnectionAck>(ld(2, vf(1, (1ull << 32) + 5))).assigned_id, 5u);
    // A negative number travels as its 64-bit two's complement, here all ones, and must come back
    // as -1.
    EXPECT_EQ(payload_of<ArcadeFeedback>(ld(11, vf(6, static_cast<uint64_t>(-1)))).balance, -1);
    EXPECT_EQ(payload_of<MissionUpdate>(ld(15, vf(7, static_cast<uint64_t>(-1)))).score, -1);
    const auto result = payload_of<RoundResultEvent>(
        ld(9, ld(1, cat({vf(7, static_cast<uint64_t>(-5)), vf(9, static_cast<uint64_t>(-5))}))));
    EXPECT_EQ(result.result->score_delta, -5);
    EXPECT_EQ(result.result->visa_delta, -5);
    const auto progression =
        payload_of<WorldUpdate>(ld(1, ld(6, vf(2, std::numeric_limits<uint64_t>::max()))));
    // The largest 64-bit value comes back whole, so xp is not narrowed on the way.
    EXPECT_EQ(progression.player_progression.at(0).xp, std::numeric_limits<uint64_t>::max());
}

TEST(DecodeValues, UnknownEnumerationNumberIsKept) {
    const auto event = payload_of<RoundEvent>(ld(4, vf(3, 99)));
    EXPECT_EQ(event.phase, 99);
    // With no name for 99, the text form falls back to the bare number.
    EXPECT_NE(event.debug_string().find("phase: 99"), std::string::npos);
    const auto state = payload_of<WorldUpdate>(ld(1, ld(3, vf(4, 12))));
    EXPECT_EQ(state.round_state->phase, 12);
}

TEST(DecodeValues, OptionalScalarRecordsPresence) {
    // An explicit zero on the wire counts as present: this compares an optional with 0u, which is
    // false for an empty one.
    EXPECT_EQ(payload_of<WorldUpdate>(ld(1, ld(3, vf(14, 0)))).round_state->starts_in_ms, 0u);
    const auto absent = payload_of<WorldUpdate>(ld(1, ld(3, Bytes{})));
    ASSERT_TRUE(absent.round_state.has_value());
    EXPECT_FALSE(absent.round_state->starts_in_ms.has_value());
    EXPECT_EQ(absent.round_state->phase, RoundPhase::Idle);
    EXPECT_EQ(absent.round_state->signal, SignalKind::None);
}

TEST(DecodeRepeated, PackedAndUnpackedMix) {
    // The packed run holds 4 and 5 and a single varint adds 6; both forms append to the same list.
    const auto chat = payload_of<ChatEvent>(ld(13, cat({ld(10, hex("04 05")), vf(10, 6)})));
    EXPECT_EQ(chat.recipients, (std::vector<uint32_t>{4, 5, 6}));
    const auto mission = payload_of<MissionUpdate>(ld(15, cat({ld(16, hex("07 09")), vf(16, 11)})));
    EXPECT_EQ(mission.crew, (std::vector<uint32_t>{7, 9, 11}));

    Bytes packed_two = cat({key(8, 2), varint(8)});
    for (float f : {1.0f, 2.0f}) {
        // Tag 8 has a one-byte key, so begin() + 1 leaves just the four float bytes. Two of them
        // fill the eight-byte run announced above.
        const Bytes one = ff(8, f);
        packed_two.insert(packed_two.end(), one.begin() + 1, one.end());
    }
    const auto mixed = payload_of<WorldUpdate>(ld(1, ld(1, cat({packed_two, ff(8, 3)}))));
    EXPECT_EQ(mixed.entities.at(0).tether, (std::vector<float>{1, 2, 3}));
    const auto unpacked =
        payload_of<WorldUpdate>(ld(1, ld(1, cat({ff(8, 1), ff(8, 2), ff(8, 3)}))));
    EXPECT_EQ(unpacked.entities.at(0).tether, mixed.entities.at(0).tether);
}

TEST(DecodeRepeated, MessagesAppendInArrivalOrder) {
    // Entities and portals alternate, so each list has to keep its own order although its elements
    // are not adjacent on the wire.
    const auto update = payload_of<WorldUpdate>(ld(
        1,
        cat({ld(1, vf(1, 1)), ld(4, Bytes{}), ld(1, vf(1, 2)), ld(4, Bytes{}),
             ld(6, cat({ld(8, vf(4, 1)), ld(8, vf(4, 2)), ld(8, vf(4, 3))})), ld(1, vf(1, 3))})));
    ASSERT_EQ(update.entities.size(), 3u);
    EXPECT_EQ(update.entities[0].id, 1u);
    EXPECT_EQ(update.entities[2].id, 3u);
    EXPECT_EQ(update.portals.size(), 2u);
    ASSERT_EQ(update.player_progression.size(), 1u);
    ASSERT_EQ(update.player_progression[0].abilities.size(), 3u);
    EXPECT_EQ(update.player_progression[0].abilities[2].cooldown_remaining_ms, 3u);
    const auto ack = payload_of<ConnectionAck>(
        ld(2, cat({ld(8, text("a")), ld(8, text("b")), ld(8, text("c"))})));
    EXPECT_EQ(ack.entitlements, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(DecodeMerge, SingularMessagesMerge) {
    // The second occurrence of a singular message continues the first one: fields it omits stay,
    // repeated fields grow. For the job below, strikes goes from 1 to 2 while the title survives.
    const auto update = payload_of<WorldUpdate>(
        ld(1, cat({ld(2, ld(3, text("sky"))), ld(2, ld(4, text("UTC"))),
                   ld(8, ld(13, ld(1, text("a")))), ld(8, ld(13, ld(1, text("b"))))})));
    EXPECT_EQ(update.environment->skybox_id, "sky");
    EXPECT_EQ(update.environment->timezone, "UTC");
    ASSERT_EQ(update.weather_policy->shelter_zones.size(), 2u);
    EXPECT_EQ(update.weather_policy->shelter_zones[1].id, "b");

    const auto mission = payload_of<MissionUpdate>(
        ld(15, cat({ld(24, cat({ld(2, text("courier")), vf(3, 1)})), ld(24, vf(3, 2))})));
    EXPECT_EQ(mission.job->title, "courier");
    EXPECT_EQ(mission.job->strikes, 2u);
}

TEST(DecodeMerge, EmptyNestedMessageIsPresent) {
    const auto mission = payload_of<MissionUpdate>(ld(15, ld(18, Bytes{})));
    ASSERT_TRUE(mission.air.has_value());
    // Presence comes from the field having occurred, so zero bytes of content still give an
    // AirRide with default values.
    EXPECT_EQ(*mission.air, AirRide{});
    EXPECT_FALSE(mission.job.has_value());
}

TEST(DecodeMerge, LastScalarWinsAndOrderDoesNotMatter) {
    const auto in_order = payload_of<SocialEvent>(ld(14, cat({vf(1, 3), ld(3, text("notice"))})));
    // The earlier text and the 9 are overwritten by later occurrences, which makes the two
    // messages equal.
    const auto reversed = payload_of<SocialEvent>(
        ld(14, cat({ld(3, text("old")), ld(3, text("notice")), vf(1, 9), vf(1, 3)})));
    EXPECT_EQ(in_order, reversed);
    EXPECT_EQ(reversed.player_id, 3u);
    EXPECT_EQ(reversed.kind, "notice");
}

TEST(DecodeSkip, UnknownFieldsOfEveryWireType) {
    // One field of each skippable kind. Group 20 contains a field 1 with value 5 and an empty
    // group 22; that inner field must not be taken for the entity's id, which stays 7. The name
    // behind the block is found just if each skip ends on the right byte.
    const Bytes unknown =
        cat({vf(17, 1), key(18, 1), Bytes(8, 0xAB), ld(19, text("xyz")), key(20, 3), vf(1, 5),
             key(22, 3), key(22, 4), key(20, 4), key(21, 5), Bytes(4, 0)});
    const auto update =
        payload_of<WorldUpdate>(ld(1, ld(1, cat({vf(1, 7), unknown, ld(2, text("Ana"))}))));
    EXPECT_EQ(update.entities.at(0).id, 7u);
    EXPECT_EQ(update.entities.at(0).name, "Ana");
}

TEST(DecodeEnvelope, UnknownEnvelopeTagIsSkipped) {
    for (const Bytes& skipped : {vf(16, 1), ld(16, text("x")), cat({key(16, 3), key(16, 4)})}) {
        const auto chat = payload_of<ChatEvent>(cat({skipped, ld(13, ld(5, text("hi")))}));
        EXPECT_EQ(chat.text, "hi");
    }
}

TEST(DecodeEnvelope, LastCaseWinsAndSameCaseMerges) {
    // The snapshot arrives after the acknowledgement and replaces it; index 0 is WorldUpdate.
    const auto decoded = ServerMessage::decode(cat({ld(2, vf(1, 7)), ld(1, vf(9, 3))}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->payload->index(), 0u);
    EXPECT_EQ(std::get<WorldUpdate>(*decoded->payload).server_tick, 3u);

    const auto chat =
        payload_of<ChatEvent>(cat({ld(13, ld(2, text("Bo"))), ld(13, ld(5, text("hi")))}));
    EXPECT_EQ(chat.speaker_name, "Bo");
    EXPECT_EQ(chat.text, "hi");
}

TEST(DecodeEnvelope, FailingSecondOccurrenceDeliversNothing) {
    const auto decoded =
        ServerMessage::decode(cat({ld(13, ld(5, text("hi"))), ld(2, hex("2D 00"))}));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().path,
              (std::vector<std::string>{"ConnectionAck.bloom_intensity", "ServerMessage.payload"}));
}

TEST(DecodeEnvelope, ClientMessageRoundTrip) {
    ClientMessage message{ArcadeAction{.action = ArcadeActionKind::ArcadeActionPlay,
                                       .request_id = "games-1-2-3",
                                       .input = {1, 2, 3}}};
    // The encoded buffer is a temporary that is gone before the comparison, so the decoded message
    // must own its text and input values.
    const auto decoded = ClientMessage::decode(message.encode_to_vec());
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
    EXPECT_EQ(*decoded, message);
}

}  // namespace
}  // namespace protocol
