#pragma once
// The chat feature as an engine plugin: the panel it spawns at start-up and its four per-frame
// systems, run as one chain after the resident talk panel's keys: receive (network events into
// `Chat`), controls (keyboard, sending, push-to-talk), playback (other speakers' voices) and
// render (rows, memories, identify prompt, bubbles).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/asset/assets.hpp>
#include <engine/audio/sink.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/message.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/system.hpp>
#include <engine/input/button_input.hpp>
#include <engine/input/input_events.hpp>
#include <engine/input/key_code.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/node.hpp>
#include <engine/ui/text.hpp>
#include <engine/ui/visuals.hpp>
#include <engine/window/window.hpp>

#include "kovali/chat/chat_state.hpp"
#include "kovali/chat/mic.hpp"
#include "kovali/companion/companion.hpp"
#include "kovali/games/games.hpp"
#include "kovali/kernel/chat_notice.hpp"
#include "kovali/kernel/keyboard_owner.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/network/bridge.hpp"
#include "kovali/radio/radio.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

namespace chat {

// The other panels the chat gives way to, as the keyboard owner knows them; null when it does
// not exist.
struct Panels {
    const KeyboardOwner* owner = nullptr;

    // The map, games, homes or radio panel is open.
    bool other_open() const;
    // The talk panel owns the keyboard.
    bool talking() const;
};

// The largest clip file the diagnostic voice clip may be: 15 s of 16 kHz 16-bit mono and the
// 44-byte header.
inline constexpr std::size_t kSmokeClipLimit = 480'044;

// Writes the text only when it differs, so an unchanged text is not marked changed.
void set(engine::ecs::Mut<engine::ui::Text> slot, std::string_view text);
// Cancels a removed voice entry's stream, despawns its entity and drops its asset.
void teardown(Playing& entry, engine::ecs::Commands& commands,
              engine::asset::Assets<pcm_stream::PcmStream>* streams);
// Sends a voice clip under a new "voice" id; counts and reports it, or posts the busy notice.
void send_clip(Chat& chat, const network::Bridge* bridge, std::vector<std::uint8_t> wav,
               std::uint32_t target, double now, std::string_view source);
// The diagnostic clip file, read up to one byte past the limit: none when it cannot be read
// or is longer than kSmokeClipLimit bytes.
std::optional<std::vector<std::uint8_t>> read_smoke_clip(const std::filesystem::path& path);

using Keyboard = engine::input::ButtonInput<engine::input::KeyCode>;
using PlayerPlaces = engine::ecs::Query<const Player&, const engine::transform::Transform&,
                                        engine::ecs::Without<ChatVoice>>;
using MainCameras =
    engine::ecs::Query<const engine::render::Camera&, const engine::transform::GlobalTransform&,
                       engine::ecs::Without<PortraitCamera>>;

void setup(engine::ecs::Commands commands, engine::ecs::ResMut<Chat> chat,
           std::optional<engine::ecs::Res<RadioConnection>> radio);

void receive(engine::ecs::MessageReader<NpcEvent> events,
             engine::ecs::MessageReader<ChatNotice> notices, engine::ecs::ResMut<Chat> chat,
             engine::ecs::Res<WorldState> world,
             std::optional<engine::ecs::Res<network::Bridge>> bridge,
             engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::ResMut<Mic> mic);

void controls(engine::ecs::MessageReader<engine::input::KeyboardInput> typed,
              engine::ecs::Res<Keyboard> keys,
              engine::ecs::Query<const engine::window::Window&> windows,
              engine::ecs::Res<WorldState> world, engine::ecs::Res<ArcadeState> arcade,
              PlayerPlaces players, MainCameras cameras,
              std::optional<engine::ecs::Res<network::Bridge>> bridge,
              engine::ecs::Res<engine::time::RealTime> clock,
              std::optional<engine::ecs::Res<Settings>> settings, Panels panels,
              engine::ecs::ResMut<Chat> chat,
              std::optional<engine::ecs::ResMut<KeyboardOwner>> owner,
              engine::ecs::ResMut<Mic> mic);

void playback(
    engine::ecs::ResMut<Chat> chat, engine::ecs::Commands commands,
    engine::ecs::Res<WorldState> world, std::optional<engine::ecs::Res<network::Bridge>> bridge,
    engine::ecs::Res<engine::time::RealTime> clock,
    std::optional<engine::ecs::ResMut<engine::asset::Assets<pcm_stream::PcmStream>>> streams,
    PlayerPlaces players,
    engine::ecs::Query<engine::ecs::Entity, const ChatVoice&, engine::transform::Transform&,
                       engine::ecs::Maybe<engine::audio::SpatialAudioSink&>>
        voices);

void render(
    engine::ecs::Commands commands, engine::ecs::ResMut<Chat> chat,
    engine::ecs::Res<engine::time::RealTime> clock, engine::ecs::Res<Mic> mic, Panels panels,
    engine::ecs::Query<const engine::window::Window&,
                       engine::ecs::With<engine::window::PrimaryWindow>>
        windows,
    MainCameras cameras, PlayerPlaces players,
    engine::ecs::Query<engine::ui::Node&, engine::ui::Text&, engine::ui::BackgroundColor&,
                       engine::ecs::Maybe<const LogLine&>, engine::ecs::Has<OptionsRow>,
                       engine::ecs::Has<InputRow>, engine::ecs::Has<StatusRow>,
                       engine::ecs::With<ChatRow>>
        rows,
    engine::ecs::Query<engine::ecs::Entity, const BubbleBox&, engine::ui::Node&,
                       const engine::ecs::Children&>
        boxes,
    engine::ecs::Query<engine::ui::Text&, engine::ecs::With<BubbleText>> bubble_texts,
    engine::ecs::Query<engine::ui::Text&, engine::ui::UiVisibility&,
                       engine::ecs::With<MemoriesPanel>>
        memories,
    engine::ecs::Query<engine::ui::Text&, engine::ui::UiVisibility&,
                       engine::ecs::Without<MemoriesPanel>, engine::ecs::With<IdentifyPrompt>>
        prompts);

}  // namespace chat

// The systems ChatPlugin adds, in every schedule it adds to; the app orders the set.
struct ChatSet {};

// Inserts Chat and Mic unless present, adds `chat::setup` to Startup and the chain receive ->
// controls -> playback -> render to Update, after the talk panel's keys.
class ChatPlugin : public engine::app::Plugin {
  public:
    void build(engine::app::App& app) override;
};

}  // namespace kovali

namespace engine::ecs {

template <>
struct SystemParam<kovali::chat::Panels> : StatelessParam {
    static kovali::chat::Panels get(State&, const RunContext& ctx) {
        return {ctx.world->get_resource<kovali::KeyboardOwner>()};
    }
};

}  // namespace engine::ecs
