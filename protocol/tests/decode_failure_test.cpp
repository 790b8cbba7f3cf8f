// Every decoding failure reason, with the field path the text names, innermost first.
#include <gtest/gtest.h>

#include <string>

#include "kovali/protocol/velthorium.hpp"
#include "wire_bytes.hpp"

namespace protocol {
namespace {

using namespace protocol::test;

// Feeds malformed frames to ServerMessage::decode and compares the complete error text, so reason,
// field path and punctuation are all pinned. The table drives one parameterised test: each row
// holds a frame and the text expected after the common opening. Separate tests below build nested
// groups to pin the depth limit from both sides, and one declared chain of messages shows that
// ordinary nesting decodes.
struct FailureCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // just letters, digits and underscores.
    std::string name;
    // The whole input of one decode: where these bytes stop decides between a buffer underflow and
    // an exceeded length.
    Bytes frame;
    // Path entries and reason without kOpening, which the test puts in front.
    std::string text;
};

const std::string kOpening = "failed to decode Protobuf message: ";

// A round zone inside a round state inside a snapshot, every length reaching the frame's end.
Bytes in_zone(const Bytes& zone_body) {
    // As nothing follows the zone, a value cut short runs out of input, and have() tests the
    // input's end first. With the body 1D 00 00, the key 0x1D is 3 * 8 + 5, tag 3 as a four-byte
    // value, but two bytes remain: buffer underflow, not an exceeded length.
    return ld(1, ld(3, ld(12, zone_body)));
}

// Several rows come in pairs that differ just in what follows the broken value. A packed float run
// of five bytes yields one float and leaves one byte. At the frame's end that is a buffer
// underflow; with two more fields behind it, four bytes do exist but lie past the run, so the
// delimited length is exceeded. Rows whose key itself is bad name no inner field, since the
// failure comes before a tag is known.
std::vector<FailureCase> failure_cases() {
    // Numbers behind some rows: 0x0F & 7 gives wire type 7, and 02 00 has key 2, whose tag 2 >> 3
    // is 0. In varint_past_message_end, 0x48 is the key of tag 9 and the message stops there; the
    // varint is still read from the 01 behind it, and the reader then finds p beyond end. Nine
    // varint bytes carry 63 bits, so a tenth may add a single bit: 01 fits and 02 does not.
    return {
        {"key_above_32_bits", varint(1ull << 32), "invalid key value: 4294967296"},
        {"key_above_32_bits_in_payload", ld(1, varint(1ull << 35)),
         "ServerMessage.payload: invalid key value: 34359738368"},
        {"wire_type_7", hex("0F"), "invalid wire type value: 7"},
        {"wire_type_6_in_payload", ld(13, hex("0E")),
         "ServerMessage.payload: invalid wire type value: 6"},
        {"tag_0", hex("00"), "invalid tag value: 0"},
        {"tag_0_length_delimited", hex("02 00"), "invalid tag value: 0"},
        {"payload_as_varint", hex("08 00"),
         "ServerMessage.payload: invalid wire type: Varint (expected LengthDelimited)"},
        {"server_tick_as_64_bit", ld(1, cat({key(9, 1), Bytes(8, 0)})),
         "WorldUpdate.server_tick: ServerMessage.payload: invalid wire type: SixtyFourBit "
         "(expected Varint)"},
        {"server_tick_as_end_group", ld(1, key(9, 4)),
         "WorldUpdate.server_tick: ServerMessage.payload: invalid wire type: EndGroup (expected "
         "Varint)"},
        {"bloom_intensity_as_varint", ld(2, vf(5, 1)),
         "ConnectionAck.bloom_intensity: ServerMessage.payload: invalid wire type: Varint "
         "(expected ThirtyTwoBit)"},
        {"ability_ready_as_float", ld(1, ld(6, ld(8, ff(3, 1)))),
         "AbilityState.ready: PlayerProgressionState.abilities: WorldUpdate.player_progression: "
         "ServerMessage.payload: invalid wire type: ThirtyTwoBit (expected Varint)"},
        {"tether_as_start_group", ld(1, ld(1, key(8, 3))),
         "EntityState.tether: WorldUpdate.entities: ServerMessage.payload: invalid wire type: "
         "StartGroup (expected ThirtyTwoBit)"},
        {"door_x_as_varint", ld(15, ld(2, vf(5, 1))),
         "MissionSite.door_x: MissionUpdate.sites: ServerMessage.payload: invalid wire type: "
         "Varint (expected ThirtyTwoBit)"},
        {"interaction_radius_as_varint", ld(1, ld(4, vf(7, 1))),
         "PortalState.interaction_radius: WorldUpdate.portals: ServerMessage.payload: invalid "
         "wire type: Varint (expected ThirtyTwoBit)"},
        {"time_of_day_as_varint", ld(1, ld(11, vf(5, 1))),
         "EnvironmentPresentationState.time_of_day_hours: WorldUpdate.environment_presentation: "
         "ServerMessage.payload: invalid wire type: Varint (expected ThirtyTwoBit)"},
        {"varint_cut_off", ld(1, hex("48 80")),
         "WorldUpdate.server_tick: ServerMessage.payload: invalid varint"},
        {"varint_past_ten_bytes", ld(1, cat({key(9, 0), hex("FF FF FF FF FF FF FF FF FF FF 01")})),
         "WorldUpdate.server_tick: ServerMessage.payload: invalid varint"},
        {"varint_tenth_byte_above_1", ld(1, cat({key(9, 0), hex("FF FF FF FF FF FF FF FF FF 02")})),
         "WorldUpdate.server_tick: ServerMessage.payload: invalid varint"},
        {"key_cut_off", hex("80"), "invalid varint"},
        {"payload_length_beyond_frame", hex("0A 05 00"), "ServerMessage.payload: buffer underflow"},
        {"zone_center_x_cut_off", in_zone(hex("1D 00 00")),
         "RoundZone.center_x: RoundState.zones: WorldUpdate.round_state: ServerMessage.payload: "
         "buffer underflow"},
        {"zone_half_z_cut_after_three_bytes", in_zone(cat({ff(3, 1), hex("45 00 00 80")})),
         "RoundZone.half_z: RoundState.zones: WorldUpdate.round_state: ServerMessage.payload: "
         "buffer underflow"},
        {"zone_center_x_past_zone_end", ld(1, ld(3, cat({ld(12, hex("1D 00 00")), vf(15, 1)}))),
         "RoundZone.center_x: RoundState.zones: WorldUpdate.round_state: ServerMessage.payload: "
         "delimited length exceeded"},
        {"transform_x_cut_off", ld(1, ld(1, ld(3, hex("0D 00")))),
         "Transform.x: EntityState.transform: WorldUpdate.entities: ServerMessage.payload: buffer "
         "underflow"},
        {"shelter_half_y_cut_off", ld(1, ld(8, ld(13, hex("35 00")))),
         "WeatherShelterZone.half_y: WeatherPolicyState.shelter_zones: WorldUpdate.weather_policy: "
         "ServerMessage.payload: buffer underflow"},
        {"grapple_range_cut_off", ld(15, hex("7D 00 00 00")),
         "MissionUpdate.grapple_range: ServerMessage.payload: buffer underflow"},
        {"spawn_z_cut_off", ld(10, hex("35 00")),
         "PortalTravelEvent.spawn_z: ServerMessage.payload: buffer underflow"},
        {"nested_length_past_message_end", cat({ld(1, hex("1A 05")), Bytes(5, 0)}),
         "WorldUpdate.round_state: ServerMessage.payload: delimited length exceeded"},
        {"varint_past_message_end", cat({ld(1, hex("48")), hex("01")}),
         "WorldUpdate.server_tick: ServerMessage.payload: delimited length exceeded"},
        {"packed_float_cut_off", ld(1, ld(1, cat({key(8, 2), varint(5), Bytes(5, 0)}))),
         "EntityState.tether: WorldUpdate.entities: ServerMessage.payload: buffer underflow"},
        {"packed_float_past_run_end",
         ld(1, ld(1, cat({key(8, 2), varint(5), Bytes(5, 0), vf(1, 1), vf(1, 1)}))),
         "EntityState.tether: WorldUpdate.entities: ServerMessage.payload: delimited length "
         "exceeded"},
        {"packed_varint_past_run_end", ld(13, cat({key(10, 2), varint(1), hex("80"), vf(1, 1)})),
         "ChatEvent.recipients: ServerMessage.payload: delimited length exceeded"},
        {"unknown_64_bit_cut_off", ld(1, cat({key(30, 1), hex("00 00")})),
         "ServerMessage.payload: buffer underflow"},
        {"unknown_length_past_message_end",
         cat({ld(1, cat({key(30, 2), varint(3)})), hex("00 00 00")}),
         "ServerMessage.payload: delimited length exceeded"},
        {"text_not_utf8", ld(13, ld(5, hex("FF FE"))),
         "ChatEvent.text: ServerMessage.payload: invalid string value: data is not UTF-8 encoded"},
        {"text_with_surrogate", ld(3, ld(2, hex("ED A0 80"))),
         "NpcSpeechEvent.text: ServerMessage.payload: invalid string value: data is not UTF-8 "
         "encoded"},
        {"text_overlong", ld(2, ld(8, hex("C0 80"))),
         "ConnectionAck.entitlements: ServerMessage.payload: invalid string value: data is not "
         "UTF-8 encoded"},
        {"end_group_without_start", key(16, 4), "unexpected end group tag"},
        {"end_group_of_another_tag", ld(1, cat({key(20, 3), key(21, 4)})),
         "ServerMessage.payload: unexpected end group tag"},
        {"group_without_end", ld(1, key(20, 3)), "ServerMessage.payload: invalid varint"},
    };
}

class DecodeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DecodeFailure, NamesReasonAndPath) {
    const auto& c = GetParam();
    const auto decoded = ServerMessage::decode(c.frame);
    // error() may not be called on a result that holds a message, so the test has to stop here.
    // The streamed debug_string is evaluated just when the assertion fails, which is when there is
    // a message to print.
    ASSERT_FALSE(decoded.has_value()) << decoded->debug_string();
    EXPECT_EQ(decoded.error().text(), kOpening + c.text);
}

// The lambda replaces the default numeric suffix with the row's name, so a failing row can be
// found and filtered by name.
INSTANTIATE_TEST_SUITE_P(Table, DecodeFailure, ::testing::ValuesIn(failure_cases()),
                         [](const auto& info) { return info.param.name; });

// Unknown groups nested inside a snapshot: the snapshot is level 1, each group one more.
Bytes nested_groups(int groups) {
    Bytes body;
    // All start keys come before the first end key, so each group lies inside the previous one
    // instead of beside it.
    for (int i = 0; i < groups; ++i) {
        const Bytes start = key(20, 3);
        body.insert(body.end(), start.begin(), start.end());
    }
    // The end keys repeat tag 20 because a group must be closed by its own tag; a different one
    // fails as an unexpected end group.
    for (int i = 0; i < groups; ++i) {
        const Bytes end = key(20, 4);
        body.insert(body.end(), end.begin(), end.end());
    }
    // Field 9 follows the last end key, so server_tick reads 7 just when skipping stopped at
    // exactly the right byte.
    return ld(1, cat({body, vf(9, 7)}));
}

TEST(DecodeDepth, HundredLevelsDecode) {
    // 99 groups plus the snapshot make 100 levels, equal to kMaxDepth, so the limit itself is
    // still accepted.
    const auto decoded = ServerMessage::decode(nested_groups(99));
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
    EXPECT_EQ(std::get<WorldUpdate>(*decoded->payload).server_tick, 7u);
}

TEST(DecodeDepth, HundredAndFirstLevelFails) {
    // One group more makes 101 levels, the smallest depth that is refused.
    const auto decoded = ServerMessage::decode(nested_groups(100));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().text(), kOpening + "ServerMessage.payload: recursion limit reached");
    // The unknown groups have no declared field name, so they add nothing to the path however deep
    // the failure lies.
    EXPECT_EQ(decoded.error().path, std::vector<std::string>{"ServerMessage.payload"});
    EXPECT_EQ(decoded.error().reason, "recursion limit reached");
}

TEST(DecodeDepth, DeclaredChainDecodes) {
    // A result event (level 1), its result (2), the result's reward (3) and a component (4).
    const auto frame = ld(9, ld(1, ld(12, ld(9, vf(2, 5)))));
    // The innermost field 2 carries 5 and surfaces as the component's amount, so a value survives
    // all four levels.
    const auto decoded = ServerMessage::decode(frame);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
    const auto& event = std::get<RoundResultEvent>(*decoded->payload);
    EXPECT_EQ(event.result->economy_reward->components.at(0).amount, 5);
}

}  // namespace
}  // namespace protocol
