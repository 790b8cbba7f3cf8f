#pragma once

// The air taxis: "call" brings a free taxi to the player (it comes, lands beside them and
// waits), "board TAXI PAD" flies the player to a landing pad along a climb, cruise and descent
// and charges the pad's fare once (the first ride free where the pad says so), and "skip" lands
// at the pad at once while cruising. The ride is reported as the mission feed's `air` record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovali/protocol/velthorium.hpp"
#include "street_people.hpp"

namespace devserver {

inline constexpr std::size_t kMaxAirTaxis = 16;
inline constexpr std::size_t kMaxAirPads = 32;
inline constexpr float kCruiseHeight = 120.0f;  // metres above the ground
inline constexpr float kCruiseSpeed = 80.0f;    // metres a second along the ground
inline constexpr float kClimbSpeed = 20.0f;     // metres a second up or down
inline constexpr float kDoorsSeconds = 1.5f;
inline constexpr float kBoardReach = 6.5f;     // metres from the taxi, as the client offers
inline constexpr float kWaitSeconds = 120.0f;  // a called taxi waits this long, then leaves
inline constexpr float kNearestPad = 60.0f;    // closer pads are no ride

struct AirTaxi {
    std::uint32_t id = 0;
    Point at;
    float yaw = 0.0f;
    // "parked" when free; for a ride "coming", "waiting", "doors", "climbing", "flying",
    // "landing".
    std::string phase = "parked";
    std::uint32_t player = 0;  // whom the ride is for
    bool aboard = false;
    Point to;                 // where the flight lands
    float top = 0.0f;         // the flight's cruising height
    std::string destination;  // the pad's name ("" while coming)
    float seconds = 0.0f;     // in "doors" or "waiting"
};

class AirTaxis {
  public:
    AirTaxis(std::vector<AirTaxi> taxis, std::vector<protocol::AirPad> pads);

    // The answer to one air request of `player` (standing where its record says): the reply
    // code for the mission feed, empty when the request needs none.
    std::string request(Person& player, std::string_view text, const Wallet& wallet);
    void step(float dt, std::vector<Person*>& people);
    // Every ride cruising lands at its pad in the next step, as a skip has it.
    void end_flights();
    // The ride of `player`, as the mission feed reports it.
    std::optional<protocol::AirRide> ride(std::uint32_t player) const;
    bool aboard(std::uint32_t player) const;
    void dress(protocol::EntityState& person) const;
    void add_entities(std::vector<protocol::EntityState>& out) const;
    const std::vector<protocol::AirPad>& pads() const { return pads_; }
    const std::vector<AirTaxi>& taxis() const { return taxis_; }

  private:
    std::string call(Person& player);
    std::string board(Person& player, std::uint32_t taxi, std::uint32_t pad, const Wallet& wallet);
    std::string skip(Person& player);
    static void land_at_once(AirTaxi& taxi);
    AirTaxi* ride_of(std::uint32_t player);
    const AirTaxi* ride_of(std::uint32_t player) const;
    bool first_ride_taken(std::uint32_t player) const;

    std::vector<AirTaxi> taxis_;
    std::vector<protocol::AirPad> pads_;
    std::vector<std::uint32_t> first_rides_;  // players who had their free first ride
};

}  // namespace devserver
