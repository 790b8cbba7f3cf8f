#pragma once

// The street as one world: the people in it (players and residents) and the simulations the
// options switch on, fed by the players' inputs and air commands and stepped once a tick. A
// world holds any number of players up to its cap; a session keeps one for its own player, and
// the bench steps one with hundreds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "air_taxis.hpp"
#include "devserver/street_options.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "street_cars.hpp"
#include "street_drones.hpp"
#include "street_fights.hpp"
#include "street_people.hpp"

namespace devserver {

inline constexpr std::size_t kMaxStreetPeople = 512;
inline constexpr std::size_t kMaxStreetReplies = 8;

// What the world starts with; `demo` is the demo city's street by the spawn.
struct StreetSetup {
    std::vector<StreetCar> cars;
    std::vector<AirTaxi> taxis;
    std::vector<protocol::AirPad> pads;
    std::vector<Drone> drones;

    static StreetSetup demo();
};

class StreetWorld {
  public:
    explicit StreetWorld(StreetOptions options, StreetSetup setup = StreetSetup::demo());

    // Adds a player standing at `at`; false when the world is full.
    bool join(std::uint32_t player, Point at = {0.0f, 0.8f, 0.0f});
    void leave(std::uint32_t player);
    void input(std::uint32_t player, const protocol::ClientInput& input);
    // Handles an air command of `player`, paying from `wallet`; false for any other command.
    bool command(std::uint32_t player, const protocol::ClientCommand& command,
                 const Wallet& wallet);
    // True while the street, not the player's input, moves the player (in a car or a taxi).
    bool holds(std::uint32_t player) const;
    // One tick: the people shown in `entities` are taken where they stand (players the street
    // holds excepted), the simulations step, the people are dressed with what the street did
    // to them and the street's own entities are added. Fines and pay go through `wallet`.
    void step(float dt, std::vector<protocol::EntityState>& entities, const Wallet& wallet);
    // The street's own clocks a run would otherwise wait out end in the next step: a car door
    // opening or closing is through, a car a hack stopped drives again, everyone lying down gets
    // up, a ride cruising lands at its pad, a police scan under way identifies its player.
    void end_clocks() {
        cars_.end_doors();
        cars_.end_stops();
        StreetFights::end_downs(people_);
        air_.end_flights();
        drones_.end_scans();
    }
    // Where the street has put `player`, if it is in the world.
    std::optional<Point> position(std::uint32_t player) const;
    // The mission feed records of the street for `player`: one a waiting reply, in order, or
    // one when the record differs from the last one taken; none otherwise.
    std::vector<protocol::MissionUpdate> mission(std::uint32_t player);
    // Writes the street's part of the mission feed (pads, ride, heat, police, hacking lock) into
    // a record another host sends, since each record replaces the client's whole picture.
    void fill(std::uint32_t player, protocol::MissionUpdate& update) const;
    // The reply codes waiting for `player`, oldest first, taken.
    std::vector<std::string> take_codes(std::uint32_t player);

    const StreetOptions& options() const { return options_; }
    const StreetCars& cars() const { return cars_; }
    const AirTaxis& air() const { return air_; }
    const StreetFights& fights() const { return fights_; }
    const StreetDrones& drones() const { return drones_; }
    // A player holding the criminal's job may rob the downed.
    void set_criminal(std::uint32_t player, bool criminal) {
        fights_.set_criminal(player, criminal);
    }

  private:
    Person* find(std::uint32_t id);
    const Person* find(std::uint32_t id) const;
    void reply(std::uint32_t player, std::string code);
    void take_people(const std::vector<protocol::EntityState>& entities);
    void add_residents(std::vector<protocol::EntityState>& entities) const;

    StreetOptions options_;
    StreetCars cars_;
    AirTaxis air_;
    StreetFights fights_;
    StreetDrones drones_;
    std::vector<Person> people_;
    // Per player: the reply codes not yet sent (at most kMaxStreetReplies, the newest kept) and
    // the last mission record taken.
    struct Feed {
        std::uint32_t player = 0;
        std::vector<std::string> codes;
        std::vector<std::uint8_t> last;
    };
    std::vector<Feed> feeds_;
};

}  // namespace devserver
