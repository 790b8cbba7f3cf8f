/*
 * Runs the radio panel: buttons change RadioUiState, a worker is handed jobs, and a player entity
 * voices the buffer that goes with the current job. RadioUiState::request() joins these: it
 * cancels the old buffer, posts a job under a new generation number and asks for playback to
 * restart. Each frame controls() turns presses into requests, poll_worker() takes in the worker's
 * events and replaces the player, and update_ui() shows the result. State, job and player hold
 * handles to one shared buffer, so cancelling it through one reaches them all.
 */
#include "kovali/radio/radio.hpp"

#include "kovali/kernel/keyboard_owner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <engine/asset/assets.hpp>
#include <engine/audio/playback.hpp>
#include <engine/audio/sink.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/schedule.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/key_code.hpp>
#include <engine/input/mouse.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/kernel/fatal.hpp"
#include "kovali/kernel/prefs.hpp"
#include "kovali/portal/origin_folders.hpp"
#include "kovali/radio/audio_source.hpp"
#include "kovali/radio/catalog.hpp"

namespace kovali {

namespace ecs = engine::ecs;
namespace ui = engine::ui;
using engine::input::KeyCode;
using radio_panel::Control;
using radio_panel::Panel;
using radio_panel::Playback;
using radio_panel::Status;
using ui::Val;

RadioConnection RadioConnection::make(std::string origin, std::optional<std::filesystem::path> ca) {
    RadioConnection connection{std::move(origin), {}, std::move(ca)};
    // Reads the member because the parameter was moved from above. Without a folder the path stays
    // empty, which setup() and save() take to mean that nothing is kept.
    if (auto folder = portal_client::cache_root_for_origin(connection.origin))
        connection.preference_path = *folder / "radio-preferences.json";
    return connection;
}

// Starts over from the current station, track and start position, so callers set those first. With
// no station or no worker it only stops what was playing.
void RadioUiState::request() {
    // Cancelling ends the mixer's reader and makes push() refuse further blocks, so both sides let
    // go of the old buffer.
    if (auto old = std::exchange(pcm, std::nullopt))
        old->cancel();
    // Events from earlier jobs now carry an older number, and poll_worker() skips them.
    ++generation;
    // Drops a job still waiting in the slot, so switching off does not leave an old station to be
    // started later.
    if (worker) {
        std::lock_guard guard(worker->jobs->lock);
        worker->jobs->job.reset();
    }
    if (preferences.station && worker) {
        radio::RadioPcm fresh;
        {
            // The job's copy of the handle shares its queue with the one kept in pcm: what is
            // pushed through one is played and counted through the other.
            std::lock_guard guard(worker->jobs->lock);
            worker->jobs->job =
                radio::Job{*preferences.station, fresh, generation, track_index, start_seconds};
        }
        pcm = std::move(fresh);
        status = "Tuning in...";
        // No Commands are at hand here, so the player is replaced by poll_worker(), which clears
        // this flag.
        restart_playback = true;
    } else {
        status = "Radio off";
    }
}

bool stop_radio(RadioUiState& state) {
    // Cancelled before the stop, so a worker busy with this buffer can notice and give up within
    // the time allowed.
    if (state.pcm)
        state.pcm->cancel();
    if (!state.worker)
        return true;
    return radio::stop_worker(*state.worker, std::chrono::milliseconds(250));
}

namespace radio_panel {

namespace {

constexpr ui::Color kText = ui::Color::srgb(0.82f, 0.92f, 0.98f, 1.0f);
constexpr ui::Color kChosen = ui::Color::srgb(0.32f, 0.09f, 0.32f, 1.0f);
constexpr ui::Color kHovered = ui::Color::srgb(0.08f, 0.25f, 0.32f, 1.0f);
constexpr ui::Color kIdle = ui::Color::srgb(0.065f, 0.105f, 0.18f, 1.0f);

ui::Text label(std::string text, float size, ui::Color color = kText) {
    return ui::Text::of(std::move(text), ui::TextFont::sized(size), color);
}

// Whole seconds, rounded toward zero; negative (or not a number) is 0.
std::uint64_t whole_seconds(double seconds) {
    // Written as a negation so that NaN, for which every comparison is false, also gives 0.
    if (!(seconds > 0.0))
        return 0;
    // The cap lies just under 2^64, about 1.845e19; converting a larger double to the integer
    // would be undefined.
    return static_cast<std::uint64_t>(std::min(seconds, 1.8e19));
}

// Lowers the volume only while speech is on. The stored preference is untouched, so the old level
// returns by itself.
float playback_volume(const RadioUiState& state, const RadioDuck* duck) {
    const float volume = state.preferences.volume;
    return duck != nullptr && duck->speaking ? volume * kDuck : volume;
}

void save(const std::optional<ecs::Res<RadioConnection>>& connection, const RadioUiState& state) {
    if (connection && !(*connection)->preference_path.empty())
        radio::save_preferences((*connection)->preference_path, state.preferences);
}

}  // namespace

std::string status_text(const RadioUiState& state) {
    const double played = state.pcm ? state.pcm->played_seconds() : 0.0;
    // played_seconds() counts from the start of the current buffer, not of the track. After a seek
    // to 90 with 12.7 seconds played this is 102, shown as 01:42.
    const std::uint64_t position = whole_seconds(state.start_seconds + played);
    const std::uint64_t duration = whole_seconds(state.duration_seconds);
    // Rounded, not cut off, since repeated 0.05 steps can land a hair under a whole percent.
    const auto percent = static_cast<long>(std::lround(state.preferences.volume * 100.0f));
    return fmt::format("{}\n{:02}:{:02} / {:02}:{:02}   \u2022   Volume {}%", state.status,
                       position / 60, position % 60, duration / 60, duration % 60, percent);
}

// Restores preferences, makes sure there is a worker and builds the panel. Without a connection
// the panel is still built, but no worker is started here.
void setup(ecs::Commands commands, ecs::ResMut<RadioUiState> state,
           std::optional<ecs::Res<RadioConnection>> connection) {
    if (connection) {
        const RadioConnection& c = **connection;
        if (!c.preference_path.empty()) {
            if (auto text = prefs::read_small(c.preference_path, radio::kPreferenceFileLimit))
                if (auto read = radio::read_preferences(*text))
                    state->preferences = *read;
        }
        // A worker handed in before start-up (a test's stand-in) is kept.
        if (!state->worker)
            state->worker = radio::start_worker(
                radio::WorkerSettings{c.origin, c.ca},
                [](const std::string& reason) { crash_handling::fatal(reason); });
        // Comes after both steps above: it needs the restored station and a worker to resume the
        // last choice. With no saved station it just sets the status to off.
        state->request();
    }

    ui::Node panel;
    panel.position_type = ui::PositionType::absolute;
    panel.left = Val::Px(18.0f);
    panel.bottom = Val::Px(66.0f);
    panel.width = Val::Px(370.0f);
    panel.max_height = Val::Percent(82.0f);
    panel.padding = ui::UiRect::all(Val::Px(14.0f));
    panel.border = ui::UiRect::all(Val::Px(1.0f));
    panel.flex_direction = ui::FlexDirection::column;
    panel.row_gap = Val::Px(4.0f);
    panel.overflow_y = ui::Overflow::scroll;
    // Starts hidden; update_ui() shows it when the state says open.
    ecs::EntityCommands root = commands.spawn(
        panel, Panel{}, ui::ScrollPosition{}, ui::OwnWheel{},
        ui::UiVisibility{ui::Visibility::hidden},
        ui::BorderColor{ui::Color::srgb(0.12f, 0.42f, 0.55f, 1.0f)}, ui::BorderRadius::px(12.0f),
        ui::BackgroundColor{ui::Color::srgb(0.025f, 0.04f, 0.075f, 0.98f)}, ui::GlobalZIndex{40});
    root.spawn_child(ui::Node{},
                     label("KOVALI AIRWAVES", 20.0f, ui::Color::srgb(0.35f, 0.95f, 1.0f, 1.0f)));
    // The count is fixed text, not taken from kStations, so the two have to be changed together.
    root.spawn_child(ui::Node{}, label("13 stations | original instrumental music", 12.0f));
    root.spawn_child(ui::Node{}, Status{}, label("Radio off", 13.0f));

    ui::Node row;
    row.flex_wrap = ui::FlexWrap::wrap;
    row.row_gap = Val::Px(5.0f);
    row.column_gap = Val::Px(5.0f);
    ecs::EntityCommands buttons = root.spawn_child(row);
    // The values are, in order, kind, station, volume step and seek seconds; those a kind does not
    // use stay 0.
    const std::pair<const char*, Control> controls[] = {
        {"OFF", Control{Control::Kind::off}},
        {"VOL -", Control{Control::Kind::volume, 0, -0.05f}},
        {"VOL +", Control{Control::Kind::volume, 0, 0.05f}},
        {"-15s", Control{Control::Kind::seek, 0, 0.0f, -15.0}},
        {"+15s", Control{Control::Kind::seek, 0, 0.0f, 15.0}},
        {"NEXT >", Control{Control::Kind::next}},
    };
    for (const auto& [text, control] : controls) {
        ui::Node button;
        button.padding = ui::UiRect::px(8.0f, 8.0f, 7.0f, 7.0f);
        // Control sits on the button itself because controls() looks for it beside Interaction on
        // one entity.
        buttons
            .spawn_child(button, ui::Button{}, control, ui::BorderRadius::px(6.0f),
                         ui::BackgroundColor{ui::Color::srgb(0.09f, 0.14f, 0.24f, 1.0f)})
            .spawn_child(ui::Node{}, label(text, 12.0f), ui::FocusPolicy::pass);
    }
    // The index n is stored in the button, and both controls() and update_ui() look the station up
    // by it, so it must stay a valid position in kStations.
    for (std::uint32_t n = 0; n < radio::kStations.size(); ++n) {
        const radio::Station& station = radio::kStations[n];
        ui::Node button;
        button.width = Val::Percent(100.0f);
        button.padding = ui::UiRect::px(10.0f, 10.0f, 3.0f, 3.0f);
        button.justify_content = ui::JustifyContent::space_between;
        ecs::EntityCommands entry =
            root.spawn_child(button, ui::Button{}, Control{Control::Kind::station, n},
                             ui::BorderRadius::px(5.0f), ui::BackgroundColor{kIdle});
        entry.spawn_child(ui::Node{}, label(std::string(station.name), 13.0f),
                          ui::FocusPolicy::pass);
        entry.spawn_child(
            ui::Node{},
            label(std::string(station.genre), 11.0f, ui::Color::srgb(0.5f, 0.73f, 0.82f, 1.0f)),
            ui::FocusPolicy::pass);
    }
}

// Handles the key and button presses, then brings volume and players in line with the state. The
// Changed filter makes a press count once, however long the button is held.
void controls(
    ecs::Commands commands, ecs::Res<engine::input::ButtonInput<KeyCode>> keyboard,
    ecs::ResMut<RadioUiState> state, std::optional<ecs::Res<RadioConnection>> connection,
    std::optional<ecs::Res<RadioDuck>> duck,
    ecs::Query<const ui::Interaction&, const Control&, ecs::Changed<ui::Interaction>> buttons,
    ecs::Query<const Playback&, engine::audio::AudioSink&> sinks,
    ecs::Query<ecs::Entity, const Playback&> playing,
    std::optional<ecs::ResMut<KeyboardOwner>> owner) {
    if (keyboard->just_pressed(KeyCode::F6))
        state->open = !state.read().open;
    // Told on every run, not just on the key press, so the keyboard owner also follows a panel
    // opened or closed elsewhere.
    keyboard::tell(owner, &KeyboardOwner::radio, state.read().open);
    for (auto [interaction, control] : buttons) {
        if (interaction != ui::Interaction::pressed)
            continue;
        RadioUiState& s = *state;
        switch (control.kind) {
            case Control::Kind::off:
                // With the station cleared, request() only cancels; the player entity is removed
                // at the end of this function.
                s.preferences.select(std::nullopt);
                s.start_seconds = 0.0;
                s.request();
                break;
            case Control::Kind::station:
                s.preferences.select(radio::kStations[control.station].id);
                // Track numbers belong to a station, so a new choice begins at the first. Pressing
                // the current station restarts it too.
                s.track_index = 0;
                s.start_seconds = 0.0;
                s.request();
                break;
            case Control::Kind::volume:
                // Needs no request: the music goes on, and the sinks get the new level below in
                // this same run.
                s.preferences.change_volume(control.step);
                break;
            case Control::Kind::next:
                // With no station this only raises the index, and request() leaves the radio off.
                ++s.track_index;
                s.start_seconds = 0.0;
                s.request();
                break;
            case Control::Kind::seek: {
                if (!s.preferences.station)
                    break;
                // Seeking starts a new buffer, whose played time begins at 0, so the true position
                // is folded into start_seconds. From 60 with 20 played, +15 gives 95; in a 90
                // second track that is held to 89.
                const double position = s.start_seconds + (s.pcm ? s.pcm->played_seconds() : 0.0);
                // Stops a second before the end, so a seek does not land past the track. While the
                // length is still 0, each seek goes to the beginning.
                const double upper = std::max(s.duration_seconds - 1.0, 0.0);
                s.start_seconds = std::min(upper, std::max(0.0, position + control.seconds));
                s.request();
                break;
            }
        }
        // Written after each press, even one that changes no preference.
        save(connection, s);
    }
    // Worked out on every run, so ducking begins and ends without a press.
    const float volume = playback_volume(state.read(), duck ? &**duck : nullptr);
    for (auto [playback, sink] : sinks) {
        (void)playback;
        if (sink.read().volume() != volume)
            sink->set_volume(volume);
    }
    if (!state.read().preferences.station)
        for (auto [entity, playback] : playing) {
            (void)playback;
            commands.entity(entity).despawn();
        }
}

// Takes in events first, then restarts playback, then looks for the end of the track. A failure
// that arrives before the restart therefore clears pcm in time, and no player is spawned for it.
void poll_worker(ecs::Commands commands, ecs::ResMut<RadioUiState> state,
                 std::optional<ecs::ResMut<engine::asset::Assets<radio::RadioPcm>>> buffers,
                 std::optional<ecs::Res<RadioDuck>> duck,
                 ecs::Query<ecs::Entity, const Playback&> playing) {
    RadioUiState& s = *state;
    if (s.worker) {
        for (radio::WorkerEvent& event : s.worker->events->drain()) {
            if (auto* failed = std::get_if<radio::Failed>(&event)) {
                // A late event from a replaced job must not touch the new one: with generation 5
                // current, a failure from 4 would otherwise drop the buffer now in use.
                if (failed->generation != s.generation)
                    continue;
                s.status = std::move(failed->message);
                // Without a buffer the drained check below is skipped, so a failed track does not
                // lead on to the next by itself.
                s.pcm.reset();
                // Nothing plays: the time line no longer shows the track before.
                s.duration_seconds = 0.0;
            } else if (auto* started = std::get_if<radio::Playing>(&event)) {
                if (started->generation != s.generation)
                    continue;
                s.status = std::move(started->title);
                s.duration_seconds = started->duration_seconds;
            }
        }
    }
    // The old player goes before the new one is spawned, so two tracks do not sound together. The
    // flag is cleared even when there is no buffer to play.
    if (s.restart_playback) {
        s.restart_playback = false;
        for (auto [entity, playback] : playing) {
            (void)playback;
            commands.entity(entity).despawn();
        }
        if (s.pcm && buffers) {
            engine::audio::PlaybackSettings settings = engine::audio::PlaybackSettings::despawn();
            // Set at the start, so a track that begins during speech is already quiet.
            settings.volume = playback_volume(s, duck ? &**duck : nullptr);
            // The asset is another handle to the same queue. hand_to_output() later swaps
            // RadioPcmPlayer for the engine's own player.
            commands.spawn(Playback{}, radio::RadioPcmPlayer{(*buffers)->add(*s.pcm)}, settings);
        }
    }
    // True once the decoder has finished and the last queued sample was taken; a mere underrun
    // does not count. The restart asked for here is carried out on the next run.
    if (s.pcm && s.pcm->drained()) {
        ++s.track_index;
        s.start_seconds = 0.0;
        s.request();
    }
}

void scroll_panel(ecs::Res<RadioUiState> state,
                  std::optional<ecs::Res<engine::input::AccumulatedMouseScroll>> wheel,
                  std::optional<ecs::Res<ui::UiScale>> scale,
                  ecs::Query<ui::ScrollPosition&, ecs::With<Panel>> panels) {
    // Each wheel unit, line or pixel alike, moves the panel this far (logical pixels).
    constexpr float step = 24.0f;
    if (!state->open || !wheel || (*wheel)->delta.y == 0.0f)
        return;
    const float factor = scale ? (*scale)->value : 1.0f;
    for (auto scroll : panels) {
        const glm::vec2 next =
            ui::wheel_scrolled(scroll.read(), {0.0f, (*wheel)->delta.y}, step, factor);
        // Skipped when the offset stays the same, such as at either end of the panel.
        if (next.y != scroll.read().offset.y)
            scroll->offset.y = next.y;
    }
}

void update_ui(ecs::Res<RadioUiState> state, ecs::Query<ui::UiVisibility&, ecs::With<Panel>> panels,
               ecs::Query<ui::Text&, ecs::With<Status>> statuses,
               ecs::Query<const Control&, const ui::Interaction&, ui::BackgroundColor&> buttons) {
    const RadioUiState& s = *state;
    const ui::Visibility shown = s.open ? ui::Visibility::visible : ui::Visibility::hidden;
    for (ecs::Mut<ui::UiVisibility> visibility : panels)
        if (visibility.read().value != shown)
            visibility->value = shown;
    const std::string text = status_text(s);
    // The empty test guards spans[0]. Text is replaced only when it differs, so an unchanged line
    // is not laid out again each frame.
    for (ecs::Mut<ui::Text> status : statuses)
        if (status.read().spans.empty() || status.read().spans[0].text != text)
            *status = label(text, 13.0f);
    for (auto [control, interaction, background] : buttons) {
        // OFF counts as chosen while no station is set, so one choice is lit in either case.
        // Volume, seek and next are never chosen.
        const bool chosen = (control.kind == Control::Kind::station && s.preferences.station &&
                             *s.preferences.station == radio::kStations[control.station].id) ||
                            (control.kind == Control::Kind::off && !s.preferences.station);
        const ui::Color color = chosen                                    ? kChosen
                                : interaction == ui::Interaction::hovered ? kHovered
                                                                          : kIdle;
        if (background.read().color != color)
            background->color = color;
    }
}

}  // namespace radio_panel

void CityRadioPlugin::build(engine::app::App& app) {
    // A state put in beforehand is kept, together with any worker it already holds.
    if (!app.world().contains_resource<RadioUiState>())
        app.insert_resource(RadioUiState{});
    app.add_systems(engine::app::Startup,
                    ecs::system<&radio_panel::setup>().in_set<CityRadioSet>());
    // The order lets a press show in the same frame: controls() posts the request, poll_worker()
    // replaces the player and update_ui() draws the new status.
    app.add_systems(
        engine::app::Update,
        ecs::chain(ecs::system<&radio_panel::controls>(), ecs::system<&radio_panel::scroll_panel>(),
                   ecs::system<&radio_panel::poll_worker>(), ecs::system<&radio_panel::update_ui>())
            .in_set<CityRadioSet>());
}

}  // namespace kovali
