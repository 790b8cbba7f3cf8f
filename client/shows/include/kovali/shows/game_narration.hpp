#pragma once
// The voice of city games: the spoken rules of a round's game, once for a player taking part
// and again on request, and the announcer's lines (the server's spoken winner when it comes in
// time), played one at a time; and the small panel that mutes the announcer or replays the
// rules, with the choice saved.

#include <optional>
#include <string>
#include <string_view>

#include <engine/app/app.hpp>
#include <engine/asset/asset_server.hpp>
#include <engine/asset/assets.hpp>
#include <engine/audio/audio_clip.hpp>
#include <engine/audio/sink.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/interaction.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>

#include "kovali/games/games.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/shows/narration_prefs.hpp"
#include "kovali/shows/rules_voice.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

// Inserts `RulesVoice` and `AnnouncementQueue`, fills the queue in PreUpdate after
// `WorldReceiveSet`, loads the manifests and clips at start-up and runs the panel's controls,
// the voice and the panel every frame, in that order.
class GameNarrationPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

// The narration's systems.
struct NarrationSet {};

namespace game_narration {

namespace ecs = engine::ecs;

using narration_prefs::preferences_file;
using narration_prefs::preferences_limit;

// Marks the one entity that plays a voice line.
struct RulesPlayback {};

// The panel's parts.
struct Panel {};
struct ControlRow {};
enum class Control : std::uint8_t { Mute = 0, Replay = 1 };
enum class Caption : std::uint8_t { MuteLabel = 0, ReplayLabel = 1, Line = 2 };

// The announcer clip key of a cue (a winner's key is "winner").
std::string_view key_of(narration_state::Cue cue);

using PlaybackQuery =
    ecs::Query<ecs::Entity, ecs::Maybe<engine::audio::AudioSink&>, ecs::With<RulesPlayback>>;

// Stops and despawns every playback and empties the queue.
void stop(ecs::Commands& commands, PlaybackQuery& playing, RulesVoice& voice);

// Queues this frame's finished announcements from the world's messages; a disconnect empties
// the queue.
void intake(ecs::MessageReader<world::MirrorEvent> events,
            ecs::Res<AnnouncementQueue> announcements);

void setup(ecs::Commands commands, std::optional<ecs::Res<Settings>> settings,
           std::optional<ecs::ResMut<engine::asset::AssetServer>> server,
           std::optional<ecs::Res<RadioConnection>> radio, ecs::ResMut<RulesVoice> voice,
           std::optional<ecs::ResMut<RadioDuck>> duck);

void controls(ecs::Query<const engine::ui::Interaction&, const Control&,
                         ecs::Changed<engine::ui::Interaction>>
                  buttons,
              ecs::ResMut<RulesVoice> voice, std::optional<ecs::ResMut<RadioDuck>> duck);

void update_voice(ecs::Commands commands,
                  std::optional<ecs::ResMut<engine::asset::AssetServer>> server,
                  std::optional<ecs::ResMut<engine::asset::Assets<engine::audio::AudioClip>>> clips,
                  std::optional<ecs::Res<engine::time::RealTime>> real, ecs::Res<WorldState> world,
                  ecs::Res<ArcadeState> arcade, ecs::Res<AnnouncementQueue> announcements,
                  std::optional<ecs::Res<network::Bridge>> bridge, ecs::ResMut<RulesVoice> voice,
                  PlaybackQuery playing, std::optional<ecs::ResMut<RadioDuck>> duck);

void update_ui(ecs::Res<WorldState> world, ecs::Res<ArcadeState> arcade, ecs::Res<RulesVoice> voice,
               ecs::Query<engine::ui::UiVisibility&, ecs::With<Panel>> panels,
               ecs::Query<engine::ui::Node&, ecs::With<ControlRow>> rows,
               ecs::Query<const Caption&, engine::ui::Text&> captions);

}  // namespace game_narration

}  // namespace kovali
