#pragma once
// The talk panel as an engine plugin: its text node, spawned at start-up, and the per-frame
// chain that hands speech events to the conversation (receive), takes the panel's keys and
// sends lines (controls), and plays the reply's speech (update_audio).

#include <optional>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/audio/sink.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_events.hpp>
#include <engine/input/key_code.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/window.hpp>

#include "kovali/companion/muse.hpp"
#include "kovali/companion/npc.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

namespace npc {

using Keyboard = engine::input::ButtonInput<engine::input::KeyCode>;
using Streams = std::optional<engine::ecs::ResMut<engine::asset::Assets<pcm_stream::PcmStream>>>;
using Voices = engine::ecs::Query<engine::ecs::Entity, SpeechAudio&,
                                  engine::ecs::Maybe<engine::audio::SpatialAudioSink&>,
                                  engine::ecs::Maybe<engine::audio::AudioSink&>>;

// The panel's text, drawn from the conversation.
std::string panel_text(const NpcUi& ui);

void setup(engine::ecs::Commands commands);

void receive(engine::ecs::MessageReader<NpcEvent> events, engine::ecs::ResMut<NpcUi> ui,
             engine::ecs::Res<WorldState> world,
             std::optional<engine::ecs::Res<network::Bridge>> bridge,
             engine::ecs::Commands commands, Voices voices, Streams streams,
             std::optional<engine::ecs::ResMut<KeyboardOwner>> owner);

void controls(engine::ecs::MessageReader<engine::input::KeyboardInput> typed,
              std::optional<engine::ecs::Res<Keyboard>> keys,
              engine::ecs::Query<const engine::window::Window&> windows,
              engine::ecs::Res<WorldState> world,
              std::optional<engine::ecs::Res<network::Bridge>> bridge,
              engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::ResMut<NpcUi> ui,
              engine::ecs::ResMut<Muse> muse, engine::ecs::Commands commands, Voices voices,
              Streams streams,
              engine::ecs::Query<engine::ui::Node&, engine::ui::Text&, engine::ui::UiVisibility&,
                                 engine::ecs::With<Panel>>
                  panels,
              std::optional<engine::ecs::ResMut<KeyboardOwner>> owner);

void update_audio(engine::ecs::ResMut<NpcUi> ui, engine::ecs::Res<WorldState> world,
                  engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Commands commands,
                  Voices voices, Streams streams);

}  // namespace npc

// Inserts NpcUi and Muse unless present and adds to Update the chain muse::receive ->
// npc::receive -> muse::controls -> npc::controls (in NpcControlsSet), all in ConversationSet,
// and after it npc::update_audio in ConversationAudioSet. `npc::setup` stands in the app's
// start-up chain, in NpcSetupSet, where the panel is spawned once the scene exists.
class NpcPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali
