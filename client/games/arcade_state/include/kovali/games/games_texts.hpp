#pragma once
// Every text the city games screens show, and the headline's colour, composed from scratch each
// frame from the round mirror, the invitation, the typed code, the clock, the local player's
// position and the names of the players in view. Pure: the screens only copy the answers.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "kovali/games/arcade_state.hpp"
#include "kovali/games/game_invitation.hpp"

namespace kovali::games_texts {

// sRGB red, green, blue, alpha in 0..1.
struct Colour {
    float r = 1.0F, g = 1.0F, b = 1.0F, a = 1.0F;
    friend bool operator==(const Colour&, const Colour&) = default;
};

struct PlayerName {
    std::uint32_t id = 0;
    std::string_view name;
};

struct Inputs {
    const ArcadeState& arcade;
    const Invitation& invitation;
    const PuzzleInput& puzzle;
    bool world_ready = false;
    double now = 0.0;
    std::optional<glm::vec3> position{};
    bool on_foot = false;
    bool flying = false;  // the local player's state is "Flying"
    // The way to the venue's start, when the screens could work it out.
    std::optional<game_invitation::Waypoint> waypoint{};
    std::span<const PlayerName> names{};
    // The arena's own line for the local player's objective, when it gives one.
    std::optional<std::string> objective_guidance{};
};

struct Texts {
    std::string title;
    std::string headline;
    Colour headline_colour;
    std::uint64_t seconds_left = 0;
    std::string venue_line;
    std::string description;
    std::string contestants;
    std::string code_line;
    std::string code_details;
    std::string objective;
    std::string wallet;
    std::string guidance;
    std::string enrollment;
    std::string join_label;
    std::string join_hint;
    std::string invitation_status;
    std::string phase_label;
};

inline constexpr std::size_t slot_count = 17;

Texts compose(const Inputs& in);

// The text of each `Slot` node, by slot number.
std::array<std::string, slot_count> slots(const Texts& texts);

// Whole seconds left of `ms` once `elapsed_ms` have passed, rounded up.
std::uint64_t ceil_seconds(std::uint64_t ms, std::uint64_t elapsed_ms);

// Within the venue's start zone widened by 2 m, and less than 6 m from its height.
bool in_start_box(const ArcadeState& arcade, std::optional<glm::vec3> position);

}  // namespace kovali::games_texts
