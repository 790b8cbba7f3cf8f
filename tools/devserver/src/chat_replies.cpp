/*
 * Answers chat with fixed replies and records what was heard before replying. `answer` sorts a
 * message by its payload: a voice clip or typed line is echoed to the player, typing is only
 * noted, and companion commands go on to `companion_`. A typed line can also draw the walker's
 * reply, as text and then as audio chunks named by URL, whose sound `voice_chunk` generates on
 * request. The client can join the events of one reply by their common utterance id.
 */
#include "chat_replies.hpp"

#include <cmath>

namespace devserver {
namespace {

constexpr std::uint32_t kRate = 24'000;
constexpr std::string_view kSocialSettings =
    R"({"voices":[{"id":"alto","label":"Alto"},{"id":"bass","label":"Bass"}],"voice":"alto",)"
    R"("stt":true,"tts":true})";
constexpr std::string_view kMemories =
    R"({"residents":[{"persona":"mara","name":"Mara","summary":"Runs the noodle stand.",)"
    R"("memories":[{"id":"m1","kind":"fact","text":"You like spicy food."}],)"
    R"("bond":{"familiarity":2,"rapport":1,"trust":1}}]})";
constexpr std::string_view kForgotten = R"({"removed":true,"name":"Mara"})";

// WAV numbers are little-endian: 0x1234 is written as 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// 0.4 s of a soft tone at `hz`, as a 16-bit mono 24 kHz WAV.
std::vector<std::uint8_t> tone(float hz) {
    // 24,000 * 2 / 5 = 9,600 samples, or 19,200 bytes of sound; with the 44-byte header the file
    // has 19,244 bytes.
    constexpr std::uint32_t samples = kRate * 2 / 5;
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus the
    // samples, here 19,236.
    put32(out, 36 + samples * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format block: 16 bytes long, PCM (1), one channel, the sample rate, bytes per second,
    // bytes per sample frame and bits per sample. The byte rate and frame size follow from mono
    // 16-bit sound, so a change of format must change them all.
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double value = 6000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / kRate);
        // The peak of 6,000 fits a signed 16-bit sample. Going through the signed type first keeps
        // the bits of negative values: -1 is stored as FF FF.
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))));
    }
    return out;
}

// The sample rate of a canonical 44-byte-header WAV, 0 when it is none.
std::uint32_t wav_rate(std::span<const std::uint8_t> wav) {
    // The length check comes first, as the reads below go up to byte 27. Only the first letters of
    // "RIFF", "WAVE" and "fmt " are compared.
    if (wav.size() < 44 || wav[0] != 'R' || wav[8] != 'W' || wav[12] != 'f')
        return 0;
    // Little-endian at offset 24: C0 5D 00 00 is 24,000. Each byte is widened before its shift, so
    // a high top byte does not run into the sign bit of an int.
    return static_cast<std::uint32_t>(wav[24]) | static_cast<std::uint32_t>(wav[25]) << 8 |
           static_cast<std::uint32_t>(wav[26]) << 16 | static_cast<std::uint32_t>(wav[27]) << 24;
}

protocol::ChatEvent event(std::uint32_t speaker, std::string name, std::string utterance,
                          std::string stage) {
    protocol::ChatEvent e;
    e.speaker_id = speaker;
    e.speaker_name = std::move(name);
    e.utterance_id = std::move(utterance);
    e.stage = std::move(stage);
    return e;
}

protocol::ServerMessage social_event(std::uint32_t player, std::string request, std::string kind,
                                     std::string_view json) {
    protocol::SocialEvent e;
    e.player_id = player;
    e.request_id = std::move(request);
    e.kind = std::move(kind);
    e.json = std::string(json);
    return protocol::ServerMessage{std::move(e)};
}

}  // namespace

// Names must match exactly. Each has its own pitch, so the chunks can be told apart by ear or by
// their bytes, and the same name gives the same sound each time.
std::optional<std::vector<std::uint8_t>> voice_chunk(std::string_view name) {
    if (name == kVoiceChunkNames[0])
        return tone(220.0f);
    if (name == kVoiceChunkNames[1])
        return tone(330.0f);
    if (name == kCompanionChunkNames[0])
        return tone(262.0f);
    if (name == kCompanionChunkNames[1])
        return tone(392.0f);
    return std::nullopt;
}

protocol::ServerMessage ChatReplies::settings() const {
    // The request id is empty because no client request asked for these settings.
    return social_event(player_id_, "", "settings", kSocialSettings);
}

std::vector<protocol::ServerMessage> ChatReplies::answer(const protocol::ClientMessage& message) {
    if (!message.payload)
        return {};
    if (const auto* clip = std::get_if<protocol::VoiceClip>(&*message.payload)) {
        // Size and rate are added together, so one index in both lists means the same clip; a clip
        // that is no WAV is kept with rate 0.
        heard_.voice_clips.push_back(clip->audio.size());
        heard_.clip_rates.push_back(wav_rate(clip->audio));
        // The clip's own request id comes back as the utterance id, which lets the client match
        // the line to what it sent.
        protocol::ChatEvent line = event(player_id_, name_, clip->request_id, "text");
        line.text = "(a voice message)";
        return {protocol::ServerMessage{std::move(line)}};
    }
    const auto* command = std::get_if<protocol::ClientCommand>(&*message.payload);
    if (command == nullptr)
        return {};
    using Type = protocol::client_command::CommandType;
    switch (command->type) {
        case Type::Say:
            return say(*command);
        case Type::Typing:
            heard_.typing.push_back(command->payload);
            return {};
        case Type::Social:
            return social(*command);
        case Type::Muse:
            heard_.muse.push_back(command->payload);
            return companion_.answer(*command);
        default:
            return {};
    }
}

// Gives one message without a walker, two with a silent one and five with a spoken reply: echo,
// text, two chunks and the closing event.
std::vector<protocol::ServerMessage> ChatReplies::say(const protocol::ClientCommand& command) {
    heard_.lines.push_back(command.payload);
    heard_.targets.push_back(command.target_id);
    std::vector<protocol::ServerMessage> out;
    protocol::ChatEvent echo = event(player_id_, name_, command.request_id, "text");
    echo.text = command.payload;
    echo.addressed_id = command.target_id;
    out.emplace_back(std::move(echo));
    if (walker_id_ == 0)
        return out;  // no walker in this world to answer

    // Counted up before use, so the first is "walker-1". The walker answers whatever target the
    // line was addressed to.
    const std::string utterance = "walker-" + std::to_string(++utterances_);
    protocol::ChatEvent reply = event(walker_id_, "Walker", utterance, "text");
    reply.text = std::string(kWalkerReply);
    reply.addressed_id = player_id_;
    out.emplace_back(std::move(reply));
    if (!spoken_)
        return out;
    // The sequence numbers 0 and 1 give the playing order, and the count in the closing event must
    // equal the number of chunks sent here.
    for (std::uint32_t n = 0; n < 2; ++n) {
        protocol::ChatEvent chunk = event(walker_id_, "Walker", utterance, "audio_chunk");
        chunk.sequence = n;
        chunk.audio_url = "/public/audio/" + std::string(kVoiceChunkNames[n]);
        chunk.addressed_id = player_id_;
        out.emplace_back(std::move(chunk));
    }
    protocol::ChatEvent complete = event(walker_id_, "Walker", utterance, "complete");
    complete.audio_chunks = 2;
    out.emplace_back(std::move(complete));
    return out;
}

std::vector<protocol::ServerMessage> ChatReplies::social(const protocol::ClientCommand& command) {
    // Kept before the action is looked at, so requests that get no reply are recorded too. The
    // search is on the raw text, so a space after the colon would prevent a match.
    heard_.social.push_back(command.payload);
    // The action is all the replies depend on; the client writes its keys in ascending order.
    if (command.payload.find(R"("action":"memories")") != std::string::npos)
        return {social_event(player_id_, command.request_id, "memories", kMemories)};
    if (command.payload.find(R"("action":"forget")") != std::string::npos)
        return {social_event(player_id_, command.request_id, "forgotten", kForgotten)};
    return {};
}

}  // namespace devserver
