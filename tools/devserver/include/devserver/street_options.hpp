#pragma once

// Which parts of the street simulation a devserver runs; each is off unless switched on.

#include <array>
#include <optional>

namespace devserver {

struct StreetOptions {
    bool cars = false;    // parked cars by the spawn that a player enters, drives and leaves
    bool air = false;     // air taxis that come when called and fly a player to a landing pad
    bool fights = false;  // punches, kicks and shots, health and downs, sparring partners, police
    bool drones = false;  // courier and police drones on loops, hacking, scans and the tether
    // The first courier drone hovers at this point (x, y, z) instead of flying its loop, for
    // tests that aim at it.
    std::optional<std::array<float, 3>> courier_at;
    // How long getting into or out of a car and lying downed take, in seconds, where not the
    // street's own times: a test on a loaded machine may see only one frame in every few seconds.
    std::optional<float> car_door_seconds;
    std::optional<float> down_seconds;
    // How long a hack keeps its progress with `hack` let go, where the street starts it over
    // at once: a game that draws a frame every second holds a key for the devserver only in the
    // quarter of a second after each frame.
    std::optional<float> hack_let_go_seconds;
    // How long a grapple's tether holds, in seconds, where not the street's own: a test that
    // judges the tether's bar on screen may see only one frame in every few seconds.
    std::optional<float> tether_seconds;
    // How long the police drone's scan takes, in seconds, where not the street's own: a test that
    // turns a loaded game's view up to the beam may take longer than the street's scan.
    std::optional<float> scan_seconds;
    // The health a sparring partner's punch takes, in points of 100, where not the street's own:
    // a test that judges a down need not wait out a long fight.
    std::optional<float> partner_damage;

    bool any() const { return cars || air || fights || drones; }
    // Every simulation on, as `scripts/run` starts the devserver.
    static StreetOptions all() {
        StreetOptions options;
        options.cars = options.air = options.fights = options.drones = true;
        return options;
    }
};

}  // namespace devserver
