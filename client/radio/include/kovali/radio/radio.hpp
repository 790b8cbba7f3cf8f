#pragma once
// The city radio as the player meets it: the connection record, the panel state and the plugin
// that opens the panel with F6, turns its buttons into requests to the radio's worker thread,
// plays the decoded music and follows the worker's events.
// Other features read the radio through this header alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/mouse.hpp>
#include <engine/ui/layout.hpp>
#include <engine/ui/node.hpp>

#include "kovali/radio/audio_source.hpp"
#include "kovali/radio/preferences.hpp"
#include "kovali/radio/radio_pcm.hpp"
#include "kovali/radio/worker.hpp"

namespace kovali {

// Resource of the radio panel.
struct RadioUiState {
    bool open = false;  // the panel is shown
    std::string status = "Radio off";
    radio::Preferences preferences{};
    std::uint64_t generation = 0;  // events of other generations are ignored
    std::uint64_t track_index = 0;
    double start_seconds = 0.0;
    double duration_seconds = 0.0;  // of the last track announced
    std::optional<radio::RadioPcm> pcm{};
    std::optional<radio::Worker> worker{};  // none without a RadioConnection
    bool restart_playback = false;          // a new buffer awaits its playback entity

    // Cancels the current tuning and, with a station and a worker, asks for the new one.
    void request();
};

// Resource: a narration line is spoken or waiting its turn, so the radio plays quieter. The
// narration keeps it current each time its state changes; absent, the radio plays at full volume.
struct RadioDuck {
    bool speaking = false;
};

// Resource, built once at start-up.
struct RadioConnection {
    std::string origin;
    // "radio-preferences.json" in the server origin's cache folder; empty when the folder
    // cannot be named (then no preference file is read or written).
    std::filesystem::path preference_path;
    std::optional<std::filesystem::path> ca{};

    static RadioConnection make(std::string origin, std::optional<std::filesystem::path> ca);
};

namespace radio_panel {

// Components.
struct Panel {};
struct Status {};
struct Playback {};
struct Control {
    enum class Kind : std::uint8_t { off, station, volume, next, seek } kind = Kind::off;
    std::uint32_t station = 0;
    float step = 0.0f;
    double seconds = 0.0;
};

// The radio's volume factor while the rules narration is audible.
inline constexpr float kDuck = 0.22f;

// The status text: the status line, then position / duration and the volume.
std::string status_text(const RadioUiState& state);

// While the panel is open, the frame's wheel scrolls it 24 px a unit, wherever the pointer is
// (the panel owns its wheel: the pointer's scrolling leaves it alone).
void scroll_panel(engine::ecs::Res<RadioUiState> state,
                  std::optional<engine::ecs::Res<engine::input::AccumulatedMouseScroll>> wheel,
                  std::optional<engine::ecs::Res<engine::ui::UiScale>> scale,
                  engine::ecs::Query<engine::ui::ScrollPosition&, engine::ecs::With<Panel>> panels);

}  // namespace radio_panel

// The systems CityRadioPlugin adds, in every schedule it adds to; the app orders the set.
struct CityRadioSet {};

// Inserts RadioUiState unless present, adds the panel's set-up and its per-frame chain
// controls -> poll_worker -> update_ui. RadioPcm joins the audio sources with the others, once
// the asset and audio plug-ins are in (radio::register_audio_source); without its asset store
// the panel works and nothing plays.
class CityRadioPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

// At exit: cancels the current tuning and stops the worker within a short bound; false when it
// is still busy, and the process must then end without static teardown.
bool stop_radio(RadioUiState& state);

}  // namespace kovali
