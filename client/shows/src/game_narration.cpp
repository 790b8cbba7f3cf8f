/*
 * Speaks a game's rules, the announcer's cues and the server's spoken winner, one line at a time,
 * and captions them in a panel. Start-up reads the clip lists and the mute choice and builds the
 * panel; each Update then runs the buttons, the voice and the panel in that order. They share
 * RulesVoice: the buttons leave requests in it, the voice consumes them, the panel reads the
 * result. A line moves from the queue to `current`, where it waits for its audio, and then plays.
 * Winner audio comes in through AnnouncementQueue, filled in PreUpdate.
 */
#include "kovali/shows/game_narration.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <engine/audio/playback.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/log/log.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/gameplay/kind.hpp"
#include "kovali/kernel/assets_io.hpp"
#include "kovali/kernel/core.hpp"
#include "kovali/kernel/layout_nodes.hpp"
#include "kovali/kernel/line_safe.hpp"
#include "kovali/kernel/prefs.hpp"
#include "kovali/text/utf8.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

namespace game_narration {

namespace {

namespace ui = engine::ui;
using kovali_gameplay::RuleClip;
using kovali_gameplay::RulesManifest;
using narration_state::Cue;

// The announcer's clips in the order start-up loads them.
constexpr std::array<std::string_view, 12> announcer_keys = {
    "attention", "count_5",     "count_4",    "count_3", "count_2", "count_1",
    "begin",     "ten_seconds", "eliminated", "ended",   "winner",  "no_winner"};

constexpr const char* loading_status = "Loading spoken rules\u2026";
constexpr const char* rules_unavailable = "Rules audio unavailable / P shows instructions";
constexpr const char* audio_unavailable = "Announcer audio unavailable / P shows instructions";

// A file that cannot be read, is not UTF-8 or does not parse gives an empty map. Callers then
// simply find no clip for a key; there is no error to handle.
std::map<std::string, RuleClip> manifest_clips(
    const std::filesystem::path& root, const char* relative,
    std::expected<RulesManifest, std::string> (*parse)(std::string_view)) {
    const auto bytes = assets_io::read(root, relative);
    if (!bytes)
        return {};
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!text::is_valid_utf8(text))
        return {};
    auto manifest = parse(text);
    return manifest ? std::move(manifest->clips) : std::map<std::string, RuleClip>{};
}

// A clip of 2,000 ms may play for 3.5 s before it is cut off. Its audio gets 0.6 s to load, so a
// cue that would come late is dropped.
VoiceLine announcer_line(const AudioHandle& audio, const RuleClip& clip, std::string_view key) {
    return {audio, clip.text, std::string(key),
            static_cast<double>(clip.duration_ms) / 1000.0 + 1.5, 0.6};
}

// The spoken winner's longest playing time: its byte length as 48,000 bytes a second, 1..12 s,
// plus 2.
double spoken_wait(std::size_t bytes) {
    // 96,000 bytes count as 2 s and give 4 s; 10,000 bytes are raised to 1 s and give 3 s;
    // anything from 576,000 bytes up gives 14 s.
    return std::clamp(static_cast<double>(bytes) / 48000.0, 1.0, 12.0) + 2.0;
}

std::uint64_t seconds_left(std::uint64_t remaining_ms, double observed_at, double now) {
    // An observation time later than now counts as no time passed.
    const std::uint64_t elapsed = whole_ms(std::max(0.0, now - observed_at));
    // The comparison keeps the unsigned subtraction from wrapping to a huge value once the phase
    // has run out.
    const std::uint64_t left = remaining_ms > elapsed ? remaining_ms - elapsed : 0;
    // Rounded up: 4,001 ms left is 5 s, 4,000 ms is 4 s, and 0 comes only when nothing is left.
    return left / 1000 + (left % 1000 != 0 ? 1 : 0);
}

}  // namespace

// Each key returned is also in announcer_keys, which is what start-up loads; a new cue needs an
// entry in both.
std::string_view key_of(Cue cue) {
    switch (cue.tag) {
        case Cue::Tag::Attention:
            return "attention";
        case Cue::Tag::Count:
            switch (cue.number) {
                case 2:
                    return "count_2";
                case 3:
                    return "count_3";
                case 4:
                    return "count_4";
                case 5:
                    return "count_5";
                // Takes 1 and also every number outside 2 to 5.
                default:
                    return "count_1";
            }
        case Cue::Tag::Begin:
            return "begin";
        case Cue::Tag::TenSeconds:
            return "ten_seconds";
        case Cue::Tag::Eliminated:
            return "eliminated";
        case Cue::Tag::Ended:
            return "ended";
        case Cue::Tag::Winner:
            return "winner";
        case Cue::Tag::NoWinner:
            return "no_winner";
    }
    return "attention";
}

namespace {

// Keeps the radio's duck in step with the voice however the system returns.
struct DuckWrite {
    // Both are references, so the guard must be declared after what it watches. Its destructor
    // runs at the end of the system and so sees the voice as the system left it.
    const RulesVoice& voice;
    std::optional<ecs::ResMut<RadioDuck>>& duck;
    DuckWrite(const RulesVoice& v, std::optional<ecs::ResMut<RadioDuck>>& d) : voice(v), duck(d) {}
    DuckWrite(const DuckWrite&) = delete;
    DuckWrite& operator=(const DuckWrite&) = delete;
    ~DuckWrite() {
        // Read first and written only on a difference, so the duck is not touched in frames where
        // nothing changed.
        if (duck && (*duck).read().speaking != voice.audible())
            (*duck)->speaking = voice.audible();
    }
};

}  // namespace

// Silences everything: the line playing, the one waiting for its audio and the whole queue. The
// status text and an awaited winner are left alone, so a caller that wants those gone clears them
// itself.
void stop(ecs::Commands& commands, PlaybackQuery& playing, RulesVoice& voice) {
    for (auto [entity, sink] : playing) {
        // The sink can be absent; the entity is despawned either way.
        if (sink)
            sink->stop();
        commands.entity(entity).despawn();
    }
    voice.queue.clear();
    voice.current.reset();
    voice.playing = false;
}

void setup(ecs::Commands commands, std::optional<ecs::Res<Settings>> settings,
           std::optional<ecs::ResMut<engine::asset::AssetServer>> server,
           std::optional<ecs::Res<RadioConnection>> radio, ecs::ResMut<RulesVoice> voice,
           std::optional<ecs::ResMut<RadioDuck>> duck) {
    RulesVoice& v = *voice;
    const DuckWrite keep_duck{v, duck};
    const std::optional<std::filesystem::path> override_root =
        settings ? (*settings)->config.assets : std::nullopt;
    // Without an asset root both clip lists stay empty. The panel is built all the same, and a
    // request for rules then ends in the unavailable text.
    if (const auto root = core::current_asset_root(override_root)) {
        v.rules = manifest_clips(*root, "audio/game-rules/manifest.json", &RulesManifest::parse);
        const auto clips =
            manifest_clips(*root, "audio/announcer/manifest.json", &RulesManifest::parse_announcer);
        // The announcer's short clips are loaded now, because their cues allow little loading
        // time; the rules clips are loaded when a game first needs them. A key missing from the
        // manifest is skipped, and its cue stays silent.
        if (server)
            for (const std::string_view key : announcer_keys)
                if (const auto it = clips.find(std::string(key)); it != clips.end())
                    v.announcer_clips.emplace(
                        key, std::pair{(*server)->load<engine::audio::AudioClip>(
                                           fmt::format("audio/announcer/{}.wav", key)),
                                       it->second});
    }
    std::printf("ANNOUNCER_READY rules=%zu lines=%zu\n", v.rules.size(), v.announcer_clips.size());
    // Flushed at once, as stdout may be fully buffered when it is not a terminal.
    std::fflush(stdout);

    // The choice is kept beside the radio's preference file. Without that path the mute button
    // still works, but its setting lasts for this run only.
    if (radio && !(*radio)->preference_path.empty()) {
        v.preferences_path = (*radio)->preference_path.parent_path() / preferences_file;
        if (const auto text = prefs::read_small(*v.preferences_path, preferences_limit))
            v.narration.muted = narration_prefs::muted_in(*text);
    }

    using ui::Val;
    ui::Node root;
    root.position_type = ui::PositionType::absolute;
    root.left = Val::Percent(24.0F);
    // Above the band of the movement-pause hint, which the caption would otherwise cover.
    root.bottom = Val::Px(8.0F + layout::hint_band);
    root.max_width = Val::Percent(52.0F);
    root.padding = ui::UiRect::px(10.0F, 10.0F, 6.0F, 6.0F);
    root.border = ui::UiRect::all(Val::Px(1.0F));
    root.flex_direction = ui::FlexDirection::column;
    root.row_gap = Val::Px(5.0F);
    ecs::EntityCommands panel =
        commands.spawn(root, Panel{}, ui::BorderRadius::px(9.0F),
                       ui::BackgroundColor{ui::Color::srgb(0.025F, 0.04F, 0.075F, 0.94F)},
                       ui::BorderColor{ui::Color::srgb(0.15F, 0.5F, 0.65F, 1.0F)}, ui::ZIndex{75},
                       ui::UiVisibility{ui::Visibility::hidden});
    ui::Node row;
    row.flex_direction = ui::FlexDirection::row;
    row.column_gap = Val::Px(8.0F);
    row.align_items = ui::AlignItems::center;
    // The row has its own marker so that update_ui can take the buttons out of the layout while
    // the caption stays.
    ecs::EntityCommands controls_row = panel.spawn_child(row, ControlRow{});
    const std::pair<Control, Caption> buttons[] = {{Control::Mute, Caption::MuteLabel},
                                                   {Control::Replay, Caption::ReplayLabel}};
    for (const auto& [control, caption] : buttons) {
        ui::Node button;
        button.padding = ui::UiRect::px(8.0F, 8.0F, 4.0F, 4.0F);
        ecs::EntityCommands b = controls_row.spawn_child(
            button, ui::Button{}, control, ui::BorderRadius::px(5.0F),
            ui::BackgroundColor{ui::Color::srgb(0.045F, 0.15F, 0.23F, 1.0F)});
        // These are only starting texts: update_ui replaces "ANNOUNCER: ON" if the stored choice
        // was muted.
        b.spawn_child(
            ui::Node{},
            ui::Text::of(control == Control::Mute ? "ANNOUNCER: ON" : "REPLAY RULES",
                         ui::TextFont::sized(12.0F), ui::Color::srgb(0.78F, 0.93F, 1.0F, 1.0F)),
            caption);
    }
    panel.spawn_child(
        ui::Node{},
        ui::Text::of("", ui::TextFont::sized(16.0F), ui::Color::srgb(0.92F, 0.95F, 1.0F, 1.0F)),
        Caption::Line);
}

// The Changed filter passes a button only when its interaction was written, so holding it down
// does not repeat the press.
void controls(
    ecs::Query<const ui::Interaction&, const Control&, ecs::Changed<ui::Interaction>> buttons,
    ecs::ResMut<RulesVoice> voice, std::optional<ecs::ResMut<RadioDuck>> duck) {
    const DuckWrite keep_duck{*voice, duck};
    for (auto [interaction, control] : buttons) {
        if (interaction != ui::Interaction::pressed)
            continue;
        if (control == Control::Replay) {
            // Only noted here; update_voice has the commands and the asset server that speaking
            // needs.
            voice->replay_requested = true;
            continue;
        }
        RulesVoice& v = *voice;
        // The new choice holds from this point, even if saving it below fails; mute_changed tells
        // update_voice to cut off what is being said.
        v.narration.muted = !v.narration.muted;
        v.mute_changed = true;
        if (!v.preferences_path)
            continue;
        const std::string text = narration_prefs::preference_text(v.narration.muted);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        if (!prefs::write_small(*v.preferences_path, {bytes, text.size()}))
            engine::log::warn("game_narration", "Announcer preference could not be saved");
    }
}

void update_voice(ecs::Commands commands,
                  std::optional<ecs::ResMut<engine::asset::AssetServer>> server,
                  std::optional<ecs::ResMut<engine::asset::Assets<engine::audio::AudioClip>>> clips,
                  std::optional<ecs::Res<engine::time::RealTime>> real, ecs::Res<WorldState> world,
                  ecs::Res<ArcadeState> arcade_state, ecs::Res<AnnouncementQueue> announcements,
                  std::optional<ecs::Res<network::Bridge>> bridge, ecs::ResMut<RulesVoice> voice,
                  PlaybackQuery playing, std::optional<ecs::ResMut<RadioDuck>> duck) {
    RulesVoice& v = *voice;
    const DuckWrite keep_duck{v, duck};
    const double now = real ? (*real)->elapsed_secs_f64() : 0.0;
    const ArcadeState& arcade = *arcade_state;
    const protocol::RoundState& round = arcade.round;
    const bool ready = world->world_ready;

    // 1-2: what the two machines say.
    const std::uint64_t elapsed_ms =
        arcade.view ? arcade.view->elapsed_ms : std::numeric_limits<std::uint64_t>::max();
    // With no view the elapsed time is the largest 64-bit value rather than 0, which would read as
    // a game that has just begun.
    narration_state::NarrationAction action = v.narration.observe(
        ready, arcade.joined, round.round_id, round.game_id, round.phase, elapsed_ms);
    // Stays empty when the local player is unknown or not among the round's participants.
    std::optional<std::int32_t> status;
    if (arcade.local_player)
        for (const protocol::RoundParticipant& p : round.participants)
            if (p.player_id == *arcade.local_player) {
                status = p.status;
                break;
            }
    const narration_state::AnnouncerInput input{
        status,
        round.round_id,
        seconds_left(round.phase_remaining_ms, arcade.observed_at, now),
        round.phase,
        round.announcement,
        ready && kovali_gameplay::Kind::from_id(round.game_id).has_value(),
        arcade.joined};
    // Observed even while muted or before the world is ready. Cues given in such a frame are
    // dropped below, not saved for later.
    const std::vector<Cue> cues = v.announcer.observe(input);

    // 3-4: the panel's requests.
    if (v.mute_changed && v.narration.muted)
        action = narration_state::Stop{};
    // Both flags are cleared whether or not they led to anything, so one press acts once.
    v.mute_changed = false;
    // Checked after the mute, so if both were pressed in one frame a replay that yields a game
    // takes the place of the Stop.
    if (v.replay_requested)
        if (auto game = v.narration.replay())
            action = narration_state::Speak{std::move(*game)};
    v.replay_requested = false;

    // 5: the narration.
    if (std::holds_alternative<narration_state::Stop>(action)) {
        stop(commands, playing, v);
        v.status.clear();
    } else if (const auto* speak = std::get_if<narration_state::Speak>(&action)) {
        // New rules replace whatever was being said or queued, so two narrations never overlap.
        stop(commands, playing, v);
        const std::string& game = speak->game_id;
        if (const auto clip = v.rules.find(game); clip != v.rules.end()) {
            // Handles are kept per game, so a replay reuses the first load. With no asset server
            // and no kept handle the search stays at end() and the status says so.
            auto handle = v.rule_handles.find(game);
            if (handle == v.rule_handles.end() && server)
                handle = v.rule_handles
                             .emplace(game, (*server)->load<engine::audio::AudioClip>(
                                                fmt::format("audio/game-rules/{}.wav", game)))
                             .first;
            if (handle != v.rule_handles.end()) {
                // The rules may run 5 s past their stated length and get 8 s to load, far more
                // than a cue, as their loading may only just have begun.
                v.queue.push_back({handle->second, clip->second.text, game,
                                   static_cast<double>(clip->second.duration_ms) / 1000.0 + 5.0,
                                   8.0});
                v.status = loading_status;
                std::printf("GAME_RULES_QUEUED game=%s round=%s\n", game.c_str(),
                            mission_visuals::line_safe(round.round_id).c_str());
                std::fflush(stdout);
            } else {
                v.status = rules_unavailable;
            }
        } else {
            v.status = rules_unavailable;
        }
    }

    // 6: the announcer's cues.
    if (v.narration.muted || !ready) {
        // Muting or losing the world also gives up an awaited winner, which would otherwise still
        // be spoken.
        v.awaited.reset();
    } else {
        for (const Cue cue : cues) {
            if (cue.tag == Cue::Tag::Winner) {
                // The winner is not queued yet: for 3.5 s from this cue the server's own recording
                // is waited for, with the stock clip as the fallback.
                v.awaited =
                    AwaitedWinner{round.round_id, round.announcement_text, std::nullopt, now + 3.5};
                continue;
            }
            const auto it = v.announcer_clips.find(key_of(cue));
            if (it == v.announcer_clips.end())
                continue;
            VoiceLine line = announcer_line(it->second.first, it->second.second, it->first);
            switch (cue.tag) {
                // These belong to a moment in the round, so they cut off everything, the rules
                // included. In a countdown each number replaces the one before, even if that is
                // still playing.
                case Cue::Tag::Count:
                case Cue::Tag::Begin:
                case Cue::Tag::Ended:
                    stop(commands, playing, v);
                    v.queue.push_back(std::move(line));
                    break;
                case Cue::Tag::TenSeconds:
                    // Spoken only if no line is playing or loading; otherwise it is dropped, since
                    // queued it would come too late to be true.
                    if (!v.playing && !v.current)
                        v.queue.push_back(std::move(line));
                    break;
                default:
                    // The remaining cues wait for their turn in the queue.
                    v.queue.push_back(std::move(line));
            }
        }
    }

    // 7-8: the server's spoken winner.
    std::vector<Announcement> arrived = announcements->take();
    // Moved out of the voice and put back only while still waiting. Every other path, a changed
    // round included, thereby ends the wait.
    if (std::optional<AwaitedWinner> awaited = std::exchange(v.awaited, std::nullopt)) {
        std::optional<VoiceLine> line;
        bool decided = true;
        if (awaited->round_id == round.round_id) {
            // The send comes last in the condition, so it runs only when there is a URL and a
            // bridge. If it fails, `requested` stays empty and the next frame tries again; once it
            // succeeds the URL is not asked for twice.
            if (!awaited->requested && !round.announcement_audio_url.empty() && bridge &&
                (*bridge)->send(
                    network::Command{network::Command::Announcement{round.announcement_audio_url}}))
                awaited->requested = round.announcement_audio_url;
            // Matched by URL, so a late answer to some other request is not taken for this winner.
            const auto found = awaited->requested
                                   ? std::ranges::find_if(arrived,
                                                          [&](const Announcement& a) {
                                                              return a.url == *awaited->requested;
                                                          })
                                   : arrived.end();
            bool fallback = false;
            if (found != arrived.end()) {
                // A failed download, bytes that are no audio clip and a missing clip store all
                // lead to the stock clip.
                if (found->result && clips) {
                    const network::SharedBytes& bytes = *found->result;
                    auto clip = engine::audio::AudioClip::from_bytes(bytes);
                    if (clip) {
                        const std::size_t size = bytes->size();
                        line = VoiceLine{(*clips)->add(std::move(*clip)),
                                         round.announcement_text.empty() ? awaited->text
                                                                         : round.announcement_text,
                                         "winner_named", spoken_wait(size), 1.0};
                    } else {
                        engine::log::warn("game_narration", "Winner announcement unavailable: {}",
                                          clip.error());
                        fallback = true;
                    }
                } else {
                    if (!found->result)
                        engine::log::warn("game_narration", "Winner announcement unavailable: {}",
                                          found->result.error());
                    fallback = true;
                }
                arrived.erase(found);
            } else if (now > awaited->deadline) {
                // Also the way out when no URL ever came: a cue at 10.0 s falls back in the first
                // frame after 13.5 s.
                fallback = true;
            } else {
                // Kept as it is, the URL already asked for included, until it comes or the
                // deadline passes.
                v.awaited = std::move(awaited);
                decided = false;
            }
            // The awaited text is still intact here, because the branch that moves it away leaves
            // `fallback` false.
            if (fallback)
                if (const auto it = v.announcer_clips.find("winner");
                    it != v.announcer_clips.end()) {
                    VoiceLine fb = announcer_line(it->second.first, it->second.second, "winner");
                    // The voice says the stock words while the caption shows the server's text.
                    if (!awaited->text.empty())
                        fb.text = awaited->text;
                    line = std::move(fb);
                }
        }
        if (decided && line)
            v.queue.push_back(std::move(*line));
    }

    // 9: the line playing ends or is cut off.
    if (v.playing) {
        const double d = now - v.started;
        const bool has_entity = playing.begin() != playing.end();
        // Playback despawns its entity when it ends, so a missing entity means the line is over.
        // The first 0.4 s are excepted, as a new entity may not be in the query yet. With an
        // entity present, only passing `wait` ends the line.
        const bool over = has_entity ? d > v.wait : (d > 0.4 || d > v.wait);
        if (over) {
            for (auto [entity, sink] : playing) {
                if (sink)
                    sink->stop();
                commands.entity(entity).despawn();
            }
            v.playing = false;
            v.status.clear();
        }
    }

    // 10: the next line.
    if (!v.playing && !v.current && !v.queue.empty()) {
        // The loading time is counted from here, not from when the line was queued, so a long
        // queue does not use it up.
        v.current = PendingLine{std::move(v.queue.front()), now};
        v.queue.pop_front();
        // Set already now, so the words can be read while the audio loads.
        v.caption = v.current->line.text;
    }

    // 11: its audio starts, or it is given up.
    if (v.current && !v.playing) {
        const VoiceLine& line = v.current->line;
        // A winner's recording was added straight to the store, so it has no file load to wait
        // for.
        const bool loaded = clips && (*clips)->contains(line.audio.id());
        if (loaded) {
            engine::audio::PlaybackSettings settings = engine::audio::PlaybackSettings::despawn();
            settings.volume = 0.9F;
            commands.spawn(RulesPlayback{}, engine::audio::AudioPlayer::from_clip(line.audio),
                           settings);
            std::printf("ANNOUNCER_SAYS %s / %s\n", line.key.c_str(),
                        mission_visuals::line_safe(line.text).c_str());
            std::fflush(stdout);
            v.playing = true;
            v.started = now;
            v.wait = line.wait;
            v.caption = line.text;
            v.status = "ANNOUNCER";
            // Must come last: `line` refers into `current`, so its text and wait have to be copied
            // out before.
            v.current.reset();
        } else {
            // With no asset server nothing more can arrive, so the line is given up at once
            // instead of after its load_wait.
            const bool failed = !server || (*server)->load_state(line.audio.untyped_id()) ==
                                               engine::asset::LoadState::Failed;
            if (failed || now - v.current->since > line.load_wait) {
                // Only this line is dropped; the next in the queue gets its turn in the following
                // frame.
                v.current.reset();
                v.status = audio_unavailable;
            }
        }
    }
}

void update_ui(ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade, ecs::Res<RulesVoice> voice,
               ecs::Query<ui::UiVisibility&, ecs::With<Panel>> panels,
               ecs::Query<ui::Node&, ecs::With<ControlRow>> rows,
               ecs::Query<const Caption&, ui::Text&> captions) {
    const RulesVoice& v = *voice;
    const protocol::RoundState& round = arcade->round;
    const bool ready = world->world_ready;
    // Holds in phases 1 to 3 of a known game that has a rules clip. Muting does not affect it, so
    // the button that turns the announcer back on stays in reach.
    const bool rules = ready && !round.round_id.empty() &&
                       kovali_gameplay::Kind::from_id(round.game_id).has_value() &&
                       v.rules.contains(round.game_id) && round.phase >= 1 && round.phase <= 3;
    // Outside those phases the panel shows only while an unmuted line is loading or playing.
    const bool visible =
        rules || (ready && !v.narration.muted && (v.playing || v.current.has_value()));
    const ui::Visibility wanted = visible ? ui::Visibility::inherited : ui::Visibility::hidden;
    for (ecs::Mut<ui::UiVisibility> visibility : panels)
        if (visibility.read().value != wanted)
            visibility->value = wanted;
    // A display of none also frees the row's space, so the panel shrinks to the caption.
    const ui::Display display = rules ? ui::Display::flex : ui::Display::none;
    for (ecs::Mut<ui::Node> node : rows)
        if (node.read().display != display)
            node->display = display;
    // While muted the status is shown even if a line is playing; otherwise it fills the gaps
    // between lines, which is where the unavailable texts appear.
    const bool quiet = v.narration.muted || (!v.playing && !v.current);
    for (auto [caption, text] : captions) {
        std::string wanted_text;
        switch (caption) {
            case Caption::MuteLabel:
                wanted_text = v.narration.muted ? "ANNOUNCER: OFF" : "ANNOUNCER: ON";
                break;
            case Caption::ReplayLabel:
                wanted_text = "REPLAY RULES";
                break;
            case Caption::Line:
                wanted_text = quiet ? v.status : v.caption;
                break;
        }
        // Compared through read() first, so the text is written to only when its words differ.
        const ui::Text& current = text.read();
        if (current.spans.size() == 1 && current.spans[0].text == wanted_text)
            continue;
        ui::Text& next = *text;
        // Shrinking to one span keeps the first one's font and colour; only its words are
        // replaced.
        next.spans.resize(1);
        next.spans[0].text = std::move(wanted_text);
    }
}

}  // namespace game_narration

void game_narration::intake(ecs::MessageReader<world::MirrorEvent> events,
                            ecs::Res<AnnouncementQueue> announcements) {
    using world::MirrorEvent;
    // Handled in order of arrival, so a recording followed by a disconnect in the same batch is
    // discarded, while one that comes after it is kept.
    for (const MirrorEvent& event : events.read()) {
        if (const auto* arrived = std::get_if<MirrorEvent::Announcement>(&event.kind))
            announcements->offer(Announcement{arrived->url, arrived->result});
        else if (std::holds_alternative<MirrorEvent::Disconnected>(event.kind))
            announcements->clear();
    }
}

void GameNarrationPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    // Each resource is inserted only when absent, so a state the app has set up beforehand
    // survives.
    if (app.world().get_resource<RulesVoice>() == nullptr)
        app.insert_resource(RulesVoice{});
    if (app.world().get_resource<RadioDuck>() == nullptr)
        app.insert_resource(RadioDuck{});
    if (app.world().get_resource<AnnouncementQueue>() == nullptr)
        app.insert_resource(AnnouncementQueue{});
    app.add_message<world::MirrorEvent>();
    // Known here too, so that the intake also orders in an app without the world's receiver.
    app.configure_sets(engine::app::PreUpdate, ecs::set<WorldReceiveSet>());
    // Ordered after the receiver, so a recording that came in this frame can already be found by
    // this frame's update_voice.
    app.add_systems(engine::app::PreUpdate,
                    ecs::system<&game_narration::intake>().after<WorldReceiveSet>());
    app.add_systems(engine::app::Startup,
                    ecs::system<&game_narration::setup>().in_set<NarrationSet>());
    // Chained so that a button press is acted on by the voice and shown by the panel within one
    // frame.
    app.add_systems(engine::app::Update, ecs::chain(ecs::system<&game_narration::controls>(),
                                                    ecs::system<&game_narration::update_voice>(),
                                                    ecs::system<&game_narration::update_ui>())
                                             .in_set<NarrationSet>());
}

}  // namespace kovali
