#pragma once

// A street world with one player (id 1) fed as a session feeds it: every tick the player's
// entity stands where the world last put it, beside any passers-by the test adds.

#include <string>
#include <vector>

#include "street_world.hpp"

namespace street_test {

inline constexpr std::uint32_t kPlayer = 1;
inline constexpr float kTick = 1.0f / 60.0f;

// The options with the named simulations on.
inline devserver::StreetOptions with(bool cars, bool air, bool fights, bool drones) {
    devserver::StreetOptions options;
    options.cars = cars;
    options.air = air;
    options.fights = fights;
    options.drones = drones;
    return options;
}

inline protocol::EntityState person(std::uint32_t id, devserver::Point at) {
    protocol::EntityState entity;
    entity.id = id;
    entity.name = id == kPlayer ? "Player" : "Passer-by";
    entity.transform = protocol::entity_state::Transform{at.x, at.y, at.z, 0, 0, 0, 1, 1, 1, 1};
    entity.render = protocol::entity_state::Render{"vrms/default_female.vrm"};
    entity.animation_state = "Idle";
    return entity;
}

struct Street {
    explicit Street(devserver::StreetOptions options, devserver::Point at = {0.0f, 0.8f, 0.0f},
                    devserver::StreetSetup setup = devserver::StreetSetup::demo())
        : world(options, std::move(setup)) {
        world.join(kPlayer, at);
        tick();
    }
    devserver::Wallet wallet() {
        return [this](std::uint32_t, std::int64_t delta) {
            if (balance + delta < 0)
                return false;
            balance += delta;
            charges.push_back(delta);
            return true;
        };
    }
    Street(const Street&) = delete;

    // Holds `input` for `seconds` of ticks; the last tick's entities stay in `shown`.
    void hold(const protocol::ClientInput& input, float seconds) {
        const int ticks = std::max(1, static_cast<int>(seconds / kTick + 0.5f));
        for (int i = 0; i < ticks; ++i) {
            world.input(kPlayer, input);
            tick();
        }
    }
    void tick() {
        const devserver::Point at = *world.position(kPlayer);
        shown = {person(kPlayer, at)};
        for (const auto& [id, where] : passers)
            shown.push_back(person(id, where));
        world.step(kTick, shown, wallet());
        for (protocol::MissionUpdate& update : world.mission(kPlayer)) {
            if (!update.code.empty())
                codes.push_back(update.code);
            mission = std::move(update);
        }
    }
    // One air request, answered at the next tick.
    std::string air(const std::string& text) {
        protocol::ClientCommand command;
        command.type = protocol::client_command::CommandType::Air;
        command.payload = text;
        world.command(kPlayer, command, wallet());
        const std::size_t before = codes.size();
        tick();
        return codes.size() > before ? codes.back() : std::string();
    }
    const protocol::EntityState* shown_entity(std::uint32_t id) const {
        for (const auto& entity : shown)
            if (entity.id == id)
                return &entity;
        return nullptr;
    }
    void teleport(devserver::Point at) {
        // Standing somewhere else: as a session's own movement puts the player there.
        world.step(kTick, shown = {person(kPlayer, at)}, wallet());
    }

    std::int64_t balance = 100;
    std::vector<std::int64_t> charges;
    std::vector<std::pair<std::uint32_t, devserver::Point>> passers;
    std::vector<protocol::EntityState> shown;
    std::vector<std::string> codes;
    protocol::MissionUpdate mission;
    devserver::StreetWorld world;
};

inline protocol::ClientInput pressing(bool interact, float throttle = 0.0f, float steering = 0.0f,
                                      bool brake = false) {
    protocol::ClientInput input;
    input.vehicle_interact = interact;
    input.vehicle_throttle = throttle;
    input.vehicle_steering = steering;
    input.vehicle_brake = brake;
    input.vehicle_coast = throttle == 0.0f && !brake;
    return input;
}

}  // namespace street_test
