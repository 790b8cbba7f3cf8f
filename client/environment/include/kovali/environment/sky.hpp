#pragma once
// The rendering side of the shown hour and weather: the sky, the sun, the moon, the avatars' key
// light and a haze box near the camera, and on every main 3D camera the render features that
// suit the server's atmospheric-lighting switch and the player's render quality. Each frame the
// lights, ambient light, background, exposure and fog follow the environment.
//
// A main camera is every entity with a render camera that is not the companion's portrait
// camera; the portrait camera keeps a fixed ambient light of its own instead.

#include <cstdint>
#include <optional>

#include <engine/app/app.hpp>
#include <engine/app/plugin.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/render/atmosphere.hpp>
#include <engine/render/exposure_curve.hpp>
#include <engine/render/frame.hpp>
#include <engine/render/light_units.hpp>
#include <engine/render/render_plugin.hpp>
#include <engine/render/view_effects.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "kovali/environment/debug_hour.hpp"
#include "kovali/kernel/settings.hpp"
#include "kovali/kernel/view_roles.hpp"

namespace kovali::sky {

enum class CelestialRole : std::uint8_t { Sun = 0, Moon = 1, Key = 2 };

// On the three directional lights of `setup`.
struct CelestialLight {
    CelestialRole role = CelestialRole::Sun;
};
// Marker of the one entity that carries the planet's atmosphere while atmospheric lighting is on.
struct PlanetSky {};
// The probe that captures the sky for image-based light, made for this render quality.
struct SkyProbe {
    std::uint8_t quality = 0;
};
// Marker of the haze box that follows the camera.
struct LocalHaze {};
// What a main camera was last configured for.
struct ViewEnvironment {
    bool atmospheric_lighting = false;
    std::uint8_t quality = 0;
    friend bool operator==(const ViewEnvironment&, const ViewEnvironment&) = default;
};
// Marker of the avatars' toon shading sun (engine/vrm maps toon materials onto standard ones,
// so this is data for that mapping only).
struct ToonShadingSun {};

// Resource: the air the planet atmosphere is made of.
struct SkyMedium {
    engine::render::ScatteringMedium medium;
};
// Resource: the compensation automatic exposure adds to what it measures.
struct ExposureMetering {
    engine::render::ExposureCurve curve;
};

// The post-update set holding this module's chain, before transform propagation.
struct RenderEnvironmentSet {};

// The systems EnvironmentPlugin adds, in every schedule it adds to; the app orders the set.
struct SkySetupSet {};

// The sky's systems, and the environment model's intake of the world's `EnvironmentFeed` in
// PreUpdate after the receive (the model is inserted when the app has none).
struct EnvironmentPlugin : engine::app::Plugin {
    void build(engine::app::App& app) override;
};

// 0 low, 1 medium, 2 high.
std::uint8_t quality_byte(RenderQuality quality);

// The four-point compensation curve: none below -1 EV and above 1 EV the excess, minus one.
engine::render::ExposureCurve metering_curve();

// Start-up: the medium, the curve, the planet, the sun, the moon, the key light and the haze.
void setup(engine::ecs::Commands commands);

using MainCameras =
    engine::ecs::Query<engine::ecs::Entity, engine::ecs::Maybe<const ViewEnvironment&>,
                       engine::ecs::With<engine::render::Camera>,
                       engine::ecs::Without<PortraitCamera>>;

// Keeps every main camera, the planet, the haze, the probe and the celestial lights equipped
// for the current atmospheric-lighting switch and render quality; a camera is reconfigured only
// when one of them changed since its last configuration.
void configure_views(
    engine::ecs::Commands commands, engine::ecs::Res<EnvironmentState> state,
    engine::ecs::Res<Settings> settings, engine::ecs::Res<SkyMedium> medium,
    std::optional<engine::ecs::Res<ExposureMetering>> metering, MainCameras cameras,
    engine::ecs::Query<engine::ecs::Entity, engine::ecs::Has<engine::render::Atmosphere>,
                       engine::ecs::With<PlanetSky>>
        planets,
    engine::ecs::Query<engine::ecs::Entity, engine::ecs::Has<engine::render::FogVolume>,
                       engine::ecs::With<LocalHaze>>
        hazes,
    engine::ecs::Query<engine::render::DirectionalLight&, engine::ecs::With<CelestialLight>> lights,
    engine::ecs::Query<engine::ecs::Entity, const SkyProbe&> probes);

// The portrait camera gets its own fixed ambient light, so it looks the same at any hour.
void shield_portrait(engine::ecs::Commands commands,
                     engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<PortraitCamera>,
                                        engine::ecs::Without<engine::render::AmbientLight>>
                         portraits);

using ProbeMaps = engine::ecs::Query<const engine::render::AtmosphereEnvironmentMap&,
                                     engine::ecs::With<SkyProbe>>;
using LitCameras =
    engine::ecs::Query<engine::ecs::Entity,
                       engine::ecs::Maybe<const engine::render::AtmosphereEnvironmentMap&>,
                       engine::ecs::With<engine::render::Camera>,
                       engine::ecs::Without<PortraitCamera>, engine::ecs::Without<SkyProbe>>;

// While atmospheric lighting is on and exactly one sky probe holds an environment map, every
// main camera takes that map as its image-based light; a camera that has it already is left.
void synchronize_ibl(engine::ecs::Commands commands, engine::ecs::Res<EnvironmentState> state,
                     ProbeMaps probes, LitCameras cameras);

// The celestial lights' directions, colours, illuminance and shadows, the global ambient light
// and the clear colour for the hour and weather.
void update_lighting(engine::ecs::Res<EnvironmentState> state,
                     engine::ecs::ResMut<engine::render::AmbientLight> ambient,
                     engine::ecs::ResMut<engine::render::ClearColor> clear,
                     engine::ecs::Query<const CelestialLight&, engine::render::DirectionalLight&,
                                        engine::transform::Transform&>
                         lights);

using ViewCameras =
    engine::ecs::Query<const engine::transform::Transform&, engine::render::Camera&,
                       engine::ecs::Maybe<engine::render::Exposure&>,
                       engine::ecs::Without<PortraitCamera>, engine::ecs::Without<LocalHaze>>;
using HazeBoxes =
    engine::ecs::Query<engine::transform::Transform&,
                       engine::ecs::Maybe<engine::render::FogVolume&>, engine::ecs::With<LocalHaze>,
                       engine::ecs::Without<engine::render::Camera>>;

// Each main camera's exposure eases towards the hour's target; its distance fog and the haze
// box around it follow the hour and the rain.
void update_views(engine::ecs::Res<EnvironmentState> state,
                  engine::ecs::Res<engine::time::Time> time,
                  engine::ecs::Res<engine::render::ClearColor> clear, ViewCameras cameras,
                  HazeBoxes hazes);

}  // namespace kovali::sky
