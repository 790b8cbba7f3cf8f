/*
 * Checks the exact bytes that client_message makes of each command, and which commands make no
 * message at all. The expected bytes are composed by hand: varint is the base, vi and ld add a
 * field key in front of a value, and client_command wraps its fields as field 1 of the outer
 * message. Each row of the table runs as its own CommandBytes test. The closing tests pin a
 * command that cannot be encoded and the order of the command kinds.
 */
#include "kovali/network/command_message.hpp"

#include <gtest/gtest.h>

namespace {

using kovali::network::Command;
using Bytes = std::vector<std::uint8_t>;

// A small protobuf writer of our own, so the expected bytes do not come from the codec under
// test.
Bytes varint(std::uint64_t n) {
    Bytes out;
    // Seven bits go out at a time, lowest first, with the high bit set while more follow: 300
    // gives 0xAC 0x02. The test comes at the end of the loop so that 0 still writes one byte.
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        out.push_back(n ? (b | 0x80) : b);
    } while (n);
    return out;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes vi(int field, std::uint64_t n) {
    // The low three bits of a key hold the wire type, which is 0 for a varint, so the shifted
    // field number is the whole key: vi(1, 5) gives 08 05.
    return varint(static_cast<std::uint64_t>(field) << 3) + varint(n);
}
Bytes ld(int field, const Bytes& body) {
    // Wire type 2 marks a value preceded by its length in bytes: ld(2, "hi") gives 12 02 68 69.
    // Nested messages are written the same way, with their encoded bytes as the body.
    return varint((static_cast<std::uint64_t>(field) << 3) | 2) + varint(body.size()) + body;
}
Bytes ld(int field, std::string_view text) {
    return ld(field, Bytes(text.begin(), text.end()));
}

// ClientCommand {type 1, payload 2, target_id 3, request_id 4, flags 5} inside field 1.
Bytes client_command(int type, std::string_view payload, std::string_view request_id = "",
                     std::uint32_t target = 0, std::uint32_t flags = 0) {
    // Fields holding their default are left out, as proto3 does, and the rest follow in field
    // order. A /travel command has type 0, so its body begins with the payload; Typing{false} has
    // type 5 and payload "0", giving 08 05 12 01 30 inside field 1.
    Bytes body;
    if (type != 0)
        body = body + vi(1, type);
    if (!payload.empty())
        body = body + ld(2, payload);
    if (target != 0)
        body = body + vi(3, target);
    if (!request_id.empty())
        body = body + ld(4, request_id);
    if (flags != 0)
        body = body + vi(5, flags);
    return ld(1, body);
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores.
struct CommandCase {
    std::string name;
    Command command;
    std::optional<Bytes> bytes;  // none: no message is sent
};

class CommandBytes : public testing::TestWithParam<CommandCase> {};

// The result has two layers: the outer one holds an error, the inner one is empty when the command
// has nothing to send. A dropped command must succeed with an empty inner value, not fail.
TEST_P(CommandBytes, EncodesExactly) {
    auto message = kovali::network::client_message(GetParam().command);
    ASSERT_TRUE(message.has_value()) << message.error();
    if (!GetParam().bytes) {
        EXPECT_FALSE(message->has_value());
        return;
    }
    ASSERT_TRUE(message->has_value());
    EXPECT_EQ((*message)->encode_to_vec(), *GetParam().bytes);
}

// The expected row has no field 3, so the members not set here must be left out of the encoding.
protocol::ArcadeAction arcade() {
    protocol::ArcadeAction a;
    a.action = protocol::ArcadeActionKind::ArcadeActionJoin;
    a.request_id = "games-1-2-3";
    a.input = {4, 5};
    return a;
}

const kovali::ChunkRequest kChunk{"c_1_2", "r1", 3, 4};

// A travel target is sent with 1 to 96 characters; 97, none, a space or a slash drop the command
// silently. Muse is sent with target 0xFFFFFFFF, which takes five varint bytes, and its JSON is
// written without blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandBytes,
    testing::Values(
        CommandCase{"home", Command::Home{"home-1-2", R"({"requestId":"home-1-2"})"},
                    ld(14, ld(1, "home-1-2") + ld(2, R"({"requestId":"home-1-2"})"))},
        CommandCase{"arcade", Command::Arcade{arcade()},
                    ld(13, vi(1, 1) + ld(2, "games-1-2-3") + ld(4, Bytes{4, 5}))},
        CommandCase{"request_chunk", Command::RequestChunk{kChunk}, std::nullopt},
        CommandCase{"cancel_chunk", Command::CancelChunk{kChunk}, std::nullopt},
        CommandCase{"reconnect", Command::Reconnect{}, std::nullopt},
        CommandCase{"unstuck", Command::Unstuck{}, client_command(1, "/unstuck")},
        CommandCase{"mission", Command::Mission{"leave"}, client_command(7, "leave")},
        CommandCase{"crew", Command::Crew{"join"}, client_command(9, "join")},
        CommandCase{"air", Command::Air{"call"}, client_command(10, "call")},
        CommandCase{"job", Command::Job{"start 3"}, client_command(11, "start 3")},
        CommandCase{"buy", Command::Buy{"hat", "shop-99"}, client_command(8, "buy hat", "shop-99")},
        CommandCase{"travel", Command::Travel{"old_town-2"},
                    client_command(0, "/travel old_town-2")},
        CommandCase{"travel_96_chars", Command::Travel{std::string(96, 'a')},
                    client_command(0, "/travel " + std::string(96, 'a'))},
        CommandCase{"travel_97_chars_dropped", Command::Travel{std::string(97, 'a')}, std::nullopt},
        CommandCase{"travel_empty_dropped", Command::Travel{""}, std::nullopt},
        CommandCase{"travel_space_dropped", Command::Travel{"old town"}, std::nullopt},
        CommandCase{"travel_slash_dropped", Command::Travel{"a/b"}, std::nullopt},
        CommandCase{"npc_say", Command::NpcSay{"hello", "chat-1-2", 42},
                    client_command(2, "hello", "chat-1-2", 42)},
        CommandCase{"speech_audio", Command::SpeechAudio{"/public/audio/x.wav", 1, 2, 3},
                    std::nullopt},
        CommandCase{"stop_speech", Command::StopSpeech{}, std::nullopt},
        CommandCase{"announcement", Command::Announcement{"/public/audio/y.wav"}, std::nullopt},
        CommandCase{"muse", Command::Muse{"chat-3-4", nlohmann::json{{"action", "chat"}}},
                    client_command(3, R"({"action":"chat"})", "chat-3-4", 0xFFFFFFFF)},
        CommandCase{"say", Command::Say{"hi all", "chat-5-6", 7, 1},
                    client_command(4, "hi all", "chat-5-6", 7, 1)},
        CommandCase{"typing_true", Command::Typing{true}, client_command(5, "1")},
        CommandCase{"typing_false", Command::Typing{false}, client_command(5, "0")},
        CommandCase{"social", Command::Social{R"({"kind":"wave"})", "social-1-2"},
                    client_command(6, R"({"kind":"wave"})", "social-1-2")},
        CommandCase{"voice_clip", Command::VoiceClip{"voice-1", {1, 2, 3}, 9, 1},
                    ld(15, ld(1, "voice-1") + ld(2, Bytes{1, 2, 3}) + vi(3, 9) + vi(4, 1))},
        CommandCase{"voice_chunk", Command::VoiceChunk{"/api/muse/audio/z.wav", 1, 2, 3},
                    std::nullopt},
        CommandCase{"stop_voices", Command::StopVoices{}, std::nullopt}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST(CommandMessage, MuseWithUnwritableTextFails) {
    // The byte 0xFF is not valid UTF-8, and nlohmann's dump throws on such text by default. The
    // failure has to come back as an error value instead of an exception.
    Command muse = Command::Muse{"chat-1", nlohmann::json("\xff")};
    EXPECT_FALSE(kovali::network::client_message(muse).has_value());
}

TEST(CommandMessage, TwentyThreeKindsInOrder) {
    // The count and the indices work together: a kind inserted before StopVoices moves it from 22,
    // and one added after it changes the 23.
    EXPECT_EQ(std::variant_size_v<Command::Kind>, 23u);
    EXPECT_EQ(Command(Command::Home{}).kind.index(), 0u);
    EXPECT_EQ(Command(Command::Reconnect{}).kind.index(), 4u);
    EXPECT_EQ(Command(Command::StopVoices{}).kind.index(), 22u);
}

}  // namespace
