/*
 * Sets up the sky entities at start-up and keeps cameras, planet, haze and sky probe in step with
 * two inputs: the atmospheric lighting flag and the render quality. Each frame configure_views
 * compares what the entities hold with what those inputs ask for and queues changes where they
 * differ, so a settled scene is left alone. synchronize_ibl then copies the probe's environment
 * map to the cameras, and the per-frame lighting systems follow in the same chain. The order
 * matters, because later systems work on components and resources that earlier ones write.
 */
#include "kovali/environment/sky.hpp"

#include <array>
#include <cstdlib>

#include <glm/gtc/quaternion.hpp>

#include <engine/ecs/name.hpp>
#include <engine/ecs/system.hpp>
#include <engine/mesh/standard_material.hpp>
#include <engine/transform/transform_plugin.hpp>

#include "kovali/environment/daylight.hpp"
#include "kovali/environment/world_environment.hpp"
#include "kovali/world/world.hpp"

namespace kovali::sky {

namespace ecs = engine::ecs;
namespace render = engine::render;
using engine::transform::Transform;

namespace {

constexpr std::uint8_t high = 2;

// The sun's rotation at start-up: Euler angles (-0.9, -0.5, 0) applied in X, Y, Z order.
glm::quat startup_rotation() {
    // The right-hand factor acts on a vector first. The light's forward axis (0, 0, -1) is turned
    // about Y and then tilted about X, ending near (0.48, -0.69, -0.55), so the sun shines
    // downwards at an angle.
    return glm::angleAxis(-0.9F, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.5F, glm::vec3(0, 1, 0));
}

// Builds on the engine's default light, so fields not set here keep their defaults. Contact
// shadows follow the shadow flag, and setup overrides some of these values for the sun.
render::DirectionalLight celestial_light(glm::vec3 color, float illuminance, bool shadows) {
    render::DirectionalLight light;
    light.color = color;
    light.illuminance = illuminance;
    light.shadows = shadows;
    light.contact_shadows = shadows;
    light.soft_shadow_size = 0.0F;
    light.shadow_depth_bias = 0.02F;
    light.shadow_normal_bias = 1.8F;
    return light;
}

// Quality 0 takes the cheap branch and every other value the full one. In texels times samples,
// the sky view costs 200 x 100 x 8 = 160,000 against 400 x 200 x 16 = 1,280,000, and the aerial
// view 20,480 against 327,680.
render::AtmosphereSettings atmosphere_settings(std::uint8_t quality) {
    render::AtmosphereSettings s;
    s.transmittance_size = {256, 128};
    s.transmittance_samples = 40;
    s.multiscattering_size = {32, 32};
    s.multiscattering_samples = 20;
    s.aerial_view_max_distance = 8000.0F;
    s.max_sky_samples = 16;
    if (quality == 0) {
        s.multiscattering_directions = 32;
        s.sky_view_size = {200, 100};
        s.sky_view_samples = 8;
        s.aerial_view_size = {16, 16, 16};
        s.aerial_view_samples = 5;
    } else {
        s.multiscattering_directions = 64;
        s.sky_view_size = {400, 200};
        s.sky_view_samples = 16;
        s.aerial_view_size = {32, 32, 32};
        s.aerial_view_samples = 10;
    }
    return s;
}

// configure_camera calls this from quality 1 upwards, so the 256 mip limit serves medium and 512
// serves high.
render::Bloom bloom(std::uint8_t quality) {
    return render::Bloom{.intensity = 0.1F,
                         .low_frequency_boost = 0.25F,
                         .low_frequency_boost_curvature = 0.95F,
                         .high_pass_frequency = 1.0F,
                         .prefilter_threshold = 0.0F,
                         .prefilter_threshold_softness = 0.0F,
                         .max_mip_dimension = quality == high ? 512U : 256U,
                         .scale = glm::vec2(1.0F),
                         .composite = render::BloomComposite::EnergyConserving};
}

// Metering is optional: when the resource is absent, a default-constructed curve takes its place
// instead of a dereference of an empty optional. The exposure limits of -16 and 16 match the outer
// points of metering_curve.
render::AutoExposure auto_exposure(const std::optional<ecs::Res<ExposureMetering>>& metering) {
    return render::AutoExposure{
        .min_ev = -16.0F,
        .max_ev = 16.0F,
        .filter = {0.15F, 0.80F},
        .speed_brighten = 1.2F,
        .speed_darken = 0.6F,
        .exponential_transition_distance = 1.5F,
        .compensation = metering ? (*metering)->curve : render::ExposureCurve{}};
}

render::ColorGrading color_grading() {
    render::ColorGrading grading;
    grading.global.post_saturation = 1.04F;
    grading.shadows.saturation = 0.95F;
    grading.midtones.contrast = 1.025F;
    return grading;
}

render::ScreenSpaceReflections reflections() {
    render::ScreenSpaceReflections ssr;
    ssr.min_perceptual_roughness = {0.08F, 0.12F};
    ssr.max_perceptual_roughness = {0.55F, 0.6F};
    ssr.thickness = 0.25F;
    ssr.linear_steps = 24;
    ssr.linear_march_exponent = 1.0F;
    ssr.edge_fadeout = {0.0F, 0.0F};
    ssr.bisection_steps = 4;
    ssr.use_secant = true;
    return ssr;
}

// The high-quality features with atmospheric lighting on, then the deferred prepass.
void insert_high_quality(ecs::EntityCommands& camera,
                         const std::optional<ecs::Res<ExposureMetering>>& metering) {
    // Multisampling goes down to one sample here because temporal anti-aliasing smooths the edges
    // instead.
    camera.insert(
        render::Msaa{1}, render::ScreenSpaceAmbientOcclusion{render::SsaoQuality::Medium, 0.25F},
        render::TemporalAntiAliasing{true}, render::ContactShadows{16, 0.1F, 0.5F}, reflections(),
        auto_exposure(metering), color_grading(), render::ShadowFiltering::Temporal,
        render::VolumetricFog{glm::vec3(1.0F), 0.0F, 0.0F, 32});
}

// Sets Msaa to 1 again because the path without atmospheric lighting comes here straight after
// inserting Msaa 4. This call has to come second so that its value is the one that stays.
void insert_deferred_prepass(ecs::EntityCommands& camera) {
    camera.insert(render::DepthPrepass{}, render::NormalPrepass{}, render::Msaa{1});
}

// Starting values for a camera that has just been configured. update_views rewrites the colours,
// falloff and distances each frame but does not touch `enabled`, so this is where the fog gets
// switched on.
render::DistanceFog initial_fog() {
    render::DistanceFog fog;
    fog.enabled = true;
    fog.falloff = render::FogFalloff::Linear;
    fog.start = 0.0F;
    fog.end = 100.0F;
    fog.color = glm::vec3(1.0F);
    fog.directional_light_color = glm::vec4(0.0F);
    fog.directional_light_exponent = 8.0F;
    return fog;
}

// Rebuilds a camera from a clean slate: strip the optional features, record the new setup, then
// insert what the mode and quality call for. Commands apply in the order they are queued, so the
// removal must stay ahead of the inserts.
void configure_camera(ecs::Commands commands, ecs::Entity entity, bool atmos, std::uint8_t quality,
                      float ev100, const std::optional<ecs::Res<ExposureMetering>>& metering) {
    ecs::EntityCommands camera = commands.entity(entity);
    // Without this, a camera going from high to medium would keep its reflections, prepasses and
    // temporal anti-aliasing beside Msaa 4. Msaa is not listed because each path below inserts
    // one. Removing the environment map also makes synchronize_ibl hand out the probe's map
    // afresh.
    camera.remove<render::TemporalAntiAliasing, render::AutoExposure, render::ContactShadows,
                  render::ScreenSpaceReflections, render::AtmosphereSettings,
                  render::AtmosphereEnvironmentMap, render::Bloom,
                  render::ScreenSpaceAmbientOcclusion, render::DepthPrepass, render::NormalPrepass,
                  render::VolumetricFog, render::ColorGrading, render::ShadowFiltering>();
    // ViewEnvironment records the setup this camera was built for, and configure_views skips the
    // camera while it matches. Exposure starts right at the target, so a newly configured camera
    // does not have to ease in from some other value.
    camera.insert(ViewEnvironment{atmos, quality}, render::Exposure{ev100});
    // The camera component itself carries fog and tonemapping; they change in place.
    const auto tonemapping = atmos ? render::Tonemapping::AcesFitted : render::Tonemapping::None;
    // Runs when the command queue is applied, after this function has returned, hence the captures
    // by value. The camera is looked up at that moment and skipped if it is no longer there.
    commands.add([entity, tonemapping](ecs::World& world) {
        if (auto view = world.get_mut<render::Camera>(entity)) {
            view->fog = initial_fog();
            view->tonemapping = tonemapping;
        }
    });
    if (atmos) {
        camera.insert(atmosphere_settings(quality));
        if (quality >= 1) {
            camera.insert(bloom(quality));
        }
        if (quality == high) {
            insert_high_quality(camera, metering);
            insert_deferred_prepass(camera);
        } else {
            camera.insert(render::Msaa{4});
        }
        // Leaves before the plain path below, whose Msaa 4 would otherwise replace the single
        // sample chosen for high quality.
        return;
    }
    camera.insert(render::Msaa{4});
    if (quality == high) {
        insert_deferred_prepass(camera);
    }
}

}  // namespace

// The bytes rise with quality, which lets callers compare them, as in `quality >= 1` for bloom. A
// value outside the enumerators falls through the switch and counts as medium.
std::uint8_t quality_byte(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::low:
            return 0;
        case RenderQuality::medium:
            return 1;
        case RenderQuality::high:
            return 2;
    }
    return 1;
}

render::ExposureCurve metering_curve() {
    // Joined by straight lines, these points give 0 for inputs from -1 to 1 and, beyond that, a
    // value one step closer to zero than the input: 9 gives 8 and -9 gives -8.
    const std::array points{glm::vec2(-16.0F, -15.0F), glm::vec2(-1.0F, 0.0F),
                            glm::vec2(1.0F, 0.0F), glm::vec2(16.0F, 15.0F)};
    auto curve = render::ExposureCurve::from_points(points);
    if (!curve) {
        // Fixed points that always build: failing here is a programming error.
        std::abort();
    }
    return *std::move(curve);
}

// Spawns each sky entity once, tagged so that later systems can find it. The planet and the haze
// start without their Atmosphere and FogVolume; configure_views adds or removes those as the
// settings change.
void setup(ecs::Commands commands) {
    commands.insert_resource(ExposureMetering{metering_curve()});
    commands.insert_resource(SkyMedium{render::ScatteringMedium::earth()});
    commands.spawn(ecs::Name("Earth atmosphere"), PlanetSky{});

    // Colour, illuminance, shadow flag and rotation are starting values that update_lighting
    // replaces each frame. The softness, cascade and distance settings below are not written there
    // and keep these numbers.
    render::DirectionalLight sun = celestial_light(glm::vec3(1.0F), 12000.0F, true);
    sun.soft_shadow_size = 0.012F;
    sun.cascades = 3;
    sun.minimum_distance = 0.1F;
    sun.shadow_distance = 200.0F;
    sun.first_cascade_far_bound = 20.0F;
    sun.cascade_overlap = 0.2F;
    commands.spawn(ecs::Name("Physical sun"), CelestialLight{CelestialRole::Sun}, sun,
                   Transform::from_rotation(startup_rotation()));

    // The colour is converted from sRGB to linear here, and update_lighting changes just the
    // moon's illuminance and rotation, so this tint lasts. The moon starts at zero illuminance
    // until its height is known.
    const glm::vec4 moon_color = engine::mesh::srgb(0.7F, 0.8F, 1.0F);
    commands.spawn(ecs::Name("Physical moon"), CelestialLight{CelestialRole::Moon},
                   celestial_light(glm::vec3(moon_color), 0.0F, false), Transform{});
    // update_lighting turns and colours this light but leaves its illuminance as set here, at
    // zero.
    commands.spawn(ecs::Name("Avatar shading key"), CelestialLight{CelestialRole::Key},
                   ToonShadingSun{}, celestial_light(glm::vec3(1.0F), 0.0F, false), Transform{});
    commands.spawn(ecs::Name("Nearby atmospheric haze"), LocalHaze{}, Transform{});
}

// Brings probes, planets, hazes and cameras to the wanted state, touching just those that differ.
// It can run every frame because a second run with the same settings finds nothing left to change.
void configure_views(
    ecs::Commands commands, ecs::Res<EnvironmentState> state, ecs::Res<Settings> settings,
    ecs::Res<SkyMedium> medium, std::optional<ecs::Res<ExposureMetering>> metering,
    MainCameras cameras,
    ecs::Query<ecs::Entity, ecs::Has<render::Atmosphere>, ecs::With<PlanetSky>> planets,
    ecs::Query<ecs::Entity, ecs::Has<render::FogVolume>, ecs::With<LocalHaze>> hazes,
    ecs::Query<render::DirectionalLight&, ecs::With<CelestialLight>> lights,
    ecs::Query<ecs::Entity, const SkyProbe&> probes) {
    const bool atmos = state->atmospheric_lighting;
    const std::uint8_t quality = quality_byte(settings->config.render_quality);
    const bool is_high = quality == high;

    // A probe survives only if atmospheric lighting is on and its recorded quality matches. Going
    // from medium to high removes the 128 probe and, since none was kept, spawns a 256 one in the
    // same pass. Turning the lighting off removes them all.
    bool probe_kept = false;
    for (auto [entity, probe] : probes) {
        if (atmos && probe.quality == quality) {
            probe_kept = true;
        } else {
            commands.entity(entity).despawn();
        }
    }
    if (atmos && !probe_kept) {
        // Tiny, so that it lights nothing around itself; its map goes to the cameras.
        commands.spawn(
            ecs::Name("Dynamic sky illumination"), SkyProbe{quality},
            render::AtmosphereEnvironmentMap{.size = is_high ? 256U : 128U, .intensity = 1.0F},
            Transform{}.with_scale(glm::vec3(0.001F)));
    }

    // Acts on a change of state alone, so an atmosphere already in place is not inserted again.
    // The two radii leave a shell 100,000 units thick above the ground.
    for (auto [entity, has_atmosphere] : planets) {
        if (atmos && !has_atmosphere) {
            commands.entity(entity).insert(render::Atmosphere{.bottom_radius = 6'360'000.0F,
                                                              .top_radius = 6'460'000.0F,
                                                              .ground_albedo = glm::vec3(0.3F),
                                                              .medium = medium->medium});
        } else if (!atmos && has_atmosphere) {
            commands.entity(entity).remove<render::Atmosphere>();
        }
    }

    // The haze volume needs both high quality and atmospheric lighting. An existing volume is left
    // as it is, because update_views adjusts its density with the rain and a new insert would
    // reset that.
    for (auto [entity, has_fog] : hazes) {
        if (is_high && atmos) {
            if (!has_fog) {
                commands.entity(entity).insert(render::FogVolume{.density_factor = 0.0008F,
                                                                 .absorption = 0.3F,
                                                                 .scattering = 0.3F,
                                                                 .scattering_asymmetry = 0.65F,
                                                                 .light_intensity = 1.0F,
                                                                 .fog_color = glm::vec3(1.0F),
                                                                 .light_tint = glm::vec3(1.0F)});
            }
        } else if (has_fog) {
            commands.entity(entity).remove<render::FogVolume>();
        }
    }

    const ViewEnvironment wanted{atmos, quality};
    bool reconfigured = false;
    for (auto [entity, view] : cameras) {
        // A null view means the camera has not been configured yet. Skipping matching cameras also
        // protects their exposure, which update_views eases over time and configure_camera would
        // set straight to the target.
        if (view != nullptr && *view == wanted) {
            continue;
        }
        configure_camera(commands, entity, atmos, quality, daylight::exposure_target(*state),
                         metering);
        reconfigured = true;
    }
    // The volumetric flag depends on the same two settings as the cameras, so it is rewritten when
    // at least one camera was rebuilt. It goes to all celestial lights, not just the sun.
    if (reconfigured) {
        for (auto light : lights) {
            light->volumetric = is_high && atmos;
        }
    }
}

// The Without filter makes this happen once per portrait camera: after the insert, the camera no
// longer matches. The light is a component on the camera itself, while update_lighting writes the
// shared AmbientLight resource.
void shield_portrait(
    ecs::Commands commands,
    ecs::Query<ecs::Entity, ecs::With<PortraitCamera>, ecs::Without<render::AmbientLight>>
        portraits) {
    for (ecs::Entity entity : portraits) {
        commands.entity(entity).insert(render::AmbientLight{glm::vec3(1.0F), 20.0F});
    }
}

// Gives the cameras the sky probe's environment map. It follows configure_views, which creates the
// probe and strips old maps from the cameras it rebuilds.
void synchronize_ibl(ecs::Commands commands, ecs::Res<EnvironmentState> state, ProbeMaps probes,
                     LitCameras cameras) {
    if (!state->atmospheric_lighting) {
        return;
    }
    std::optional<render::AtmosphereEnvironmentMap> map;
    int maps = 0;
    for (const render::AtmosphereEnvironmentMap& probe : probes) {
        map = probe;
        ++maps;
    }
    // With no probe, `map` is empty and must not be dereferenced below; with several, there is no
    // telling which one applies. Either way the cameras keep what they have and the next frame
    // tries again.
    if (maps != 1) {
        return;
    }
    // The map is the probe's capture of the sky, named by its size: a camera holding one of
    // that size holds the probe's and keeps its own settings of it.
    for (auto [entity, current] : cameras) {
        if (current == nullptr || current->size != map->size) {
            commands.entity(entity).insert(*map);
        }
    }
}

void EnvironmentPlugin::build(engine::app::App& app) {
    // The engine's render plugin runs automatic exposure and temporal anti-aliasing for the
    // cameras that ask for them: there is no plugin of their own to add.
    if (app.world().get_resource<EnvironmentState>() == nullptr) {
        // Inserted only when absent, so a state that was put into the world before this plugin is
        // built keeps its values.
        app.insert_resource(EnvironmentState{});
    }
    // The model takes what the world's receive handed it in the same frame.
    if (app.world().get_resource<EnvironmentModelState>() == nullptr) {
        app.insert_resource(EnvironmentModelState{});
    }
    app.add_message<EnvironmentFeed>();
    app.configure_sets(engine::app::PreUpdate, ecs::set<WorldReceiveSet>());
    app.add_systems(engine::app::PreUpdate,
                    ecs::system<&world::observe_environment>().after<WorldReceiveSet>());
    app.add_systems(engine::app::Startup, ecs::system<&setup>().in_set<SkySetupSet>());
    // Named here too, so that the order holds with or without the transform plugin.
    app.configure_sets(engine::app::PostUpdate,
                       ecs::set<engine::transform::TransformPropagateSet>());
    // Lighting turns the lights and update_views moves the haze, so both must finish before
    // transforms propagate. Otherwise those changes would reach the global transforms a frame
    // late.
    app.configure_sets(
        engine::app::PostUpdate,
        ecs::set<RenderEnvironmentSet>().before<engine::transform::TransformPropagateSet>());
    // The chain fixes the order. configure_views comes first because the others work on what it
    // adds, and update_lighting precedes update_views because the latter reads the clear colour
    // just written.
    app.add_systems(engine::app::PostUpdate,
                    ecs::chain(ecs::system<&configure_views>(), ecs::system<&shield_portrait>(),
                               ecs::system<&synchronize_ibl>(), ecs::system<&update_lighting>(),
                               ecs::system<&update_views>())
                        .in_set<RenderEnvironmentSet>());
}

}  // namespace kovali::sky
