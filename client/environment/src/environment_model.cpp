/*
 * Turns protocol states into a smoothly changing hour, rain, wind, cloud and wetness. observe
 * takes in a new state and sets targets, while tick advances the clock and moves the shown values
 * towards them. The hour is computed from a base hour and base time, not summed up per tick, so it
 * does not depend on the tick rate. Both methods share a clock that never goes back until reset
 * clears it.
 */
#include "kovali/environment/environment_model.hpp"

#include "kovali/protocol/velthorium.hpp"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

namespace kovali {
namespace {

// A double just below 24 can round up to 24.0 when cast to float; this cap keeps the shown hour
// below 24.
constexpr float max_shown_hour = 23.999998F;
constexpr double default_day_length = 1800.0;
constexpr double max_day_length = 604800.0;

double wrap24(double h) {
    double r = std::fmod(h, 24.0);
    return r < 0.0 ? r + 24.0 : r;
}

// Clamped into [lo, hi]; `fallback` when not finite.
float clamp_finite(float value, float lo, float hi, float fallback) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

// Exponential approach that covers about 63 percent of the gap in tau seconds. Two steps of dt
// land where one step of 2 dt would, so the frame rate does not alter the speed.
float ease(float value, float target, double dt, double tau) {
    return value + (target - value) * static_cast<float>(1.0 - std::exp(-dt / tau));
}

// Zero half extents are accepted; negative or non-finite numbers would break the box test in
// local_exposure.
bool usable(const protocol::WeatherShelterZone& zone) {
    const float numbers[] = {zone.center_x, zone.center_y, zone.center_z,
                             zone.half_x,   zone.half_y,   zone.half_z};
    return std::all_of(std::begin(numbers), std::end(numbers),
                       [](float v) { return std::isfinite(v); }) &&
           std::min({zone.half_x, zone.half_y, zone.half_z}) >= 0.0F;
}

}  // namespace

void EnvironmentModel::reset() {
    clock_.reset();
    shelters_.clear();
    world_id_.reset();
    current_ = EnvironmentSample{};
    day_cycle_.reset();
    rain_target_ = 0.0F;
    wind_target_ = glm::vec3(0.0F);
    cloud_target_ = 0.0F;
}

// The clock never runs backwards; a non-finite value counts as no time passing.
double EnvironmentModel::step_clock(double clock) const {
    const double previous = clock_.value_or(0.0);
    return std::isfinite(clock) ? std::max(clock, previous) : previous;
}

// Adds the progress through the day and a correction that fades with exp(-2 s). With a day length
// of 1800 s, 450 s after the base time adds 6 hours. With the day cycle off only the base hour and
// the fading correction count.
float EnvironmentModel::hour_at(double now) const {
    const double elapsed = std::max(now - base_time_, 0.0);
    const double cycle_hours =
        day_cycle_.value_or(false) ? std::fmod(elapsed, day_length_) / day_length_ * 24.0 : 0.0;
    const double h = wrap24(base_hour_ + cycle_hours + hour_offset_ * std::exp(-2.0 * elapsed));
    return std::min(static_cast<float>(h), max_shown_hour);
}

// An absent presentation, or one with another schema version, clears the whole model. An absent
// weather state only sets the targets to 0.
void EnvironmentModel::observe(const protocol::EnvironmentPresentationState* presentation,
                               const protocol::WeatherState* weather,
                               const protocol::WeatherPolicyState* policy, double clock) {
    if (presentation == nullptr || presentation->schema_version != 1) {
        reset();
        return;
    }
    const bool weather_accepted = weather != nullptr && weather->schema_version == 1;
    if (weather_accepted) {
        if (world_id_ && *world_id_ != weather->world_id) {
            // State from another world must not blend into this one. This has to come before
            // step_clock, because reset empties the clock and the new world may start at an
            // earlier time.
            reset();
        }
        world_id_ = weather->world_id;
    }

    const double now = step_clock(clock);
    const double new_hour = std::isfinite(presentation->time_of_day_hours)
                                ? wrap24(presentation->time_of_day_hours)
                                : 12.0;
    double offset = 0.0;
    // Keeps the shown hour from jumping when a new state arrives. It must run before the base
    // values are overwritten, as hour_at still needs the old ones. If the day cycle has just been
    // switched on or off, the new hour applies at once.
    if (day_cycle_ && *day_cycle_ == presentation->day_night_enabled) {
        const double shown = hour_at(now);
        // Picks the shorter way round the clock. Shown 23.5 and new 0.5 give an offset of -1, so
        // the display starts at 23.5 and eases over midnight to 0.5.
        offset = wrap24(shown - new_hour + 12.0) - 12.0;
    }
    const float length = presentation->day_length_seconds;
    day_length_ = std::isfinite(length) && length > 0.0F
                      ? std::clamp(static_cast<double>(length), 1.0, max_day_length)
                      : default_day_length;
    base_hour_ = new_hour;
    base_time_ = now;
    hour_offset_ = offset;
    day_cycle_ = presentation->day_night_enabled;
    current_.atmospheric_lighting = presentation->atmospheric_lighting_enabled;
    current_.day_night = presentation->day_night_enabled;
    current_.weather = presentation->weather_enabled;
    // Once set, the clock is left to tick, which needs the time of its own last run to measure the
    // step.
    if (!clock_) {
        clock_ = now;
    }

    shelters_.clear();
    if (policy != nullptr && policy->schema_version == 1) {
        // The limit counts the zones looked at, so unusable ones use up places too.
        const std::size_t considered = std::min(policy->shelter_zones.size(), max_shelters);
        for (std::size_t i = 0; i < considered; ++i) {
            const auto& zone = policy->shelter_zones[i];
            if (!usable(zone)) {
                continue;
            }
            // 2500 basis points become an exposure of 0.25; larger inputs stop at 1.0.
            shelters_.push_back(Shelter{
                .center = {zone.center_x, zone.center_y, zone.center_z},
                .half_extents = {zone.half_x, zone.half_y, zone.half_z},
                .exposure =
                    static_cast<float>(std::min(zone.attenuation_basis_points, 10000U)) / 10000.0F,
            });
        }
    }

    rain_target_ = 0.0F;
    wind_target_ = glm::vec3(0.0F);
    cloud_target_ = 0.0F;
    // Switching weather off clears the values immediately instead of easing them out.
    if (!presentation->weather_enabled) {
        current_.rain = 0.0F;
        current_.wind = glm::vec3(0.0F);
        current_.cloud = 0.0F;
        current_.wetness = 0.0F;
        return;
    }
    if (!weather_accepted) {
        return;  // the weather eases out towards 0
    }

    rain_target_ = clamp_finite(weather->precipitation, 0.0F, 1.0F, 0.0F);
    const float visibility = clamp_finite(weather->visibility_multiplier, 0.0F, 1.0F, 1.0F);
    float dx = clamp_finite(weather->wind_x, -1.0F, 1.0F, 0.0F);
    float dz = clamp_finite(weather->wind_z, -1.0F, 1.0F, 0.0F);
    const float length_xz = std::sqrt(dx * dx + dz * dz);
    const float inverse = 1.0F / length_xz;
    // Calm air has no direction to normalise, and a tiny length can make the inverse infinite.
    // Both cases count as no wind.
    if (length_xz == 0.0F || !std::isfinite(inverse)) {
        dx = 0.0F;
        dz = 0.0F;
    } else {
        dx *= inverse;
        dz *= inverse;
    }
    // Wind and gust are added and capped together: 25 plus 10 gives 30.
    const float speed = std::min(clamp_finite(weather->wind_speed, 0.0F, 30.0F, 0.0F) +
                                     clamp_finite(weather->gust, 0.0F, 30.0F, 0.0F),
                                 30.0F);
    wind_target_ = glm::vec3(dx * speed, 0.0F, dz * speed);
    const float profile_cloud =
        weather->profile_id == "CLEAR"
            ? 0.0F
            : static_cast<float>(std::min(weather->intensity_basis_points, 10000U)) / 10000.0F *
                  0.75F;
    // The strongest hint wins. Visibility 0.8, rain 0.5 and an intensity of 4000 outside the CLEAR
    // profile offer 0.2, 0.475 and 0.3, so the target is 0.475.
    cloud_target_ = std::max({1.0F - visibility, 0.95F * rain_target_, profile_cloud});
}

// Returns a copy of the current sample. Before the first accepted presentation the hour is a fixed
// 12.
EnvironmentSample EnvironmentModel::tick(double clock) {
    const double now = step_clock(clock);
    const double previous = clock_.value_or(0.0);
    clock_ = now;
    current_.hour = day_cycle_ ? hour_at(now) : 12.0F;
    if (current_.weather) {
        // After a long pause at most 60 seconds are made up.
        const double dt = std::min(std::max(now - previous, 0.0), 60.0);
        current_.rain = ease(current_.rain, rain_target_, dt, 3.0);
        current_.cloud = ease(current_.cloud, cloud_target_, dt, 4.0);
        for (int axis = 0; axis < 3; ++axis) {
            current_.wind[axis] = ease(current_.wind[axis], wind_target_[axis], dt, 2.0);
        }
        // Surfaces get wet quickly and dry slowly. The comparison uses the rain value eased just
        // above.
        const double tau = current_.rain > current_.wetness ? 8.0 : 60.0;
        current_.wetness = ease(current_.wetness, current_.rain, dt, tau);
    }
    return current_;
}

// Where shelters overlap, the lowest exposure counts, and points on the box surface are inside.
// Without weather, shelters or a finite point the answer is 1, fully exposed.
float EnvironmentModel::local_exposure(glm::vec3 point) const {
    if (!current_.weather || shelters_.empty() || !std::isfinite(point.x) ||
        !std::isfinite(point.y) || !std::isfinite(point.z)) {
        return 1.0F;
    }
    float exposure = 1.0F;
    for (const Shelter& shelter : shelters_) {
        const glm::vec3 d = glm::abs(point - shelter.center);
        const bool inside = d.x <= shelter.half_extents.x && d.y <= shelter.half_extents.y &&
                            d.z <= shelter.half_extents.z;
        if (inside && !std::isnan(shelter.exposure)) {
            exposure = std::min(exposure, shelter.exposure);
        }
    }
    return exposure;
}

}  // namespace kovali
