/*
 * Turns plain facts about the running mission, the held job, a nearby site and the city games into
 * the lines of text the HUD shows, and keeps nothing between calls. objective() tries the sources
 * in a fixed order and hands the first that applies to one builder, so the lines of two sources
 * are never mixed; city_games() is the fallback and always gives a title. A finished mission takes
 * a separate path: result_card() fills a card from the outcome and gets the sentence for a failure
 * from failure_text().
 */
#include "kovali/hud/tracker.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "kovali/hud/labels.hpp"
#include "kovali/missions/mission_state.hpp"
#include "kovali/text/casing.hpp"

namespace hud_model {

namespace {

// "{} / {}" of the text so far and a part.
void join(std::string& text, std::string_view part) {
    text = fmt::format("{} / {}", text, part);
}

// Rounds up so that a countdown reads 0 only when no time is left: 4001 ms gives 5, 4000 gives 4.
// Testing the remainder, instead of adding 999 first, cannot wrap near the top of the 32-bit
// range.
std::uint64_t seconds_up(std::uint32_t ms) {
    return ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
}

Tracker mission_case(const RunningMission& mission) {
    // A NaN or negative clock becomes 0 here, so the full duration shows until a usable clock
    // arrives.
    const std::uint64_t clock_ms = floor_u64(mission.stage_clock_ms);
    // The subtraction is unsigned: without the comparison, a clock past the end would wrap to a
    // huge time instead of stopping at 0.
    const std::uint64_t left = mission.duration_ms > clock_ms ? mission.duration_ms - clock_ms : 0;
    Tracker out;
    out.title = fmt::format("MISSION  {}", kovali::mission_state::clock(left));
    // A target of 0 means there is no progress to count, so the title stands alone. The pawn is
    // tested first because reading an empty optional is undefined.
    out.line =
        mission.pawn && mission.pawn->target != 0
            ? fmt::format("{}  {}/{}", mission.title, mission.pawn->step, mission.pawn->target)
            : std::string(mission.title);
    out.detail = slashed(mission.banner);
    if (mission.pawn)
        out.hint = mission.pawn->hint;
    return out;
}

Tracker job_case(const HeldJob& job) {
    Tracker out;
    // The seconds are widened before the multiplication, as a 32-bit product would wrap from
    // 4,294,968 s on.
    out.title = fmt::format("{}  {}", kovali::text::to_upper(job.title),
                            kovali::mission_state::clock(std::uint64_t{job.seconds_left} * 1000));
    out.line = job.objective;
    // The label is also empty for a negative or non-finite distance, so the text is tested below,
    // not the optional; otherwise the detail could begin with a bare slash.
    const std::string distance =
        job.target_distance ? distance_label(*job.target_distance) : std::string();
    const std::string pays = fmt::format("pays {} credits", job.pay);
    out.detail = distance.empty() ? pays : fmt::format("{} / {}", distance, pays);
    out.hint = job.hint;
    return out;
}

Tracker site_case(const NearSite& site) {
    Tracker out;
    out.title = fmt::format("MISSION AT {}", kovali::text::to_upper(site.shop));
    out.line = site.title;
    out.detail = site.ready_in_s == 0
                     ? fmt::format("{} / Walk in, then V at the glowing post at the back",
                                   distance_label(site.door_distance))
                     : fmt::format("Ready again in {} s", site.ready_in_s);
    return out;
}

}  // namespace

Tracker city_games(const CityGames& games) {
    Tracker out;
    out.title = "CITY GAMES";
    if (games.round_under_way) {
        out.line = games.venue && !games.venue->title.empty() ? std::string(games.venue->title)
                                                              : std::string("City game");
        const auto [headline_text, detail] = headline(games.status);
        std::string text(headline_text);
        if (!detail.empty())
            join(text, detail);
        // The distance helps a player who still has to walk to the start, so joining removes it.
        if (games.venue && games.venue->start_distance && !games.joined)
            join(text, distance_label(*games.venue->start_distance));
        // headline() splits only at the first dot; this turns the later ones into slashes too, so
        // "A · b · c" ends as "A / b / c".
        out.detail = slashed(text);
        return out;
    }
    // A time of 0 means none was given and reads as "soon", while an event already due keeps its
    // countdown at 0:00.
    if (games.venue && games.venue->scheduled && games.venue->next_event_in_ms != 0) {
        // The time was correct when received, so its age is taken off: 125,000 ms aged 10.4 s
        // gives 125 - 10 = 115, shown as 1:55.
        const std::uint64_t whole = games.venue->next_event_in_ms / 1000;
        const std::uint64_t elapsed = floor_u64(games.venue->age_s);
        const std::uint64_t left = whole > elapsed ? whole - elapsed : 0;
        out.line = fmt::format("Next event in {}:{:02}", left / 60, left % 60);
    } else {
        out.line = "Next event soon";
    }
    out.detail = "P opens City Games";
    return out;
}

Tracker objective(const Objective& facts) {
    if (facts.mission)
        return mission_case(*facts.mission);
    if (facts.job)
        return job_case(*facts.job);
    // A round under way hides the site, but not a mission or a job. The distance must be strictly
    // below the limit, and a NaN distance fails the comparison and falls through to the city
    // games.
    if (!facts.games.round_under_way && facts.site &&
        facts.site->door_distance < site_tracked_within)
        return site_case(*facts.site);
    return city_games(facts.games);
}

// Matches the reason exactly, case included, and gives a general sentence for anything else. The
// returned view points at a string literal, so it stays valid after the argument is gone.
std::string_view failure_text(std::string_view reason) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> texts{{
        {"LEFT", "You left the mission."},
        {"DOWN", "Your health ran out."},
        {"FELL", "You fell."},
        {"CAUGHT", "Seen three times."},
        {"SWALLOWED", "The plasma reached you."},
        {"TIME_EXPIRED", "Out of time."},
    }};
    const auto it =
        std::ranges::find(texts, reason, &std::pair<std::string_view, std::string_view>::first);
    return it != texts.end() ? it->second : "The run ended.";
}

ResultCard result_card(const MissionResult& result) {
    ResultCard out;
    const std::string back =
        fmt::format("Back to the shop in {} s", seconds_up(result.returns_in_ms));
    switch (result.outcome) {
        case MissionResult::Outcome::complete:
            out.label = "MISSION COMPLETE";
            out.name = result.title;
            out.line = result.paid ? fmt::format("+{} credits", credits_label(result.credits))
                                   : std::string("Payment on its way");
            out.detail = fmt::format("Score {} of 500{}", result.score,
                                     result.in_mission_space ? " / " + back : std::string());
            break;
        case MissionResult::Outcome::failed:
            out.label = "MISSION FAILED";
            out.name = result.title;
            out.line = failure_text(result.reason);
            out.detail = result.in_mission_space
                             ? back
                             : std::string("The terminal will let you try again shortly.");
            break;
        // With no outcome every field of the card stays empty.
        case MissionResult::Outcome::none:
            break;
    }
    return out;
}

}  // namespace hud_model
