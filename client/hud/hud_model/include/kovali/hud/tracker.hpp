#pragma once
// The objective tracker (what to do next: the running mission, the held job, the nearest
// mission site, or the city games), its city games block and the mission result card, composed
// from plain facts that the HUD reads off the mirrors each frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hud_model {

// The tracker's four texts; `hint` is empty unless a case sets it.
struct Tracker {
    std::string title;
    std::string line;
    std::string detail;
    std::string hint;
    friend bool operator==(const Tracker&, const Tracker&) = default;
};

struct CityGames {
    std::string_view status{};     // the invitation status, headline " · " detail
    bool round_under_way = false;  // the current round is in any phase but idle
    bool joined = false;           // the local player has joined the round
    struct Venue {
        std::string_view title{};
        std::optional<float> start_distance{};  // horizontal, to the start zone
        bool scheduled = false;
        std::uint64_t next_event_in_ms = 0;
        double age_s = 0.0;  // since the venue was received
    };
    std::optional<Venue> venue{};
};

struct RunningMission {
    std::string_view title{};
    std::uint64_t duration_ms = 0;
    double stage_clock_ms = 0.0;
    std::string_view banner{};
    struct Pawn {  // the local player's pawn
        std::uint32_t step = 0;
        std::uint32_t target = 0;
        std::string_view hint{};
    };
    std::optional<Pawn> pawn{};
};

struct HeldJob {
    std::string_view title{};
    std::string_view objective{};
    std::string_view hint{};
    std::uint32_t pay = 0;
    std::uint32_t seconds_left = 0;
    std::optional<float> target_distance{};  // horizontal
};

struct NearSite {
    std::string_view title{};
    std::string_view shop{};
    std::uint32_t ready_in_s = 0;
    float door_distance = 0.0F;  // horizontal
};

struct Objective {
    std::optional<RunningMission> mission{};
    std::optional<HeldJob> job{};
    std::optional<NearSite> site{};  // the nearest site, however far
    CityGames games{};
};

inline constexpr float site_tracked_within = 150.0F;

// The city games block: the round under way, or when the next event starts.
Tracker city_games(const CityGames& games);

// The first of: the running mission, the held job, a site less than 150 m away while no round
// is under way, the city games block.
Tracker objective(const Objective& facts);

// The mission result card's four texts, all empty unless the last mission ended.
struct ResultCard {
    std::string label;
    std::string name;
    std::string line;
    std::string detail;
    friend bool operator==(const ResultCard&, const ResultCard&) = default;
};

struct MissionResult {
    enum class Outcome : std::uint8_t { none, complete, failed };
    Outcome outcome = Outcome::none;
    std::string_view title{};
    std::int64_t score = 0;
    std::int64_t credits = 0;
    bool paid = false;
    std::string_view reason{};
    std::uint32_t returns_in_ms = 0;
    bool in_mission_space = false;  // a mission runs outside the open city
};

ResultCard result_card(const MissionResult& result);

// The sentence for a failed mission's reason code.
std::string_view failure_text(std::string_view reason);

}  // namespace hud_model
