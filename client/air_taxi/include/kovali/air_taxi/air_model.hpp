#pragma once
// The air taxi's texts and choices without engine state: the landing pads offered from a taxi,
// nearest first, their distance and price, the ride's clock, and the two lines of its status.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "kovali/protocol/velthorium.hpp"

namespace kovali::air_model {

// Pads closer than this to the taxi are never offered.
inline constexpr float nearest_offer = 60.0F;

// One landing pad as offered.
struct Choice {
    std::string name;
    std::uint32_t id = 0;
    float distance = 0.0F;  // horizontal metres from the taxi
    std::uint32_t fare = 0;
    bool first_ride = false;
    friend bool operator==(const Choice&, const Choice&) = default;
};

// The pads at least 60 m from `at` horizontally, nearest first; equal distances keep the list
// order.
std::vector<Choice> choices(const std::vector<protocol::AirPad>& pads, glm::vec3 at);

// "990 m" below 995 m (to the nearest ten), else "1.0 km".
std::string distance(float metres);
// "2:05".
std::string clock(std::uint32_t seconds);
// The distance and the price ("first ride free", "1 credit", "40 credits" or nothing).
std::string offer(const Choice& choice);

// The headline and detail of a ride, given the player's horizontal distance from its taxi
// when the player is found; both empty when the ride shows nothing.
std::pair<std::string, std::string> status(const protocol::AirRide& ride,
                                           std::optional<float> player_distance);

}  // namespace kovali::air_model
