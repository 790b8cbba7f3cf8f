#pragma once
// The prompt chips: what a key does right now. A chip is a key cap and a label; the list the
// HUD shows is rebuilt every frame from plain facts about the player's surroundings.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hud_model {

struct Prompt {
    std::string key;  // empty: the chip shows its label alone
    std::string label;

    Prompt(std::string_view key, std::string_view label) : key(key), label(label) {}
    friend bool operator==(const Prompt&, const Prompt&) = default;
};

inline constexpr std::size_t max_prompts = 3;

// A key and a label in one line, "V get in the car": the first word is the key when it has at
// most five characters, none of them lower case, and something follows it. A label starting
// with an ASCII letter gets a capital. None for a blank hint.
std::optional<Prompt> prompt_from_hint(std::string_view hint);

// The hint's prompt, then the talk prompt while on foot; empty while a conversation or a panel
// holds the player.
std::vector<Prompt> prompts(std::string_view hint, bool driving,
                            std::optional<std::string_view> talk_name, bool conversation_busy,
                            bool panel_open);

// Player ids from here to `resident_last` are the city's residents, never crew.
inline constexpr std::uint32_t resident_first = 2'950'000;
inline constexpr std::uint32_t resident_last = 2'999'999;

// What the HUD knows of the player's surroundings in one frame. Texts are views into the
// caller's data for the length of the call.
struct Surroundings {
    struct Air {
        bool aboard = false;       // a ride of the player is under way
        bool ready = false;        // a parked taxi stands within reach
        bool picker_open = false;  // the landing-pad picker is open
        bool can_skip = false;     // the mission feed's ride can be skipped
    };
    struct Terminal {  // the player stands at a site's start terminal
        std::string_view title{};
        std::uint32_t ready_in_s = 0;
    };
    struct NearestSite {
        std::string_view title{};
        float door_distance = 0.0F;      // horizontal
        float terminal_distance = 0.0F;  // horizontal
    };
    struct Offer {  // a shop offer whose door the player stands at
        std::string_view title{};
        std::string_view description{};
        std::int64_t price = 0;
    };
    struct Other {  // the nearest other player within reach
        std::uint32_t id = 0;
        std::string_view name{};
    };
    struct Pointer {  // mouse look is on
        bool freed = false;
    };

    bool local_player = false;  // the player's entity is known
    bool in_game = false;       // joined the current city game round
    bool driving = false;
    bool car_in_reach = false;  // a car without driver within 5 m
    std::optional<Other> nearby{};
    bool conversation_busy = false;
    bool panel_open = false;
    std::optional<Air> air{};  // none without the air-taxi view
    std::optional<Terminal> terminal{};
    std::optional<NearestSite> nearest_site{};
    std::optional<Offer> offer{};
    bool mission_running = false;
    bool mission_in_city = false;
    std::span<const std::uint32_t> crew{};
    std::optional<std::string_view> hack{};
    std::optional<std::string_view> rob{};  // the downed player's name
    bool grapple_ready = false;
    std::optional<Pointer> pointer{};          // none while mouse look is off or unknown
    std::optional<double> seconds_in_world{};  // since the world was entered
};

// The chips for these surroundings, at most three, leftmost first.
std::vector<Prompt> interaction_prompts(const Surroundings& around);

}  // namespace hud_model
