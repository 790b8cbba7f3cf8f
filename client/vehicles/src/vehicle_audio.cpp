// Car and air-taxi voices: the few nearest vehicles (the player's own first) each get their
// looping voices, which follow the vehicle's state every frame and fade out once it leaves
// the selection.
#include "kovali/vehicles/vehicle_audio.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <engine/audio/playback.hpp>
#include <engine/render/visibility.hpp>

#include "kovali/vehicles/vehicle_sound.hpp"

namespace kovali::vehicle_audio {

namespace ecs = engine::ecs;
using engine::transform::Transform;

namespace {

// A fading volume approaches zero without reaching it, so an unselected voice counts as silent,
// and is despawned, below this level.
constexpr float fade_floor = 0.001F;

std::uint32_t total_order(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

// One vehicle chosen to be heard this frame; `distance2` is the squared distance to the camera and
// only serves the ordering.
struct Selected {
    ecs::Entity vehicle;
    bool own = false;
    float distance2 = 0.0F;
};

// Own vehicles first, then nearest; at most `limit`.
std::vector<Selected> select(std::vector<Selected> candidates, std::size_t limit) {
    // The stable sort keeps query order between equal distances, so ties do not depend on the sort
    // itself.
    std::ranges::stable_sort(candidates, [](const Selected& a, const Selected& b) {
        if (a.own != b.own)
            return a.own;
        return total_order(a.distance2) < total_order(b.distance2);
    });
    if (candidates.size() > limit)
        candidates.resize(limit);
    return candidates;
}

// Takes the first camera the query yields, or the world origin when there is none.
glm::vec3 view_position(ViewCamera& cameras) {
    for (const Transform& camera : cameras)
        return camera.translation;
    return glm::vec3(0.0F);
}

// The pointer leads into `selected`, so it holds only while that vector is left unchanged. Null
// means the vehicle is not selected and its voices should fade.
const Selected* find(const std::vector<Selected>& selected, ecs::Entity vehicle) {
    const auto it = std::ranges::find(selected, vehicle, &Selected::vehicle);
    return it == selected.end() ? nullptr : &*it;
}

// What the two systems differ in.
struct Kind {
    float rate;        // fade rate per second
    const char* name;  // of the voice entity
    float spatial_scale;
    float height;  // of the voice above the vehicle
};

constexpr Kind car_kind{12.0F, "Vehicle engine/road audio", 0.12F, 0.7F};
constexpr Kind craft_kind{5.0F, "Air taxi rotor/air audio", 0.05F, 1.6F};

// Returns a reference because run_voices both reads the field from existing voices and fills it in
// on new ones; own_of does the same for the ownership flag.
template <class Sound>
ecs::Entity& vehicle_of(Sound& sound) {
    if constexpr (std::is_same_v<Sound, CarSound>)
        return sound.car;
    else
        return sound.craft;
}

template <class Sound>
bool& own_of(Sound& sound) {
    if constexpr (std::is_same_v<Sound, CarSound>)
        return sound.local;
    else
        return sound.aboard;
}

// Steps 4 and 5 for either kind of voice. `level(vehicle, kind, own)` gives a selected
// vehicle's target; `sounds(vehicle, own)` the voices it should have; `spawned` prints.
template <class Sound, class Voices, class LevelOf, class SoundsOf, class Print, class Started>
void run_voices(ecs::Commands& commands, const Kind& kind, float dt,
                const std::vector<Selected>& selected, Voices& voices, LevelOf level,
                SoundsOf sounds, Print spawned, Started started,
                const engine::asset::Handle<engine::audio::AudioClip>* clips) {
    // Vehicle and voice kind pairs that already have a usable voice; the spawning loop below skips
    // them, so no voice is doubled.
    std::set<std::pair<ecs::Entity, std::uint8_t>> covered;
    // Share of the remaining gap closed this frame. The exponential makes the fade take the same
    // time at any frame rate: at 60 frames per second a car voice closes about 18% per frame, an
    // air-taxi voice about 8%.
    const float follow = 1.0F - std::exp(-kind.rate * dt);
    for (auto [entity, sound_mut, spatial, plain] : voices) {
        Sound& sound = sound_mut.bypass_change_detection();
        // A voice counts as started in the first frame it is seen with either sink. The flag keeps
        // the message to one per voice, and only kind 0 reports, so a car with three voices prints
        // a single line.
        if (!sound.started && (spatial || plain)) {
            sound.started = true;
            if (sound.kind == 0)
                started(vehicle_of(sound), own_of(sound));
        }
        const Selected* chosen = find(selected, vehicle_of(sound));
        // Whether a voice is spatial is fixed when it is spawned, so a change of ownership needs a
        // new one. Leaving the old voice out of `covered` lets the loop below spawn its
        // replacement in this same run.
        if (chosen != nullptr && chosen->own != own_of(sound)) {
            commands.entity(entity).despawn_recursive();
            continue;
        }
        // Target for a vehicle outside the selection: silence at normal speed. If the vehicle is
        // selected again before the fade ends, the same voice rises from its current volume.
        Level target{0.0F, 1.0F};
        if (chosen != nullptr) {
            covered.insert({vehicle_of(sound), sound.kind});
            target = level(chosen->vehicle, sound.kind, chosen->own);
        }
        // Only the volume is smoothed; the playback speed is set directly from the target below.
        sound.volume += follow * (target.volume - sound.volume);
        if (spatial) {
            spatial->set_volume(sound.volume);
            spatial->set_speed(target.speed);
        }
        if (plain) {
            plain->set_volume(sound.volume);
            plain->set_speed(target.speed);
        }
        // A selected voice may rest at zero, as the brake squeal does between stops, so silence
        // alone does not remove it. From volume 0.5 an unselected car voice takes about half a
        // second to fall under the floor, an air-taxi voice about 1.2 seconds.
        if (target.volume == 0.0F && sound.volume < fade_floor && chosen == nullptr)
            commands.entity(entity).despawn_recursive();
    }
    for (const Selected& vehicle : selected) {
        for (const auto& [voice_kind, clip] : sounds(vehicle.vehicle, vehicle.own)) {
            if (covered.contains({vehicle.vehicle, voice_kind}))
                continue;
            Sound sound;
            vehicle_of(sound) = vehicle.vehicle;
            sound.kind = voice_kind;
            own_of(sound) = vehicle.own;
            auto settings = engine::audio::PlaybackSettings::looping();
            // New voices start silent and are raised by the follow step in later frames, which
            // avoids an abrupt onset.
            settings.volume = 0.0F;
            // The player's own vehicle plays without a position; the others are heard from where
            // they stand.
            settings.spatial = !vehicle.own;
            settings.spatial_scale = glm::vec3(kind.spatial_scale);
            // As a child of the vehicle the voice moves with it, and it goes too when the vehicle
            // is despawned recursively.
            commands
                .spawn(sound, ecs::Name(kind.name),
                       engine::audio::AudioPlayer::from_clip(clips[clip]), settings,
                       Transform::from_xyz(0.0F, kind.height, 0.0F),
                       engine::render::Visibility::Inherited)
                .set_parent(vehicle.vehicle);
            if (voice_kind == 0)
                spawned(vehicle.vehicle, vehicle.own);
        }
    }
    std::fflush(stdout);
}

// When this is false no vehicle becomes a candidate, so existing voices fade out instead of being
// cut. It also means the null clip pointer passed for a missing bank is never indexed, since
// nothing is selected.
bool audible(const std::optional<ecs::Res<Bank>>& bank, const Settings& settings,
             const WorldState& world) {
    return bank && world.world_ready && settings.config.vehicle_volume > 0.0F;
}

}  // namespace

// Picks the engine loop by catalogue id; an id not listed here gets the standard engine.
std::size_t engine_sound(std::string_view id) {
    if (id == "coupe" || id == "sport_sedan")
        return vehicle_sound::sport_engine;
    if (id == "suv" || id == "minivan" || id == "delivery")
        return vehicle_sound::heavy_engine;
    return vehicle_sound::standard_engine;
}

// `kind` follows the voice numbers handed out in update: 0 engine, 1 road, anything else brakes.
// Outside the "Driving" phase the engine volume drops to 45% while its pitch is unaffected.
Level car_level(std::uint8_t kind, const Car& car, float v) {
    const float s = std::abs(car.state.speed_mps);
    const float f = car.state.phase == "Driving" ? 1.0F : 0.45F;
    const float r = std::min(s / car.spec.max_speed_mps, 1.0F);
    const float a = std::abs(car.state.throttle);
    switch (kind) {
        case 0:
            // While driving at half of top speed with half throttle this gives volume 0.38 v and
            // speed 1.65.
            return {v * f * (0.16F + 0.34F * r + 0.1F * a), 0.9F + 1.2F * r + 0.3F * a};
        case 1:
            // Volume stops rising at 19.2 m/s, where it is 0.52 v, and the speed stops at 1.6 from
            // 32 m/s on.
            return {v * 0.65F * std::min(s / 24.0F, 0.8F), 0.8F + std::min(s / 40.0F, 0.8F)};
        default:
            // Squeal needs braking above 8 m/s and grows from zero there: 0.0875 v at 12 m/s, with
            // the cap of 0.21 v reached at 17.6 m/s.
            return {s > 8.0F && car.state.braking ? v * 0.35F * std::min((s - 8.0F) * 0.0625F, 0.6F)
                                                  : 0.0F,
                    1.0F};
    }
}

// Kind 1 is air noise, silent at rest and full at 58 m/s; any other kind is the rotor.
Level craft_level(std::uint8_t kind, const protocol::VehicleState& state, bool own, float v) {
    const float h = std::min(std::abs(state.speed_mps) / 58.0F, 1.0F);
    if (kind == 1)
        return {v * 0.45F * h, 0.8F + 0.5F * h};
    float speed = 1.0F + 0.16F * h;
    float level = 0.42F + 0.08F * h;
    // These phases replace the speed-based values whatever the actual speed; any other phase keeps
    // them, reaching level 0.5 and speed 1.16 at 58 m/s.
    if (state.phase == "parked") {
        speed = 0.55F;
        level = 0.1F;
    } else if (state.phase == "doors") {
        speed = 0.82F;
        level = 0.26F;
    } else if (state.phase == "landing") {
        speed = 0.94F;
        level = 0.44F;
    } else if (state.phase == "climbing") {
        speed = 1.12F;
        level = 0.5F;
    }
    // The craft is quieter to those aboard than to listeners outside: climbing gives 0.35 v inside
    // and 0.8 v outside before any spatial falloff.
    return {level * v * (own ? 0.7F : 1.6F), speed};
}

void setup(ecs::Commands commands,
           ecs::ResMut<engine::asset::Assets<engine::audio::AudioClip>> clips) {
    Bank bank;
    // Each clip is stored under its own sound number, because the voices later index the bank with
    // those same numbers. A clip that fails to decode is reported and skipped, and the bank is
    // still inserted with the rest.
    for (std::size_t number = 0; number < vehicle_sound::sound_count; ++number) {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(vehicle_sound::wav(number));
        auto clip = engine::audio::AudioClip::from_bytes(std::move(bytes));
        if (!clip) {
            std::fprintf(stderr, "Vehicle sound %zu: %s\n", number, clip.error().c_str());
            continue;
        }
        bank.sounds[number] = clips->add(std::move(*clip));
    }
    commands.insert_resource(std::move(bank));
}

void update(ecs::Commands commands, std::optional<ecs::Res<Bank>> bank, ecs::Res<Settings> settings,
            ecs::Res<engine::time::Time> clock, ecs::Res<WorldState> world,
            ecs::Query<ecs::Entity, const Car&, const Transform&> cars, ViewCamera cameras,
            ecs::Query<ecs::Entity, CarSound&, ecs::Maybe<engine::audio::SpatialAudioSink&>,
                       ecs::Maybe<engine::audio::AudioSink&>>
                voices) {
    const glm::vec3 view = view_position(cameras);
    const float v = settings->config.vehicle_volume;
    std::vector<Selected> candidates;
    if (audible(bank, *settings, *world))
        for (auto [entity, car, placed] : cars) {
            // A car without a driver makes no sound; once the driver leaves, its voices fade like
            // those of a car out of range.
            if (car.state.driver_id == 0)
                continue;
            const bool own = world->local_player && *world->local_player == car.state.driver_id;
            const glm::vec3 d = placed.translation - view;
            const float distance2 = glm::dot(d, d);
            // Hearing range is 65 m, compared squared to avoid a square root. The player's own car
            // is kept at any distance.
            if (own || distance2 < 4'225.0F)
                candidates.push_back({entity, own, distance2});
        }
    const std::vector<Selected> selected = select(std::move(candidates), 4);
    // The unchecked lookup relies on `selected` having been built from this same query during this
    // run.
    const auto level = [&](ecs::Entity vehicle, std::uint8_t kind, bool) {
        return car_level(kind, std::get<1>(*cars.get(vehicle)), v);
    };
    const auto sounds = [&](ecs::Entity vehicle, bool) {
        const Car& car = std::get<1>(*cars.get(vehicle));
        // Each pair is the voice kind that car_level switches on, then the sound's index in the
        // bank.
        return std::vector<std::pair<std::uint8_t, std::size_t>>{{0, engine_sound(car.spec.id)},
                                                                 {1, vehicle_sound::road_noise},
                                                                 {2, vehicle_sound::brake_squeal}};
    };
    const auto spawned = [&](ecs::Entity vehicle, bool own) {
        std::printf("VEHICLE_AUDIO_READY id=%u local=%s\n", std::get<1>(*cars.get(vehicle)).id,
                    own ? "true" : "false");
    };
    const auto started = [](ecs::Entity vehicle, bool own) {
        fmt::print("VEHICLE_AUDIO_STARTED car={} local={}\n", vehicle, own);
    };
    const engine::asset::Handle<engine::audio::AudioClip>* clips =
        bank ? (*bank)->sounds.data() : nullptr;
    run_voices<CarSound>(commands, car_kind, clock->delta_secs(), selected, voices, level, sounds,
                         spawned, started, clips);
}

void air_update(ecs::Commands commands, std::optional<ecs::Res<Bank>> bank,
                ecs::Res<Settings> settings, ecs::Res<engine::time::Time> clock,
                ecs::Res<WorldState> world,
                ecs::Query<ecs::Entity, const Craft&, const Transform&> crafts, ViewCamera cameras,
                ecs::Query<ecs::Entity, CraftSound&, ecs::Maybe<engine::audio::SpatialAudioSink&>,
                           ecs::Maybe<engine::audio::AudioSink&>>
                    voices) {
    const glm::vec3 view = view_position(cameras);
    const float v = settings->config.vehicle_volume;
    std::vector<Selected> candidates;
    if (audible(bank, *settings, *world))
        for (auto [entity, craft, placed] : crafts) {
            // Any passenger counts as aboard, so several players can have the same craft as their
            // own, each on their own machine.
            const bool own = world->local_player &&
                             std::ranges::find(craft.state.passengers, *world->local_player) !=
                                 craft.state.passengers.end();
            const glm::vec3 d = placed.translation - view;
            const float distance2 = glm::dot(d, d);
            // Air taxis carry 140 m, further than cars.
            if (own || distance2 < 19'600.0F)
                candidates.push_back({entity, own, distance2});
        }
    const std::vector<Selected> selected = select(std::move(candidates), 3);
    const auto level = [&](ecs::Entity vehicle, std::uint8_t kind, bool own) {
        return craft_level(kind, std::get<1>(*crafts.get(vehicle)).state, own, v);
    };
    const auto sounds = [](ecs::Entity, bool own) {
        std::vector<std::pair<std::uint8_t, std::size_t>> out{{0, vehicle_sound::rotor}};
        // Only those aboard hear the air noise, which reuses the road loop. When a player leaves,
        // the ownership check in run_voices removes both voices and only the rotor is spawned
        // again.
        if (own)
            out.emplace_back(1, vehicle_sound::road_noise);
        return out;
    };
    const auto spawned = [&](ecs::Entity vehicle, bool own) {
        std::printf("AIR_TAXI_AUDIO_READY id=%u aboard=%s\n", std::get<1>(*crafts.get(vehicle)).id,
                    own ? "true" : "false");
    };
    const auto started = [](ecs::Entity vehicle, bool own) {
        fmt::print("AIR_TAXI_AUDIO_STARTED craft={} aboard={}\n", vehicle, own);
    };
    const engine::asset::Handle<engine::audio::AudioClip>* clips =
        bank ? (*bank)->sounds.data() : nullptr;
    run_voices<CraftSound>(commands, craft_kind, clock->delta_secs(), selected, voices, level,
                           sounds, spawned, started, clips);
}

}  // namespace kovali::vehicle_audio
