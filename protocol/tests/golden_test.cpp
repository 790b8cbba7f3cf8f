// Exact bytes the encoder writes for the messages the client sends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kovali/protocol/velthorium.hpp"
#include "wire_bytes.hpp"

namespace protocol {
namespace {

using test::Bytes;
using test::hex;

// Wraps a payload in the client envelope, so tests can check both a bare message body and the
// framed form. Expected bytes are spelled out in hex and compared whole, which pins field order,
// omitted defaults and varint lengths. Where capacity is compared too, the buffer must have been
// sized exactly before writing. Later tests cover enumeration names, the diagnostic text and
// clear().
ClientMessage envelope(client_message::Payload payload) {
    return ClientMessage{std::move(payload)};
}

TEST(ClientEncoding, UnstuckCommandIsFourteenBytes) {
    const auto bytes =
        envelope(ClientCommand{.type = client_command::CommandType::Chat, .payload = "/unstuck"})
            .encode_to_vec();
    // The body is 2 bytes for the type, 2 for the payload's key and length and 8 of text: 12, or
    // 0x0C. The envelope's key and length add 2, giving 14.
    EXPECT_EQ(bytes, hex("0A 0C 08 01 12 08 2F 75 6E 73 74 75 63 6B"));
    EXPECT_EQ(bytes.capacity(), 14u);
}

TEST(ClientEncoding, TravelCommandLeavesTheDefaultTypeOut) {
    const auto body = ClientCommand{.payload = "/travel Docks"}.encode_to_vec();
    // A type equal to zero is not written, so the body starts with the payload: key 0x12 and
    // length 13.
    EXPECT_EQ(body, test::cat({hex("12 0D"), test::text("/travel Docks")}));
}

TEST(ClientEncoding, CompanionTargetTakesFiveBytes) {
    const auto body = ClientCommand{.target_id = 4294967295u}.encode_to_vec();
    // 32 significant bits need (32 + 6) / 7 = 5 varint bytes, the last holding the top four bits,
    // 0F. The key 18 comes on top of the five.
    EXPECT_EQ(body, hex("18 FF FF FF FF 0F"));
}

TEST(ClientEncoding, NegativeEnumerationTakesTenBytes) {
    const auto body = ClientCommand{.type = -1}.encode_to_vec();
    // The 32-bit -1 is sign-extended to 64 bits before it is written, and 64 bits take ten bytes:
    // nine FF and a final 01.
    EXPECT_EQ(body, hex("08 FF FF FF FF FF FF FF FF FF 01"));
}

TEST(ClientEncoding, ZeroedInputIsTwoBytes) {
    // The body is empty, but the envelope still writes its key and a zero length, which tells the
    // receiver which payload was chosen.
    EXPECT_EQ(envelope(ClientInput{}).encode_to_vec(), hex("12 00"));
    EXPECT_EQ(ClientInput{}.encoded_len(), 0u);
}

TEST(ClientEncoding, InputWithOnlyTimeStamp) {
    // Tag 20 gives the key 20 * 8 + 0 = 160, above 127, so the key alone takes two bytes, A0 01.
    EXPECT_EQ(ClientInput{.client_time_ms = 1}.encode_to_vec(), hex("A0 01 01"));
}

TEST(ClientEncoding, FullInputIsSeventySevenBytesInASeventyNineByteFrame) {
    // Every field differs from its default, so none is left out. Six floats take 24 bytes,
    // fourteen bools 14 and two 32-bit maxima 10, which is 48; the remaining 29 of the 77 are
    // keys.
    const ClientInput input{.move_x = 1,
                            .move_z = -1,
                            .jump = true,
                            .run = true,
                            .punch = true,
                            .kick = true,
                            .cast_lightning = true,
                            .flip = true,
                            .fly = true,
                            .vehicle_interact = true,
                            .vehicle_throttle = 1,
                            .vehicle_steering = -1,
                            .vehicle_brake = true,
                            .vehicle_coast = true,
                            .grapple = true,
                            .slide = true,
                            .aim_yaw = 0.5f,
                            .aim_pitch = -0.25f,
                            .hack = true,
                            .client_time_ms = 4294967295u,
                            .block = true,
                            .weapon = 4294967295u};
    EXPECT_EQ(input.encoded_len(), 77u);
    const auto frame = envelope(input).encode_to_vec();
    EXPECT_EQ(frame.size(), 79u);
    EXPECT_EQ(frame.capacity(), 79u);
    // 77 is 0x4D and below 128, so the length fits in one byte and the frame is two bytes longer
    // than the body.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 2), hex("12 4D"));
}

TEST(ClientEncoding, NegativeZeroIsLeftOutAndNanIsWritten) {
    // -0.0f compares equal to zero and so counts as the default; its sign is not transmitted. NaN
    // is unequal to everything, zero included, and is therefore written.
    EXPECT_EQ(ClientInput{.move_x = -0.0f}.encode_to_vec(), Bytes{});
    const auto nan = ClientInput{.move_x = std::numeric_limits<float>::quiet_NaN()}.encode_to_vec();
    EXPECT_EQ(nan, hex("0D 00 00 C0 7F"));
}

TEST(ClientEncoding, ArcadeInputIsPacked) {
    // One key covers the whole list: 3 takes one byte and 200 takes two, C8 01, so the run's
    // length is 3.
    EXPECT_EQ((ArcadeAction{.input = {3, 200}}.encode_to_vec()), hex("22 03 03 C8 01"));
    EXPECT_EQ(ArcadeAction{.action = ArcadeActionKind::ArcadeActionJoin}.encode_to_vec(),
              hex("08 01"));
}

TEST(ClientEncoding, PresentNestedMessageIsWrittenEvenWhenEmpty) {
    EXPECT_EQ(SetEnvironment{}.encode_to_vec(), Bytes{});
    // An engaged optional is written even with no content, as key and zero length, while the unset
    // one above leaves no bytes.
    EXPECT_EQ(SetEnvironment{.environment = WorldEnvironment{}}.encode_to_vec(), hex("0A 00"));
    EXPECT_EQ(UpdateTransform{.transform = entity_state::Transform{}}.encode_to_vec(),
              hex("12 00"));
    EXPECT_EQ(envelope(DeleteEntity{}).encode_to_vec(), hex("3A 00"));
}

TEST(ClientEncoding, EmptyEnvelopeAllocatesNothing) {
    const auto bytes = ClientMessage{}.encode_to_vec();
    EXPECT_TRUE(bytes.empty());
    // Zero capacity shows that the vector never requested a buffer.
    EXPECT_EQ(bytes.capacity(), 0u);
}

TEST(ClientEncoding, VoiceClipAndTwoTextMessages) {
    const VoiceClip clip{.request_id = "v", .audio = {1, 2}, .target_id = 3, .flags = 1};
    EXPECT_EQ(clip.encode_to_vec(), hex("0A 01 76 12 02 01 02 18 03 20 01"));
    // The body is 3 bytes for the id and 4 for the data, hence the length 07; the key 0x72 is 14 *
    // 8 + 2.
    EXPECT_EQ(envelope(HomeRequest{.request_id = "h", .data_json = "{}"}).encode_to_vec(),
              hex("72 07 0A 01 68 12 02 7B 7D"));
}

TEST(ClientEncoding, EncodeAppends) {
    // The byte already in the vector must survive, so several messages can be encoded into one
    // buffer.
    std::vector<uint8_t> out{0xEE};
    ClientInput{.client_time_ms = 1}.encode(out);
    EXPECT_EQ(out, hex("EE A0 01 01"));
}

TEST(EnumNames, FromStrNameIsExact) {
    // Lookup takes the upper-case schema names, not the C++ enumerator names that debug_string
    // prints, and does no trimming or case folding.
    EXPECT_EQ(client_command::CommandType::from_str_name("CHAT_NPC"), 2);
    EXPECT_EQ(client_command::CommandType::from_str_name("JOB"), 11);
    EXPECT_EQ(client_command::CommandType::from_str_name("chat"), std::nullopt);
    EXPECT_EQ(client_command::CommandType::from_str_name("Chat"), std::nullopt);
    EXPECT_EQ(client_command::CommandType::from_str_name(" CHAT"), std::nullopt);
    EXPECT_EQ(client_command::CommandType::from_str_name(""), std::nullopt);
    EXPECT_EQ(RoundPhase::from_str_name("ROUND_PHASE_RESET"), RoundPhase::Reset);
    EXPECT_EQ(RoundPhase::from_str_name("ROUND_PHASE_RESULTS"), 6);
    EXPECT_EQ(RoundPhase::from_str_name("Reset"), std::nullopt);
    EXPECT_EQ(RoundPhase::from_str_name("round_phase_reset"), std::nullopt);
}

TEST(TextForm, NamesFieldsInDeclarationOrder) {
    // Fields at their default are printed here although the encoder omits them. Known enumeration
    // numbers appear by name, and 99 below stays a number.
    EXPECT_EQ((ClientCommand{.type = 1, .payload = "/unstuck"}.debug_string()),
              "ClientCommand { type: Chat, payload: \"/unstuck\", target_id: 0, request_id: \"\", "
              "flags: 0 }");
    EXPECT_EQ(RoundEvent{.phase = 99}.debug_string(),
              "RoundEvent { round_id: \"\", previous_phase: Idle, phase: 99, revision: 0 }");
    EXPECT_EQ((ArcadeAction{.action = 5, .input = {1, 2}}.debug_string()),
              "ArcadeAction { action: ArcadeActionTravel, request_id: \"\", round_id: \"\", "
              "input: [1, 2] }");
    EXPECT_EQ(envelope(DeleteEntity{.entity_id = 4}).debug_string(),
              "ClientMessage { payload: Some(DeleteEntity(DeleteEntity { entity_id: 4 })) }");
    EXPECT_EQ(ServerMessage{}.debug_string(), "ServerMessage { payload: None }");
    EXPECT_EQ(SetEnvironment{.environment = WorldEnvironment{.ground_size = 1.5f}}.debug_string(),
              "SetEnvironment { environment: Some(WorldEnvironment { ground_size: 1.5, "
              "light_intensity: 0.0, skybox_id: \"\", timezone: \"\" }) }");
    EXPECT_EQ(VoiceClip{.audio = {7}}.debug_string(),
              "VoiceClip { request_id: \"\", audio: [7], target_id: 0, flags: 0 }");
}

TEST(TextForm, OptionalScalarShowsPresence) {
    RoundState state;
    EXPECT_NE(state.debug_string().find("starts_in_ms: None"), std::string::npos);
    // Setting zero must change the text from None to Some(0), since an absent value and a zero
    // mean different things.
    state.starts_in_ms = 0;
    EXPECT_NE(state.debug_string().find("starts_in_ms: Some(0)"), std::string::npos);
}

TEST(Clear, ResetsEveryField) {
    // The fields set here cover a scalar, lists, an optional message and a late scalar, so a
    // clear() that missed one of them would break the comparison with a fresh object.
    MissionUpdate update{.player_id = 3, .crew = {1}, .air = AirRide{.taxi = 2}, .heat = 1};
    update.sites.emplace_back();
    update.clear();
    EXPECT_EQ(update, MissionUpdate{});
    ServerMessage message{ChatEvent{.text = "hi"}};
    message.clear();
    EXPECT_FALSE(message.payload.has_value());
}

}  // namespace
}  // namespace protocol
