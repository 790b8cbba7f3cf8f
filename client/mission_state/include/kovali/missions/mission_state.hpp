#pragma once
// The mirror of the server's mission feed: the mission sites, the player's mission and its
// result, shop offers, boosts, crew, air-taxi pads and ride, visa, jobs and the police, with the
// reply code of the last request worded as a short notice. Written by `observe` and `clear`,
// read every frame by the HUD, the keys, the jobs panel and the overlays.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "kovali/gameplay/mission/view.hpp"
#include "kovali/protocol/velthorium.hpp"

namespace kovali {

using MissionView = kovali_gameplay::MissionView;

namespace mission_state {

// One mission site: the beam at its door, the start terminal and the mission it starts.
struct Site {
    std::string mission_id;
    std::string title;
    std::string summary;
    std::string shop;
    glm::vec3 door{0.0F};
    glm::vec3 terminal{0.0F};
    std::uint32_t ready_in_s = 0;  // as of the update, not counted down here (0: ready now)
    std::uint32_t duration_s = 0;
};

// One shop offer; a kept offer always has a price above 0.
struct Offer {
    std::string item_id;
    std::string title;
    std::string description;
    std::string shop;
    std::int64_t price = 0;
    glm::vec3 position{0.0F};  // where it is bought
};

struct Boost {
    std::string title;
    std::uint32_t seconds_left = 0;
    friend bool operator==(const Boost&, const Boost&) = default;
};

struct Visa {
    std::uint64_t remaining = 0;  // seconds left when the update arrived
    double at = 0.0;              // when it arrived
    std::uint32_t days = 0;
    bool held = false;  // the player's job holds the visa

    // The visa in words for the HUD at `now`.
    std::string line(double now) const;
};

struct Notice {
    std::string text;
    double until = 0.0;  // it shows while `now` is earlier
};

struct HeldJob {
    protocol::JobStatus status;
    double at = 0.0;  // when it arrived
};

struct HackLock {
    std::uint32_t seconds = 0;
    double at = 0.0;  // when it arrived
};

struct Nearest {
    const Site* site = nullptr;
    float distance = 0.0F;  // horizontal, to its door
};

struct JobTask {
    const protocol::JobStatus* status = nullptr;
    std::uint32_t seconds_left = 0;
};

inline constexpr std::size_t max_sites = 16;
inline constexpr std::size_t max_offers = 32;
inline constexpr std::size_t max_boosts = 8;
inline constexpr std::size_t max_job_offers = 8;
inline constexpr std::size_t max_crew = 4;
inline constexpr std::size_t max_air_pads = 32;
inline constexpr std::size_t max_view_bytes = 65'536;
inline constexpr double notice_seconds = 4.5;

// The sentence the player sees for a reply code, or none for an empty or unknown code.
std::optional<std::string_view> reply_text(std::string_view code);
// A duration as "minutes:seconds", seconds rounded up.
std::string clock(std::uint64_t ms);

}  // namespace mission_state

// Held inside WorldState; starts empty with every number 0.
struct MissionState {
    std::vector<mission_state::Site> sites;
    // 0 no mission, 1 active, 2 complete, 3 failed.
    std::uint8_t phase = 0;
    std::string mission_id;
    std::string title;
    std::optional<MissionView> view{};
    // Rises each time a view arrives while none was held; never reset.
    std::uint64_t view_serial = 0;
    // When the player last entered or left a mission stage, in real seconds since start-up.
    std::optional<double> fade_start{};
    std::int64_t score = 0;
    std::int64_t credits = 0;
    bool paid = false;
    std::string reason;
    std::uint32_t returns_in_ms = 0;
    // The last reply sentence, kept after it expires until replaced or cleared.
    std::optional<mission_state::Notice> reply_notice{};
    std::vector<mission_state::Offer> offers;
    std::vector<mission_state::Boost> boosts;
    double updated_at = 0.0;
    float grapple_range = 0.0F;
    std::vector<std::uint32_t> crew;
    std::vector<protocol::AirPad> air_pads;
    std::optional<protocol::AirRide> air{};
    std::optional<mission_state::Visa> visa{};
    std::vector<protocol::JobOffer> job_offers;
    std::optional<mission_state::HeldJob> job{};
    float heat = 0.0F;
    std::uint32_t police_unit = 0;
    std::uint32_t officer = 0;
    std::optional<mission_state::HackLock> hack_lock{};

    bool ended() const { return phase == 2 || phase == 3; }

    // Mirrors one mission update of the local player received at `now`; its texts and lists
    // are moved in and filtered in place.
    void observe(protocol::MissionUpdate&& update, double now);
    // Forgets everything but `view_serial`.
    void clear();

    // The boosts still running at `now`, with their seconds left.
    std::vector<mission_state::Boost> boosts_now(double now) const;
    // The held job's task target, while a task with a target is in hand.
    std::optional<glm::vec3> job_target() const;
    // The first site whose terminal stands at `point`; none while a mission view is held.
    const mission_state::Site* at_terminal(glm::vec3 point) const;
    // The stage-change fade's opacity: 1 for 0.25 s, then down to 0 at 0.9 s.
    float fade(double now) const;
    // The reply sentence while it shows.
    std::optional<std::string_view> notice(double now) const;
    // The site whose door is nearest to `point` horizontally; the earlier one on a tie.
    std::optional<mission_state::Nearest> nearest(glm::vec3 point) const;
    // The task in hand with its seconds left at `now`.
    std::optional<mission_state::JobTask> job_task(double now) const;
    // The first offer bought at `point`; answers while a mission view is held too.
    const mission_state::Offer* offer_at(glm::vec3 point) const;
    // The police situation in one line, possibly empty. `drone_state` 1 means scanning.
    std::string police_line(double now, std::uint32_t drone_state, float scan, float arrest) const;
};

}  // namespace kovali
