/*
 * Answers a player's companion commands with fixed lines and keeps the companion's profile as
 * JSON. answer parses the payload and picks by action: chat and observe play out a staged reply,
 * while changes to notes and settings go through change and send the whole profile back.
 * Everything goes out as speech events told apart by their stage.
 */
#include "companion_replies.hpp"

#include "bounded_lists.hpp"

namespace devserver {
namespace {

constexpr std::uint32_t kCompanion = 0xFFFFFFFF;
// Each chat adds two entries, so 12 keeps the last six exchanges.
constexpr std::size_t kHistoryKept = 12;
// The companion's name, voice and initiative are short words.
constexpr std::size_t kSettingMost = 32;

protocol::ServerMessage speech(std::uint32_t player, const std::string& utterance,
                               std::string stage, std::string_view text) {
    protocol::NpcSpeechEvent e;
    e.entity_id = kCompanion;
    e.player_id = player;
    e.utterance_id = utterance;
    e.stage = std::move(stage);
    e.text = std::string(text);
    return protocol::ServerMessage{std::move(e)};
}

// Gives null for a missing key or a value that is not a string. The pointer leads into request and
// is good only as long as request lives.
const std::string* text_of(const nlohmann::json& request, const char* key) {
    const auto found = request.find(key);
    return found != request.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                        : nullptr;
}

void remember(nlohmann::json& history, std::string_view role, std::string_view content) {
    history.push_back({{"role", role}, {"content", cut_text(content)}});
    while (history.size() > kHistoryKept)
        history.erase(history.begin());
}

}  // namespace

std::vector<protocol::ServerMessage> CompanionReplies::answer(
    const protocol::ClientCommand& command) {
    // Parsing without exceptions turns a malformed payload into a value that is not an object,
    // which ends in an empty answer.
    const nlohmann::json request = nlohmann::json::parse(command.payload, nullptr, false);
    const std::string* action = request.is_object() ? text_of(request, "action") : nullptr;
    if (action == nullptr)
        return {};
    if (*action == "chat") {
        const std::string* said = text_of(request, "text");
        // A chat without text is still recorded and answered, so user and assistant entries stay
        // in pairs.
        remember(profile_["history"], "user", said != nullptr ? *said : "");
        remember(profile_["history"], "assistant", kCompanionReply);
        return reply(command.request_id, kCompanionReply);
    }
    if (*action == "observe")
        return reply(command.request_id, kCompanionRemark);
    if (*action == "profile")
        return {profile()};
    if (!change(*action, request))
        return {speech(player_id_, command.request_id, "error", "Yuvo could not do that")};
    // Raised only after a change that succeeded; a refused one leaves the profile and its revision
    // as they were.
    profile_["revision"] = profile_["revision"].get<std::uint64_t>() + 1;
    return {profile()};
}

std::vector<protocol::ServerMessage> CompanionReplies::reply(const std::string& request_id,
                                                             std::string_view text) {
    std::vector<protocol::ServerMessage> out;
    out.push_back(speech(player_id_, request_id, "thinking", ""));
    // The deltas are cumulative: the first carries half the text, the second all of it, not the
    // remainder. A text of 21 bytes gives 10, then 21.
    out.push_back(speech(player_id_, request_id, "text_delta", text.substr(0, text.size() / 2)));
    out.push_back(speech(player_id_, request_id, "text_delta", text));
    out.push_back(speech(player_id_, request_id, "text", text));
    for (std::uint32_t n = 0; n < 2; ++n) {
        protocol::ServerMessage chunk = speech(player_id_, request_id, "audio_chunk", text);
        auto& e = std::get<protocol::NpcSpeechEvent>(*chunk.payload);
        e.sequence = n;
        e.audio_url = "/public/audio/" + std::string(kCompanionChunkNames[n]);
        out.push_back(std::move(chunk));
    }
    protocol::ServerMessage complete = speech(player_id_, request_id, "complete", text);
    // Must equal the number of chunks sent by the loop above.
    std::get<protocol::NpcSpeechEvent>(*complete.payload).audio_chunks = 2;
    out.push_back(std::move(complete));
    return out;
}

protocol::ServerMessage CompanionReplies::profile() const {
    return speech(player_id_, "", "muse_profile", profile_.dump());
}

// Returns false with nothing changed when the action is unknown or its conditions fail; such a
// request falls through the tests below to the check for set.
bool CompanionReplies::change(std::string_view action, const nlohmann::json& request) {
    nlohmann::json& notes = profile_["notes"];
    const std::string* id = text_of(request, "id");
    const std::string* text = text_of(request, "text");
    // Looks the note up afresh on each call and gives the end when the id is missing or unknown,
    // so callers test it before they use it.
    const auto note = [&]() {
        for (auto it = notes.begin(); it != notes.end(); ++it)
            if (id != nullptr && (*it)["id"] == *id)
                return it;
        return notes.end();
    };
    // A full list refuses a new note rather than dropping an old one.
    if (action == "remember" && text != nullptr && notes.size() < kNotesMost) {
        // The counter never goes back, even when notes are forgotten or cleared, so ids are not
        // reused: after note-2 is forgotten the next is note-3.
        notes.push_back({{"id", "note-" + std::to_string(++notes_made_)},
                         {"text", cut_text(*text, kNoteTextMost)}});
        return true;
    }
    if (action == "forget" && note() != notes.end()) {
        notes.erase(note());
        return true;
    }
    if (action == "edit" && text != nullptr && note() != notes.end()) {
        (*note())["text"] = cut_text(*text, kNoteTextMost);
        return true;
    }
    if (action == "clear_memories") {
        notes = nlohmann::json::array();
        return true;
    }
    if (action != "set")
        return false;
    // One setting for each request: with both name and voice given, only the name changes.
    for (const char* key : {"name", "voice", "initiative"}) {
        if (const std::string* value = text_of(request, key)) {
            profile_[key] = cut_text(*value, kSettingMost);
            return true;
        }
    }
    const auto face = request.find("face");
    // The type is tested before the value is read, so a negative number, a fraction or a string is
    // refused, as is anything above 1.
    if (face != request.end() && face->is_number_unsigned() && face->get<std::uint64_t>() <= 1) {
        profile_["face"] = *face;
        return true;
    }
    return false;
}

}  // namespace devserver
