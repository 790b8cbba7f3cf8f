// The companion's own speech events: profile documents (applied in revision order, any revision
// after a disconnect), the server's status texts, the count of text replies the talk panel
// follows, and the loss of the connection.
#include <cstdio>

#include "kovali/companion/muse_systems.hpp"

namespace kovali::muse {

namespace ecs = engine::ecs;

namespace {

// Refills the talk panel with the profile's recent conversation; it keeps the last lines.
void replay(dialogue::Conversation& conv, const Profile& profile) {
    conv.lines.clear();
    for (std::string& line : profile.history_lines())
        conv.push_line(std::move(line));
}

void apply_profile(Muse& muse, dialogue::Conversation& conv, std::string_view text) {
    std::optional<Profile> profile = Profile::parse(text);
    if (!profile || (muse.has_profile && profile->revision < muse.profile.revision))
        return;
    muse.profile = std::move(*profile);
    muse.has_profile = true;
    muse.status = "Ready";
    if (conv.target != companion_target)
        return;
    conv.name = muse.profile.name;
    // A typed command (a note, a new name...) was on its way: its answer is this profile.
    if (conv.status == "Updating Yuvo...") {
        replay(conv, muse.profile);
        conv.status = "Ready to talk";
    }
}

}  // namespace

void receive(ecs::MessageReader<NpcEvent> events, ecs::ResMut<Muse> muse_res,
             ecs::ResMut<NpcUi> ui_res, ecs::Res<WorldState> world,
             std::optional<ecs::ResMut<KeyboardOwner>> owner) {
    Muse& muse = *muse_res;
    dialogue::Conversation& conv = ui_res->conversation;
    const npc::KeyboardReport report{owner, *ui_res, &muse};
    for (const NpcEvent& event : events.read()) {
        if (std::holds_alternative<NpcEvent::Disconnected>(event.kind)) {
            muse.has_profile = false;
            muse.profile_for.reset();
            muse.status = "Disconnected";
            muse.open = false;
            continue;
        }
        const auto* speech = std::get_if<NpcEvent::NpcSpeech>(&event.kind);
        if (speech == nullptr)
            continue;
        const protocol::NpcSpeechEvent& e = speech->event;
        if (e.entity_id != companion_target || world->local_player != e.player_id)
            continue;
        if (e.stage == "muse_profile") {
            apply_profile(muse, conv, e.text);
        } else if (e.stage == "error" || e.stage == "muse_status") {
            muse.status = e.text;
            if (conv.target == companion_target)
                conv.status = e.text;
        } else if (e.stage == "text" && conv.target == companion_target &&
                   conv.utterance == e.utterance_id) {
            ++muse.matched_replies;
            std::printf("MUSE_TEXT request=%s\n", e.utterance_id.c_str());
            std::fflush(stdout);
        }
    }
}

}  // namespace kovali::muse
