// The mission feed's words: reply sentences, clocks, the visa line and the police line.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "kovali/missions/mission_state.hpp"
#include "kovali/text/casing.hpp"

namespace kovali {

namespace {

using Row = std::pair<std::string_view, std::string_view>;

// One sentence shared by three reply codes, so the player is not told which of them came.
constexpr std::string_view air_cannot = "The air taxi cannot do that.";

// The size must match the number of rows. Too many rows do not compile, but too few leave empty
// pairs at the end, and an empty code would then match one and produce a blank notice instead of
// none.
constexpr std::array<Row, 56> replies{{
    {"FULL", "Every mission space is in use. Try again shortly."},
    {"BUSY", "You are already in a mission."},
    {"TOO_FAR", "Stand at the terminal to start the mission."},
    {"UNKNOWN", "That mission is not available here."},
    {"COOLDOWN", "That mission is resetting. Try again in a moment."},
    {"LEAVE_FIRST", "Leave the city game first."},
    {"BOUGHT", "Bought. It is working now."},
    {"NO_FUNDS", "Not enough credits for that."},
    {"SHOP_BUSY", "One purchase at a time."},
    {"SHOP_UNAVAILABLE", "The shop could not take payment. Try again shortly."},
    {"NOT_IN_SHOP", "Stand inside the shop to buy."},
    {"EXIT_VEHICLE", "Get out of the car first."},
    {"CREW_FAR", "Go up to them to ask."},
    {"CREW_FULL", "Two are already going around with you."},
    {"CREW_WAIT", "Give them a moment."},
    {"CREW_BUSY", "They are busy right now."},
    {"CREW_TAKEN", "They are going around with someone else."},
    {"CREW_PASSED_ON", "You asked. What they do is up to them."},
    {"JOB_TAKEN", "You have the job. Open Jobs (O) to start work."},
    {"JOB_STARTED", "Task started. Follow the gold marker."},
    {"JOB_QUIT", "You quit your job. No penalty."},
    {"JOB_WAIT", "You have only just quit. Give it a couple of minutes."},
    {"JOB_NONE", "You do not have a job."},
    {"JOB_BUSY", "Finish the task in hand first."},
    {"JOB_NO_WORK", "There is no work near here right now."},
    {"JOB_NO_TASK", "You have no task in hand."},
    {"JOB_HAVE_ONE", "You already have a job. Quit it first."},
    {"JOB_NEED_CAR", "Get behind the wheel of a car first."},
    {"AIR_FAR", "Walk up to the air taxi first."},
    {"AIR_HERE", "Your air taxi is waiting for you."},
    {"AIR_NONE", "There are no air taxis in this city."},
    {"AIR_CALLED", "An air taxi is on its way."},
    {"AIR_COMING", "Your air taxi is already on its way."},
    {"AIR_ABOARD", "You are already aboard."},
    {"AIR_PAYING", "Paying the fare..."},
    {"AIR_NO_PAD", air_cannot},
    {"AIR_NO_TAXI", air_cannot},
    {"AIR_NO_ROUTE", air_cannot},
    {"AIR_NO_SPACE", "There is no room to land here. Try a wider street or a rooftop."},
    {"AIR_NO_FUNDS", "Not enough credits for that ride. Missions and courier drones pay."},
    {"AIR_NOT_READY", "That air taxi is taken."},
    {"AIR_FIRST_FREE", "Your first ride is free. Enjoy the view."},
    {"AIR_ALREADY_THERE", "You are already there."},
    {"HACK_CAR", "Car stopped. It will move again in a few seconds."},
    {"HACK_PAID", "Courier drone cracked. Its parcel paid out."},
    {"HACK_UNPAID", "Courier drone cracked, but the payment did not go through."},
    {"HACK_PAID_NONE", "Courier drone cracked. Nothing more to earn from it today."},
    {"HACK_LOCKED", "Your hacking is locked: the police caught you. It comes back by itself."},
    {"POLICE_SENT", "Your hacking was noticed. A police drone is coming for you."},
    {"POLICE_LOST", "The police drone has lost you."},
    {"POLICE_IDENTIFIED", "The drone has identified you. An officer is coming to arrest you."},
    {"POLICE_CAUGHT", "You are under arrest. You are fined, and your hacking is locked."},
    {"POLICE_BEATEN", "The officer is down. You are free of them, for now."},
    {"POLICE_JAMMED", "Police drone jammed for a few seconds. That will not be forgotten."},
    {"ROB_EMPTY", "They have been robbed already. Nothing left to take."},
    {"ROB_NOT_CRIMINAL", "Only criminals rob. Take the job first (O)."},
}};

// Only the amount is put in capitals, so callers pass it in ordinary case: "2 hours" appears as
// "VISA ENDS IN 2 HOURS".
std::string visa_warning(std::string_view amount) {
    return fmt::format("VISA ENDS IN {}: complete a mission or a city event",
                       text::to_upper(amount));
}

// min(progress, 1) as a whole percentage, halves away from zero.
long percent(float progress) {
    // Both callers first test that the value is above 0, which also keeps NaN away from lround.
    // 0.125 gives 13, and 2.0 is capped to 100.
    return std::lround(std::min(progress, 1.0F) * 100.0F);
}

}  // namespace

namespace mission_state {

// Codes match exactly, including case. The returned view refers to a string literal, so it stays
// valid after `code` is gone.
std::optional<std::string_view> reply_text(std::string_view code) {
    for (const auto& [key, sentence] : replies)
        if (key == code)
            return sentence;
    return std::nullopt;
}

std::string clock(std::uint64_t ms) {
    // Rounds up by testing the remainder instead of adding 999, which could overflow near the top
    // of the range. 61,001 ms makes 62 s and so "1:02"; an hour is not split off and reads
    // "60:00".
    const std::uint64_t seconds = ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

// A visa held by the job has no countdown, so its time is not looked at. Otherwise the time left
// picks the wording, and below one day the line turns from plain information into a warning.
std::string Visa::line(double now) const {
    if (held)
        return "Visa held by your occupation";
    const double since = now - at;
    std::uint64_t elapsed = 0;
    // A clock that is NaN or earlier than the arrival leaves the elapsed time at 0, so the visa
    // shows its full remainder.
    if (since > 0.0)
        elapsed =
            since >= 18'446'744'073'709'551'615.0 ? UINT64_MAX : static_cast<std::uint64_t>(since);
    // Stops at 0 instead of wrapping round to a huge remainder once the visa has run out.
    const std::uint64_t r = remaining > elapsed ? remaining - elapsed : 0;
    // Each plural form starts at two units, so the singular needs its own step below it. The
    // division cuts off: 200,000 s reads "2 days" and 172,799 s "1 day".
    if (r >= 172'800)
        return fmt::format("Visa {}", fmt::format("{} days", r / 86'400));
    if (r >= 86'400)
        return "Visa 1 day";
    if (r >= 7'200)
        return visa_warning(fmt::format("{} hours", r / 3'600));
    if (r >= 3'600)
        return visa_warning("1 hour");
    // From 119 s down to 0 the wording is "moments", so an expired visa reads the same as one
    // about to expire.
    if (r >= 120)
        return visa_warning(fmt::format("{} minutes", r / 60));
    return visa_warning("moments");
}

}  // namespace mission_state

// Shows one line at most, with the most pressing matter first: arrest, officer, drone, hacking
// lock, then heat. The order of the tests is that priority, so a lock or heat stays hidden while
// an officer or drone is after the player.
std::string MissionState::police_line(double now, std::uint32_t drone_state, float scan,
                                      float arrest) const {
    if (arrest > 0.0F)
        return fmt::format("ARREST {}%: step away, or hit the officer", percent(arrest));
    if (officer != 0)
        return "OFFICER COMING TO ARREST YOU: get away, or fight (Q, E, Ctrl to guard)";
    if (police_unit != 0) {
        // A scan still at 0, or NaN, falls through to the general drone line, so a scan is
        // announced only once it has progress.
        if (drone_state == 1 && scan > 0.0F)
            return fmt::format("POLICE SCAN {}%: get away from the drone, or hack it",
                               percent(scan));
        return "POLICE DRONE AFTER YOU: outrun it, drive off, or hack it";
    }
    if (hack_lock) {
        // Capped well above any u32 lock so the milliseconds cannot overflow.
        const double left = std::min(hack_lock->at + hack_lock->seconds - now, 1e15);
        // In the last second, or with a NaN clock, the lock is no longer shown and the heat line
        // gets its turn. A lock of 90 s received at 10.0 has 59.5 s left at 40.5; the fraction is
        // cut before `clock`, which would round it up, so it reads "0:59".
        if (left >= 1.0) {
            const auto whole = static_cast<std::uint64_t>(left);
            return "Hacking locked " + mission_state::clock(whole * 1000);
        }
    }
    // The limit matches the single decimal printed: anything lower would show as "Heat 0.0". The
    // 2.0 is only wording here and is not compared with the heat.
    if (heat >= 0.05F)
        return fmt::format("Heat {:.1f} (police come at {:.1f})", heat, 2.0);
    return {};
}

}  // namespace kovali
