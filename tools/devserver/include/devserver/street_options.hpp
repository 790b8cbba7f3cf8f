#pragma once

// Which parts of the street simulation a devserver runs; each is off unless switched on.

namespace devserver {

struct StreetOptions {
    bool cars = false;    // parked cars by the spawn that a player enters, drives and leaves
    bool air = false;     // air taxis that come when called and fly a player to a landing pad
    bool fights = false;  // punches, kicks and shots, health and downs, sparring partners, police
    bool drones = false;  // courier and police drones on loops, hacking, scans and the tether

    bool any() const { return cars || air || fights || drones; }
};

}  // namespace devserver
