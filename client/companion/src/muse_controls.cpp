// The companion's controls: the profile request, the widget's keys, the HUD's open request and
// the panel's buttons, the diagnostic greeting, and the remarks on regions the player enters.
#include <algorithm>
#include <string>

#include "kovali/companion/muse_systems.hpp"

namespace kovali::muse {

namespace ecs = engine::ecs;
using engine::input::KeyCode;

namespace {

constexpr double kGreetingDelay = 6.0;
constexpr std::size_t kNotesPerPage = 4;

nlohmann::json request(std::string_view action) {
    return nlohmann::json{{"action", action}};
}

nlohmann::json setting(std::string_view key, nlohmann::json value) {
    return nlohmann::json{{"action", "set"}, {key, std::move(value)}};
}

// Cycles quiet, conversational, chatty and back to quiet; an unknown value also becomes quiet.
std::string next_initiative(std::string_view now) {
    if (now == "quiet")
        return "conversational";
    if (now == "conversational")
        return "chatty";
    return "quiet";
}

// The companion conversation, its transcript started afresh from the profile's history.
void open_chat(dialogue::Conversation& conv, const Profile& profile) {
    // The old conversation is closed before its target is overwritten, and clearing the lines
    // keeps a reopening from repeating the history.
    conv.close();
    conv.target = companion_target;
    conv.name = profile.name;
    conv.lines.clear();
    for (std::string& line : profile.history_lines())
        conv.push_line(std::move(line));
    conv.status = std::string(kOpenedStatus);
}

// The id of the atlas region under the local player, or "" when there is none.
std::string player_region(const WorldState& world, const city_stream::CityStream* city,
                          PlayerPlaces& players) {
    if (city == nullptr || !city->atlas || !world.local_player)
        return "";
    for (auto [player, transform] : players) {
        if (player.id != *world.local_player)
            continue;
        const auto* region =
            city->atlas->region_at({transform.translation.x, transform.translation.z});
        return region != nullptr ? region->id : "";
    }
    return "";
}

}  // namespace

// Keys, the HUD's request and the Chat button only gather into toggle, applied once after them, so
// F8 and a click in one frame flip the panel once. The greeting and the region remark follow
// because they depend on the resulting state.
void controls(std::optional<ecs::Res<npc::Keyboard>> keys,
              ecs::Query<const engine::window::Window&> windows, ecs::Res<WorldState> world_res,
              std::optional<ecs::Res<network::Bridge>> bridge_res,
              ecs::Res<engine::time::RealTime> clock, std::optional<ecs::Res<Settings>> settings,
              std::optional<ecs::Res<city_stream::CityStream>> city, ecs::ResMut<Muse> muse_res,
              ecs::ResMut<NpcUi> ui_res, Buttons buttons, PlayerPlaces players,
              std::optional<ecs::ResMut<KeyboardOwner>> owner) {
    Muse& muse = *muse_res;
    NpcUi& npc = *ui_res;
    // Stands ahead of the early returns: its destructor reports at each exit, after the changes to
    // conv and muse.
    const npc::KeyboardReport report{owner, npc, &muse};
    // Written by the chat's keys, which run after these: last frame's line.
    const bool chat_typing = owner && (*owner).read().chat_typing;
    dialogue::Conversation& conv = npc.conversation;
    const WorldState& world = *world_res;
    const network::Bridge* bridge = bridge_res ? &**bridge_res : nullptr;
    const double now = clock->elapsed_secs_f64();
    const auto pressed = [&](KeyCode key) { return keys && (*keys)->just_pressed(key); };
    const auto stop_speech = [&] {
        if (bridge != nullptr)
            (void)bridge->send(network::Command::StopSpeech{});
    };

    // Cleared ahead of the readiness check, so last frame's flag does not linger while the world
    // is not ready.
    muse.just_opened = false;
    if (!world.world_ready)
        return;

    // Remembered only once queued, so that a refused request is asked again next frame.
    if (world.local_player != muse.profile_for && muse.send(bridge, request("profile")).queued)
        muse.profile_for = world.local_player;

    bool focused = false;
    for (const engine::window::Window& window : windows)
        focused = focused || window.focused;
    bool toggle = false;
    if (focused) {
        // B opens the panel from no conversation or from a companion one whose panel is closed,
        // and not during typing, where it is a letter. F8 has no such conditions and also closes
        // the panel.
        const bool companion_closed = conv.target == companion_target && !muse.open;
        if (pressed(KeyCode::KeyB) && (!conv.target || companion_closed) && !chat_typing)
            toggle = true;
        else if (pressed(KeyCode::F8))
            toggle = true;
    }
    if (muse.open_request) {
        muse.open_request = false;
        // A request can open the panel but not close it: with the panel already open, toggle keeps
        // its value.
        toggle = toggle || !muse.open;
    }
    if (focused && pressed(KeyCode::F9)) {
        muse.hidden = !muse.hidden;
        if (muse.hidden) {
            stop_speech();
            muse.open = false;
            if (conv.target == companion_target)
                conv.close();
        }
    }

    for (auto [interaction, control] : buttons) {
        if (interaction != engine::ui::Interaction::pressed)
            continue;
        switch (control) {
            case Control::Chat:
                toggle = true;
                break;
            // This and the next two cases only ask: muse.profile is unchanged here, so a second
            // click before a new profile arrives sends the same value.
            case Control::Face:
                (void)muse.send(bridge, setting("face", muse.profile.face == 0 ? 1U : 0U));
                break;
            case Control::Voice:
                (void)muse.send(bridge,
                                setting("voice", muse.profile.voice == "ryan" ? "vivian" : "ryan"));
                break;
            case Control::Chatter:
                (void)muse.send(bridge,
                                setting("initiative", next_initiative(muse.profile.initiative)));
                break;
            case Control::Memories:
                muse.memories = !muse.memories;
                break;
            case Control::Notes: {
                muse.memories = true;
                // Rounds up: 9 notes make (9 + 3) / 4 = 3 pages, and page 2 wraps to 0. Without
                // notes the division gives 0, and the floor of 1 keeps the modulo below from
                // dividing by zero.
                const std::size_t pages = std::max<std::size_t>(
                    1, (muse.profile.notes.size() + kNotesPerPage - 1) / kNotesPerPage);
                muse.notes_page = (muse.notes_page + 1) % pages;
                break;
            }
            case Control::Mute:
                conv.muted = !conv.muted;
                // Moves the conversation past NpcUi::audio_generation, which marks the current
                // speech state as an earlier generation's; unmuting does this too.
                ++conv.generation;
                stop_speech();
                break;
        }
    }

    if (focused && pressed(KeyCode::Escape)) {
        muse.open = false;
        muse.memories = false;
    }

    if (toggle) {
        stop_speech();
        muse.open = !muse.open;
        muse.hidden = false;
        if (muse.open) {
            muse.just_opened = true;
            open_chat(conv, muse.profile);
        } else if (conv.target == companion_target) {
            conv.close();
        }
    }

    if (settings && (*settings)->config.smoke_muse && !muse.greeted && muse.has_profile &&
        world.assets_ready && now > kGreetingDelay) {
        // Keeps this to one greeting. The line is not sent here: submit_requested has the talk
        // panel's controls, later in the chain, send it as if typed.
        muse.greeted = true;
        muse.open = true;
        conv.close();
        conv.target = companion_target;
        conv.name = muse.profile.name;
        conv.input = "Hello! What should we explore together?";
        npc.submit_requested = true;
    }

    const bool chat_free = !conv.target || (conv.target == companion_target && !muse.open);
    // last_observe starts at -90, so the first remark needs no wait; after one at 100 s the next
    // comes past 190 s. Returning before the region lookup leaves last_region alone, so a region
    // entered during the wait still counts as new afterwards if the player stays.
    if (!muse.has_profile || muse.hidden || !chat_free || conv.awaiting ||
        muse.profile.initiative == "quiet" || now - muse.last_observe <= kObserveSpacing)
        return;
    std::string region = player_region(world, city ? &**city : nullptr, players);
    if (muse.last_region.empty()) {
        // The first region is taken without comment.
        muse.last_region = std::move(region);
        return;
    }
    // Outside the regions last_region is kept, so stepping out and back into the same one is no
    // new visit.
    if (region.empty() || region == muse.last_region)
        return;
    // Recorded before the send and whatever its result, so a refused request still uses up this
    // region and the spacing.
    muse.last_region = std::move(region);
    muse.last_observe = now;
    conv.input.clear();
    const Muse::Sent sent = muse.send(bridge, request("observe"));
    conv.start(companion_target, muse.profile.name, sent.id);
    // A remark has no player line, so a bare "You: " at the end, from the empty input, is removed.
    if (!conv.lines.empty() && conv.lines.back() == "You: ")
        conv.lines.pop_back();
    npc.request_sent_at = now;
}

}  // namespace kovali::muse
