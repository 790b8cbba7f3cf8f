// The pure texts and choices of the air taxi.
#include "kovali/air_taxi/air_model.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "kovali/text/casing.hpp"

namespace kovali::air_model {

namespace {

// A key under which floats sort in IEEE total order.
std::uint32_t total_order(float value) {
    // A float's raw bits already rank positive values by size, so setting the top bit lifts them
    // above the negatives; flipping every bit of a negative ranks larger magnitudes lower. For
    // example 60.0 (0x42700000) gives 0xC2700000, below the 0xC2A00000 of 80.0.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x80000000U) != 0 ? ~bits : bits | 0x80000000U;
}

}  // namespace

std::vector<Choice> choices(const std::vector<protocol::AirPad>& pads, glm::vec3 at) {
    std::vector<Choice> out;
    for (const protocol::AirPad& pad : pads) {
        const float dx = pad.x - at.x;
        const float dz = pad.z - at.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Written as !(d >= ...) so that a NaN distance is dropped too; the finite test adds
        // infinity. A pad at exactly 60 m stays in.
        if (!std::isfinite(d) || !(d >= nearest_offer))
            continue;
        out.push_back({.name = pad.name,
                       .id = pad.id,
                       .distance = d,
                       .fare = pad.fare,
                       .first_ride = pad.first_ride});
    }
    // keys and panel both index this list, so its order decides which pad a row or digit stands
    // for.
    std::ranges::stable_sort(out, {}, [](const Choice& c) { return total_order(c.distance); });
    return out;
}

std::string distance(float metres) {
    // The limit sits where rounding to tens would reach "1000 m": 994 gives "990 m", 995 gives
    // "1.0 km".
    if (metres >= 995.0F)
        return fmt::format("{:.1f} km", metres / 1000.0F);
    return fmt::format("{:.0f} m", std::round(metres / 10.0F) * 10.0F);
}

std::string clock(std::uint32_t seconds) {
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::string offer(const Choice& choice) {
    const std::string d = distance(choice.distance);
    // Tested before the fare, so a pad priced at 40 credits still reads as free on a first ride.
    if (choice.first_ride)
        return d + "   first ride free";
    if (choice.fare == 0)
        return d;
    if (choice.fare == 1)
        return d + "   1 credit";
    return fmt::format("{}   {} credits", d, choice.fare);
}

std::pair<std::string, std::string> status(const protocol::AirRide& ride,
                                           std::optional<float> player_distance) {
    const std::string& phase = ride.phase;
    // An eta of 0 shows as 1 s.
    if (phase == "coming")
        return {"AIR TAXI ON ITS WAY",
                fmt::format("Landing beside you in {} s", std::max<std::uint32_t>(ride.eta_s, 1))};
    if (phase == "waiting") {
        if (ride.aboard)
            return {};
        if (!player_distance)
            return {"AIR TAXI WAITING", "Walk up to it and press V"};
        // Lifted to 10 m because a player 3 m away would otherwise read "0 m away".
        return {"AIR TAXI WAITING", fmt::format("{} away: walk up to it and press V",
                                                distance(std::max(*player_distance, 10.0F)))};
    }
    const std::string to = "TO " + text::to_upper(ride.destination);
    if (phase == "doors")
        return {to, "Door closing"};
    if (phase == "climbing")
        return {to,
                fmt::format("Climbing   {}   {}", distance(ride.remaining_m), clock(ride.eta_s))};
    if (phase == "flying")
        return {to, fmt::format("{}   {}{}", distance(ride.remaining_m), clock(ride.eta_s),
                                ride.can_skip ? "   V skips to the landing" : "")};
    if (phase == "landing")
        return {to, fmt::format("Landing   {}", clock(ride.eta_s))};
    // A phase not named above yields two empty lines, which makes panel hide the chip.
    return {};
}

}  // namespace kovali::air_model
