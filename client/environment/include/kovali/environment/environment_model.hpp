#pragma once
// The server's day cycle and weather turned into the values the client shows: an hour that runs
// on between updates and glides when corrected, weather that eases, ground that wets and dries,
// and how much weather reaches a point under a shelter. A plain value, used on the main thread.

#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <vector>

namespace protocol {
struct EnvironmentPresentationState;
struct WeatherState;
struct WeatherPolicyState;
}  // namespace protocol

namespace kovali {

// The shown environment.
struct EnvironmentSample {
    float hour = 12.0F;    // 0 to 23.999998
    float rain = 0.0F;     // 0 to 1
    glm::vec3 wind{0.0F};  // metres per second; y is always 0
    float cloud = 0.0F;    // 0 to 1
    float wetness = 0.0F;  // 0 to 1
    bool atmospheric_lighting = false;
    bool day_night = false;
    bool weather = false;

    bool operator==(const EnvironmentSample&) const = default;
};

// One weather shelter box: the share of the weather that reaches a point inside.
struct Shelter {
    glm::vec3 center{0.0F};
    glm::vec3 half_extents{0.0F};
    float exposure = 1.0F;
};

class EnvironmentModel {
  public:
    // Back to "no data": hour 12, no weather, no shelters, no clock.
    void reset();
    // Takes in one world update's three optional records at the given clock (seconds).
    void observe(const protocol::EnvironmentPresentationState* presentation,
                 const protocol::WeatherState* weather, const protocol::WeatherPolicyState* policy,
                 double clock);
    // Advances to the clock and returns the shown values. Allocates nothing.
    EnvironmentSample tick(double clock);
    // Share of the weather reaching the point, 0 to 1. Allocates nothing.
    float local_exposure(glm::vec3 point) const;

    const EnvironmentSample& current() const { return current_; }
    const std::vector<Shelter>& shelters() const { return shelters_; }

    static constexpr std::size_t max_shelters = 32;

  private:
    double step_clock(double clock) const;
    float hour_at(double now) const;

    std::optional<double> clock_;
    std::vector<Shelter> shelters_;
    std::optional<std::string> world_id_;
    EnvironmentSample current_;
    double base_hour_ = 12.0;
    double base_time_ = 0.0;
    double day_length_ = 1800.0;
    double hour_offset_ = 0.0;
    std::optional<bool> day_cycle_;
    float rain_target_ = 0.0F;
    glm::vec3 wind_target_{0.0F};
    float cloud_target_ = 0.0F;
};

// Resource beside `WorldState`: the environment model fed from the snapshots (the world's
// `EnvironmentFeed` messages, taken in PreUpdate after the receive), and the shelter
// exposure at the local player (recomputed every frame by the environment update).
struct EnvironmentModelState {
    EnvironmentModel model;
    float exposure = 1.0F;

    EnvironmentModelState() { model.reset(); }
};

}  // namespace kovali
