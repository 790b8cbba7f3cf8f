/*
 * Moves each taxi through its ride as a small state machine, driven by player requests and by the
 * passing of time. A request checks its preconditions and sets the phase, the target and the
 * cruising height; `step` then advances the taxi towards them and changes the phase as each leg
 * ends. The rest reads the same taxi list to report a ride, pose its passenger and draw the taxis.
 * A taxi belongs to a player while its `player` is not 0, and a player holds at most one. `freed`
 * ends a ride by resetting the record.
 */
#include "air_taxis.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace devserver {
namespace {

// Height of a person's point above the ground or cabin floor under them: added to place a rider,
// subtracted to find the ground beneath a caller.
constexpr float kStandingHeight = 0.8f;
// Keeps the list of players who had a free ride from growing without end.
constexpr std::size_t kMaxFirstRides = 4096;
// A rider steps off this far to the side of the landed cabin (1.2 m its half width), onto the pad.
constexpr float kStepOff = 2.2f;

// The flight's top: high enough to clear the roofs, lower for short hops.
float cruise_height(Point from, Point to) {
    // A 100 m hop tops out 20 + 25 = 45 m above its landing point; from 400 m on, the 120 m cap
    // holds.
    return to.y + std::min(kCruiseHeight, 20.0f + 0.25f * ground_distance(from, to));
}

// The phases in which the taxi moves; in "parked", "waiting" and "doors" it stands still. The
// phase "flying" itself names only the cruise leg of a player's flight.
bool flying(const std::string& phase) {
    return phase == "coming" || phase == "climbing" || phase == "flying" || phase == "landing";
}

// Seconds and metres left of the flight from `at` to `to` over `top`.
std::pair<float, float> left_of(Point at, Point to, float top) {
    // From the ground over 400 m with the top at 120 m: 6 s up, 5 s across and 6 s down make 17 s
    // and 640 m. Within half a metre of the target only the descent counts, the same threshold by
    // which `step` picks its leg.
    const float across = ground_distance(at, to);
    const float up = across > 0.5f ? std::max(0.0f, top - at.y) : 0.0f;
    const float down = (across > 0.5f ? std::max(top, at.y) : at.y) - to.y;
    const float metres = up + across + std::max(0.0f, down);
    return {up / kClimbSpeed + across / kCruiseSpeed + std::max(0.0f, down) / kClimbSpeed, metres};
}

// Reads a whole text as a decimal number. Empty text, a sign, trailing characters as in "12x" and
// a value too large for 32 bits all give nothing.
std::optional<std::uint32_t> number(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The taxi standing free at `at`, its ride over.
AirTaxi freed(const AirTaxi& taxi, Point at) {
    // Starting from a fresh record resets phase, player, aboard, target and timer together, so a
    // field added to AirTaxi is cleared too unless it is copied here.
    AirTaxi free;
    free.id = taxi.id;
    free.at = at;
    free.yaw = taxi.yaw;
    return free;
}

void say(const AirTaxi& taxi, const char* what) {
    // One line per change of a ride, so a run can be followed from outside.
    std::printf("AIR_TAXI id=%u player=%u %s\n", taxi.id, taxi.player, what);
    // Output to a pipe is usually held until a buffer fills; the flush lets a reader see the
    // change at once.
    std::fflush(stdout);
}

}  // namespace

AirTaxis::AirTaxis(std::vector<AirTaxi> taxis, std::vector<protocol::AirPad> pads)
    : taxis_(std::move(taxis)), pads_(std::move(pads)) {
    // Entries past the limit are dropped from the end, so the first ones given are kept.
    if (taxis_.size() > kMaxAirTaxis)
        taxis_.resize(kMaxAirTaxis);
    if (pads_.size() > kMaxAirPads)
        pads_.resize(kMaxAirPads);
}

// Free taxis carry player 0, so a search for 0 would find one of them; the check on `player` makes
// 0 mean no ride.
AirTaxi* AirTaxis::ride_of(std::uint32_t player) {
    const auto it = std::ranges::find(taxis_, player, &AirTaxi::player);
    return player != 0 && it != taxis_.end() ? &*it : nullptr;
}

const AirTaxi* AirTaxis::ride_of(std::uint32_t player) const {
    const auto it = std::ranges::find(taxis_, player, &AirTaxi::player);
    return player != 0 && it != taxis_.end() ? &*it : nullptr;
}

bool AirTaxis::aboard(std::uint32_t player) const {
    const AirTaxi* taxi = ride_of(player);
    return taxi != nullptr && taxi->aboard;
}

bool AirTaxis::first_ride_taken(std::uint32_t player) const {
    return std::ranges::find(first_rides_, player) != first_rides_.end();
}

// Refusals come back as codes and leave the taxis as they were. "board 3 7" asks for taxi 3 and
// pad 7; with the second number absent or malformed the answer is AIR_NO_PAD, but a malformed taxi
// number is reported first.
std::string AirTaxis::request(Person& player, std::string_view text, const Wallet& wallet) {
    if (taxis_.empty())
        return "AIR_NONE";
    if (text == "call")
        return call(player);
    if (text == "skip")
        return skip(player);
    constexpr std::string_view prefix = "board ";
    if (text.starts_with(prefix)) {
        const std::string_view rest = text.substr(prefix.size());
        const std::size_t gap = rest.find(' ');
        const auto taxi = number(rest.substr(0, gap));
        const auto pad =
            gap == std::string_view::npos ? std::nullopt : number(rest.substr(gap + 1));
        if (!taxi)
            return "AIR_NO_TAXI";
        if (!pad)
            return "AIR_NO_PAD";
        return board(player, *taxi, *pad, wallet);
    }
    return "AIR_NO_ROUTE";
}

// Calling again while a ride exists changes nothing and only tells how far it has come. Otherwise
// the nearest free taxi is taken, the earlier one in the list on a tie.
std::string AirTaxis::call(Person& player) {
    if (AirTaxi* own = ride_of(player.id)) {
        if (own->aboard)
            return "AIR_ABOARD";
        return own->phase == "coming" ? "AIR_COMING" : "AIR_HERE";
    }
    AirTaxi* chosen = nullptr;
    float best = 0.0f;
    for (AirTaxi& taxi : taxis_) {
        const float d = ground_distance(taxi.at, player.at);
        if (taxi.phase == "parked" && taxi.player == 0 && (chosen == nullptr || d < best)) {
            chosen = &taxi;
            best = d;
        }
    }
    if (chosen == nullptr)
        return "AIR_NOT_READY";
    chosen->player = player.id;
    chosen->destination.clear();
    chosen->seconds = 0.0f;
    // The landing spot is 3 m off on both axes, about 4.2 m from the player and so inside the 6.5
    // m boarding reach if they stay where they called.
    chosen->to = {player.at.x + 3.0f, player.at.y - kStandingHeight, player.at.z - 3.0f};
    chosen->top = cruise_height(chosen->at, chosen->to);
    if (ground_distance(chosen->at, player.at) < kBoardReach) {
        chosen->phase = "waiting";  // already beside the player
        say(*chosen, "phase=waiting");
        return "AIR_HERE";
    }
    chosen->phase = "coming";
    say(*chosen, "phase=coming");
    return "AIR_CALLED";
}

// Each refusal that costs nothing comes before the wallet is asked, and nothing after the wallet
// can fail, so a player is charged only for a ride that starts.
std::string AirTaxis::board(Person& player, std::uint32_t taxi_id, std::uint32_t pad_id,
                            const Wallet& wallet) {
    if (AirTaxi* own = ride_of(player.id); own != nullptr && own->aboard)
        return "AIR_ABOARD";
    const auto pad = std::ranges::find(pads_, pad_id, &protocol::AirPad::id);
    if (pad == pads_.end())
        return "AIR_NO_PAD";
    const auto taxi = std::ranges::find(taxis_, taxi_id, &AirTaxi::id);
    if (taxi == taxis_.end())
        return "AIR_NO_TAXI";
    if ((taxi->player != 0 && taxi->player != player.id) ||
        (taxi->phase != "parked" && taxi->phase != "waiting"))
        return "AIR_NOT_READY";
    if (ground_distance(taxi->at, player.at) >= kBoardReach)
        return "AIR_FAR";
    const Point to{pad->x, pad->y, pad->z};
    if (ground_distance(taxi->at, to) < kNearestPad)
        return "AIR_ALREADY_THERE";
    std::string code;
    // Recorded by player, not by pad: one free ride uses up the offer at every pad that has it.
    const bool free_ride = pad->first_ride && !first_ride_taken(player.id);
    if (free_ride) {
        if (first_rides_.size() < kMaxFirstRides)
            first_rides_.push_back(player.id);
        code = "AIR_FIRST_FREE";
    } else if (pad->fare != 0 && (!wallet || !wallet(player.id, -std::int64_t{pad->fare}))) {
        // Reached when the pad has a fare and there is no wallet or the wallet refuses. The fare
        // is widened to 64 signed bits before the minus sign, so 25 becomes -25 and does not wrap
        // as an unsigned number would. A fare of 0 never asks the wallet.
        return "AIR_NO_FUNDS";
    }
    // A taxi another player called is not taken here; one waiting for this player is.
    if (AirTaxi* waiting = ride_of(player.id); waiting != nullptr && waiting != &*taxi)
        *waiting = freed(*waiting, waiting->at);
    // Any other taxi held for this player has been freed by now; `ride_of` returns the first
    // match, so two taxis with one player would hide the second.
    taxi->player = player.id;
    taxi->aboard = true;
    taxi->to = to;
    taxi->top = cruise_height(taxi->at, to);
    taxi->destination = pad->name;
    taxi->phase = "doors";
    taxi->seconds = 0.0f;
    player.at = {taxi->at.x, taxi->at.y + kStandingHeight, taxi->at.z};
    std::printf("AIR_FARE player=%u pad=%u charged=%u\n", player.id, pad->id,
                free_ride ? 0u : pad->fare);
    say(*taxi, "phase=doors");
    return code;
}

// Works only on the cruise leg; during doors, climb or landing the request is refused.
std::string AirTaxis::skip(Person& player) {
    AirTaxi* taxi = ride_of(player.id);
    if (taxi == nullptr || !taxi->aboard || taxi->phase != "flying")
        return "AIR_NO_ROUTE";
    land_at_once(*taxi);
    return {};
}

void AirTaxis::end_flights() {
    // Rides still at the doors or climbing are left to go on as they were, and so are taxis coming
    // to a caller.
    for (AirTaxi& taxi : taxis_)
        if (taxi.player != 0 && taxi.aboard && taxi.phase == "flying")
            land_at_once(taxi);
}

void AirTaxis::land_at_once(AirTaxi& taxi) {
    // With no ground left to cover, the next `step` takes the descent branch, finds the taxi down
    // and completes the landing there, including the rider's step off.
    taxi.at = taxi.to;
    taxi.phase = "landing";
}

// Advances every held taxi by `dt` seconds, one leg at most per call: a step that reaches the top
// does not also cruise with the time left over.
void AirTaxis::step(float dt, std::vector<Person*>& people) {
    for (AirTaxi& taxi : taxis_) {
        if (taxi.player == 0)
            continue;
        const auto owner = std::ranges::find(people, taxi.player, &Person::id);
        if (owner == people.end()) {
            // The player has gone: the taxi lands where it is and is free again.
            taxi = freed(taxi, {taxi.at.x, taxi.to.y, taxi.at.z});
            continue;
        }
        Person& player = **owner;
        if (taxi.phase == "waiting") {
            taxi.seconds += dt;
            if (taxi.seconds >= kWaitSeconds) {
                // Logged before the reset, which would clear the player's id from the line.
                say(taxi, "phase=parked");
                taxi = freed(taxi, taxi.at);
            }
            continue;
        }
        if (taxi.phase == "doors") {
            taxi.seconds += dt;
            if (taxi.seconds >= kDoorsSeconds) {
                taxi.phase = "climbing";
                say(taxi, "phase=climbing");
            }
        } else if (flying(taxi.phase)) {
            const float top = taxi.top;
            const float across = ground_distance(taxi.at, taxi.to);
            // The leg follows from the position, not the phase, so a taxi coming to a caller flies
            // the same climb, cruise and descent while its phase stays "coming".
            if (across > 0.5f && taxi.at.y < top - 0.01f) {
                taxi.at.y = std::min(top, taxi.at.y + kClimbSpeed * dt);
            } else if (across > 0.5f) {
                // Never further than what is left: with 30 m to go and 40 m possible, it moves 30
                // and stops above the target.
                const float step = std::min(across, kCruiseSpeed * dt);
                // Taken before the move, since on arrival both differences would be zero and the
                // heading lost. Flying towards +x gives -90 degrees.
                taxi.yaw = std::atan2(-(taxi.to.x - taxi.at.x), -(taxi.to.z - taxi.at.z));
                taxi.at.x += (taxi.to.x - taxi.at.x) / across * step;
                taxi.at.z += (taxi.to.z - taxi.at.z) / across * step;
                if (taxi.aboard && taxi.phase == "climbing") {
                    taxi.phase = "flying";
                    say(taxi, "phase=flying");
                }
            } else {
                // Snaps to the exact spot over the last half metre, then sinks without passing
                // below the pad.
                taxi.at = {taxi.to.x, std::max(taxi.to.y, taxi.at.y - kClimbSpeed * dt), taxi.to.z};
                if (taxi.aboard && taxi.phase != "landing") {
                    taxi.phase = "landing";
                    say(taxi, "phase=landing");
                }
            }
            if (ground_distance(taxi.at, taxi.to) <= 0.5f && taxi.at.y <= taxi.to.y + 0.01f) {
                if (taxi.aboard) {
                    std::printf("AIR_LANDED taxi=%u player=%u at=%s\n", taxi.id, taxi.player,
                                taxi.destination.c_str());
                    std::fflush(stdout);
                    // Out of the side door, perpendicular to the heading (0 faces -z).
                    player.at = {taxi.to.x + kStepOff * std::cos(taxi.yaw),
                                 taxi.to.y + kStandingHeight,
                                 taxi.to.z - kStepOff * std::sin(taxi.yaw)};
                    taxi = freed(taxi, taxi.to);
                    // Falling through would mark the freed taxi "waiting" with no player; `step`
                    // would then pass it over and `call` would never choose it.
                    continue;
                }
                taxi.phase = "waiting";
                taxi.seconds = 0.0f;
                say(taxi, "phase=waiting");
            }
        }
        // Holds the rider in the cabin on each step, whatever position their record had before.
        if (taxi.aboard)
            player.at = {taxi.at.x, taxi.at.y + kStandingHeight, taxi.at.z};
    }
}

std::optional<protocol::AirRide> AirTaxis::ride(std::uint32_t player) const {
    const AirTaxi* taxi = ride_of(player);
    if (taxi == nullptr)
        return std::nullopt;
    protocol::AirRide ride;
    ride.taxi = taxi->id;
    ride.phase = taxi->phase;
    ride.destination = taxi->destination;
    const auto [seconds, metres] = left_of(taxi->at, taxi->to, taxi->top);
    ride.remaining_m = metres;
    // Rounded up, so 16.2 s shows as 17 and 0 appears only when no flight time is left.
    ride.eta_s = static_cast<std::uint32_t>(std::ceil(seconds));
    // The same condition as in `skip`; the two must change together, or the client offers a skip
    // that is refused.
    ride.can_skip = taxi->aboard && taxi->phase == "flying";
    ride.x = taxi->at.x;
    ride.y = taxi->at.y;
    ride.z = taxi->at.z;
    ride.aboard = taxi->aboard;
    return ride;
}

// Overrides the pose of a person who is aboard with the cabin's position and heading; a player
// still waiting for a taxi keeps their own.
void AirTaxis::dress(protocol::EntityState& person) const {
    const AirTaxi* taxi = ride_of(person.id);
    if (taxi == nullptr || !taxi->aboard)
        return;
    person.transform = pose({taxi->at.x, taxi->at.y + kStandingHeight, taxi->at.z}, taxi->yaw);
    person.animation_state = "Idle";
}

void AirTaxis::add_entities(std::vector<protocol::EntityState>& out) const {
    for (const AirTaxi& taxi : taxis_) {
        protocol::EntityState entity;
        entity.id = taxi.id;
        entity.name = "Air taxi";
        entity.transform.emplace(pose(taxi.at, taxi.yaw));
        entity.render = protocol::entity_state::Render{"vehicles/airtaxi.glb"};
        protocol::VehicleState state;
        // A taxi waiting for its player stands ready to board, as a parked one does.
        state.phase = taxi.phase == "waiting" ? "parked" : taxi.phase;
        if (taxi.aboard)
            state.passengers = {taxi.player};
        // Derived from the phase, not measured from the movement.
        state.speed_mps = taxi.phase == "flying" || taxi.phase == "coming" ? kCruiseSpeed : 0.0f;
        entity.vehicle = std::move(state);
        out.push_back(std::move(entity));
    }
}

}  // namespace devserver
