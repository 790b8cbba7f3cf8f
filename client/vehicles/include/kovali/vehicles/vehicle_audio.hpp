#pragma once
// The voices of the nearest driven cars and air taxis: looping synthesised sounds whose volume
// and speed follow each vehicle's state, fading in and out; the player's own vehicle is heard
// without spatial placement.

#include <array>
#include <cstdint>
#include <optional>

#include <engine/asset/assets.hpp>
#include <engine/audio/audio_clip.hpp>
#include <engine/audio/sink.hpp>
#include <engine/ecs/ecs.hpp>
#include <engine/render/frame.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/kernel/settings.hpp"
#include "kovali/kernel/view_roles.hpp"
#include "kovali/vehicles/vehicles_state.hpp"
#include "kovali/world/world.hpp"

namespace kovali {

namespace vehicle_audio {

// Resource: the six synthesised loops by sound number.
struct Bank {
    std::array<engine::asset::Handle<engine::audio::AudioClip>, 6> sounds{};
};

}  // namespace vehicle_audio

// A car voice: 0 engine, 1 road, 2 brake.
struct CarSound {
    engine::ecs::Entity car{};
    float volume = 0.0F;
    std::uint8_t kind = 0;
    bool local = false;  // the local player's car: not spatial
    bool started = false;
};

// An air-taxi voice: 0 rotor, 1 airflow.
struct CraftSound {
    engine::ecs::Entity craft{};
    float volume = 0.0F;
    std::uint8_t kind = 0;
    bool aboard = false;  // the local player rides this craft: not spatial
    bool started = false;
};

namespace vehicle_audio {

// The target volume and playback speed of a car voice at vehicle volume `v`.
struct Level {
    float volume = 0.0F;
    float speed = 1.0F;
    friend bool operator==(const Level&, const Level&) = default;
};
Level car_level(std::uint8_t kind, const Car& car, float v);
Level craft_level(std::uint8_t kind, const protocol::VehicleState& state, bool own, float v);

// The engine timbre of a catalogue vehicle id.
std::size_t engine_sound(std::string_view vehicle_id);

// Start-up: the six loops as audio assets in `Bank`.
void setup(engine::ecs::Commands commands,
           engine::ecs::ResMut<engine::asset::Assets<engine::audio::AudioClip>> clips);

using ViewCamera = engine::ecs::Query<const engine::transform::Transform&,
                                      engine::ecs::With<engine::render::Camera>,
                                      engine::ecs::Without<PortraitCamera>>;

void update(
    engine::ecs::Commands commands, std::optional<engine::ecs::Res<Bank>> bank,
    engine::ecs::Res<Settings> settings, engine::ecs::Res<engine::time::Time> clock,
    engine::ecs::Res<WorldState> world,
    engine::ecs::Query<engine::ecs::Entity, const Car&, const engine::transform::Transform&> cars,
    ViewCamera cameras,
    engine::ecs::Query<engine::ecs::Entity, CarSound&,
                       engine::ecs::Maybe<engine::audio::SpatialAudioSink&>,
                       engine::ecs::Maybe<engine::audio::AudioSink&>>
        voices);

void air_update(
    engine::ecs::Commands commands, std::optional<engine::ecs::Res<Bank>> bank,
    engine::ecs::Res<Settings> settings, engine::ecs::Res<engine::time::Time> clock,
    engine::ecs::Res<WorldState> world,
    engine::ecs::Query<engine::ecs::Entity, const Craft&, const engine::transform::Transform&>
        crafts,
    ViewCamera cameras,
    engine::ecs::Query<engine::ecs::Entity, CraftSound&,
                       engine::ecs::Maybe<engine::audio::SpatialAudioSink&>,
                       engine::ecs::Maybe<engine::audio::AudioSink&>>
        voices);

}  // namespace vehicle_audio
}  // namespace kovali
