/*
 * Runs the street's tick over one shared list of people. Inputs arriving between ticks leave
 * latched presses on each Person; step() then refreshes places from the session's entities, runs
 * cars, taxis, drones and fights in that order, clears the presses and writes the results back
 * into the entities. Reply codes from commands and simulations gather in a feed per player,
 * emptied by take_codes() or mission(), whichever is called first. Input for an id that has not
 * joined as a player is ignored. Pointers to a Person hold only while people_ neither grows nor
 * shrinks.
 */
#include "street_world.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "log_text.hpp"
#include "traffic.hpp"

namespace devserver {
namespace {

// Out of the 100 points of kFullHealth, taken once for each id that cars_.step() returns.
constexpr float kRunOverDamage = 30.0f;

// Callers read the transform without a further check once this returns true.
bool person_entity(const protocol::EntityState& entity) {
    return entity.transform && entity.render && entity.render->asset_id.ends_with(".vrm");
}

// Undoes pose(), which stores sin(yaw / 2) in ry and cos(yaw / 2) in rw: a yaw of 1.57 is stored
// as about 0.707 in both, and twice their atan2 gives 1.57 again. This holds only for turns about
// +Y.
float yaw_of(const protocol::entity_state::Transform& t) {
    return 2.0f * std::atan2(t.ry, t.rw);
}

}  // namespace

StreetSetup StreetSetup::demo() {
    StreetSetup setup;
    setup.cars = parked_by_spawn();
    // The taxi stands where the traffic's parked taxi stands, under the same id.
    AirTaxi taxi;
    taxi.id = kTrafficTaxiId;
    taxi.at = {-4.0f, 0.0f, -3.0f};
    setup.taxis = {taxi};
    setup.pads = Traffic::pads(0).air_pads;
    setup.drones = demo_drones();
    return setup;
}

// A simulation that is switched off still exists but starts with an empty list, so holds() and
// step() can ask the cars and taxis without testing the options. The pads are passed on even when
// air is off. Sparring partners enter people_ before any player and so use up places under the
// cap.
StreetWorld::StreetWorld(StreetOptions options, StreetSetup setup)
    : options_(options),
      cars_(options.cars ? std::move(setup.cars) : std::vector<StreetCar>{},
            options.car_door_seconds.value_or(kEnterSeconds),
            options.car_door_seconds.value_or(kExitSeconds)),
      air_(options.air ? std::move(setup.taxis) : std::vector<AirTaxi>{}, std::move(setup.pads)),
      fights_(options.down_seconds.value_or(kDownSeconds),
              options.partner_damage.value_or(kPartnerDamage)),
      drones_(options.drones ? std::move(setup.drones) : std::vector<Drone>{},
              options.hack_let_go_seconds.value_or(0.0f),
              options.tether_seconds.value_or(kTetherSeconds),
              options.scan_seconds.value_or(kScanSeconds)) {
    if (options.fights)
        StreetFights::add_partners(people_, kMaxStreetPeople);
    if (options.courier_at)
        drones_.hover(kFirstDroneId, {(*options.courier_at)[0], (*options.courier_at)[1],
                                      (*options.courier_at)[2]});
}

Person* StreetWorld::find(std::uint32_t id) {
    const auto it = std::ranges::find(people_, id, &Person::id);
    return it != people_.end() ? &*it : nullptr;
}

const Person* StreetWorld::find(std::uint32_t id) const {
    const auto it = std::ranges::find(people_, id, &Person::id);
    return it != people_.end() ? &*it : nullptr;
}

bool StreetWorld::join(std::uint32_t player, Point at) {
    // An id already in the list keeps its record and its place: `at` and the cap matter only for a
    // new person.
    if (Person* known = find(player)) {
        known->player = true;
        return true;
    }
    if (people_.size() >= kMaxStreetPeople)
        return false;
    Person person;
    person.id = player;
    person.at = at;
    person.player = true;
    people_.push_back(person);
    feeds_.push_back(Feed{player, {}, {}});
    return true;
}

void StreetWorld::leave(std::uint32_t player) {
    std::erase_if(people_, [&](const Person& p) { return p.id == player; });
    std::erase_if(feeds_, [&](const Feed& f) { return f.player == player; });
}

void StreetWorld::input(std::uint32_t player, const protocol::ClientInput& input) {
    Person* person = find(player);
    if (person == nullptr || !person->player)
        return;
    const protocol::ClientInput sane = sane_input(input);
    // Must come before the assignment below, because person->input still holds the previous input
    // that shows which buttons were up.
    latch_presses(person->input, sane, person->presses);
    person->input = sane;
}

void StreetWorld::reply(std::uint32_t player, std::string code) {
    if (code.empty())
        return;
    const auto feed = std::ranges::find(feeds_, player, &Feed::player);
    if (feed == feeds_.end())
        return;
    // With 8 codes waiting, a ninth pushes out the oldest, so a player whose feed is not read
    // cannot make it grow without end.
    if (feed->codes.size() >= kMaxStreetReplies)
        feed->codes.erase(feed->codes.begin());
    feed->codes.push_back(std::move(code));
}

// True means that the command was an air command, not that the request succeeded; the outcome
// reaches the player as a reply code.
bool StreetWorld::command(std::uint32_t player, const protocol::ClientCommand& command,
                          const Wallet& wallet) {
    if (command.type != protocol::client_command::CommandType::Air)
        return false;
    Person* person = find(player);
    if (person == nullptr || !options_.air)
        return true;  // no taxis in this world: the request is dropped
    // A player in a car is answered here, before the taxis or the wallet are involved.
    std::string code = cars_.car_of(player) != nullptr
                           ? std::string("EXIT_VEHICLE")
                           : air_.request(*person, command.payload, wallet);
    const std::string shown = log_quoted(command.payload);
    std::printf("AIR_REPLY player=%u request=\"%s\" code=%s\n", player, shown.c_str(),
                code.empty() ? "-" : code.c_str());
    std::fflush(stdout);
    // Comes after the log line, since the move gives up the text of `code`.
    reply(player, std::move(code));
    return true;
}

bool StreetWorld::holds(std::uint32_t player) const {
    return cars_.car_of(player) != nullptr || air_.aboard(player) || fights_.down(player);
}

std::optional<Point> StreetWorld::position(std::uint32_t player) const {
    const Person* person = find(player);
    if (person == nullptr)
        return std::nullopt;
    return person->at;
}

void StreetWorld::take_people(const std::vector<protocol::EntityState>& entities) {
    std::vector<std::uint32_t> seen;
    for (const protocol::EntityState& entity : entities) {
        if (!person_entity(entity))
            continue;
        const auto& t = *entity.transform;
        // Skipped entities are not marked as seen, so a passer-by whose position turns non-finite
        // is dropped from the list at the end.
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z))
            continue;
        Person* person = find(entity.id);
        if (person == nullptr) {
            if (people_.size() >= kMaxStreetPeople)
                continue;
            people_.push_back(Person{});
            person = &people_.back();
            person->id = entity.id;
        }
        seen.push_back(entity.id);
        // While a car, a taxi or a down holds the player, the street's own place counts. Taking
        // the session's transform here would pull the player away from it each tick.
        if (person->player && holds(person->id))
            continue;
        person->at = {t.x, t.y, t.z};
        person->yaw = yaw_of(t);
    }
    // Passers-by the session no longer shows have left the street.
    std::erase_if(people_, [&](const Person& p) {
        // Players stay until leave() even when no entity shows them, and residents come from the
        // simulations, so neither is judged by `seen`.
        return !p.player && !p.resident && std::ranges::find(seen, p.id) == seen.end();
    });
}

void StreetWorld::add_residents(std::vector<protocol::EntityState>& entities) const {
    for (const Person& person : people_) {
        if (!person.resident)
            continue;
        protocol::EntityState entity;
        entity.id = person.id;
        entity.name = person.name;
        entity.role = person.role;
        entity.transform.emplace(pose(person.at, person.yaw));
        // The .vrm ending makes person_entity() accept this entity, so step() dresses residents as
        // it does other people.
        entity.render = protocol::entity_state::Render{"vrms/default_female.vrm"};
        entity.animation_state = "Idle";
        entities.push_back(std::move(entity));
    }
}

void StreetWorld::step(float dt, std::vector<protocol::EntityState>& entities,
                       const Wallet& wallet) {
    // The negated comparison also refuses NaN, for which dt > 0 is false; isfinite() then refuses
    // infinity.
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return;
    // Has to finish before the pointers below are gathered, because it may add or erase people and
    // so move the records.
    take_people(entities);
    std::vector<Person*> people;
    people.reserve(people_.size());
    for (Person& person : people_)
        people.push_back(&person);
    // Timers run down before the simulations act, so an action begun in this tick with 0.45 s is
    // shown with its full time and first shortened in the next tick.
    for (Person* person : people)
        person->action_left = std::max(0.0f, person->action_left - dt);
    const std::vector<std::uint32_t> run_over = cars_.step(dt, people);
    air_.step(dt, people);
    const Reply to_player = [this](std::uint32_t player, std::string code) {
        reply(player, std::move(code));
    };
    if (options_.drones)
        drones_.step(dt, people, cars_, fights_, wallet, to_player);
    if (options_.fights) {
        // The damage is in place before fights_.step(), so the same tick can already react to it.
        for (std::uint32_t id : run_over)
            fights_.hurt(id, kRunOverDamage);
        // Last: it may add or remove the officer, which the list of people above points into.
        fights_.step(dt, people_, kMaxStreetPeople, wallet, to_player);
    }
    // Each simulation has had its look by now. Clearing earlier would hide a press from the later
    // ones, and not clearing would repeat it in the next tick.
    for (Person& person : people_)
        person.presses = {};
    // Goes before the loop below so that residents also receive their action and vitals.
    add_residents(entities);

    for (protocol::EntityState& entity : entities) {
        if (!person_entity(entity))
            continue;
        // Looked up again by id, as fights_.step() may have moved the records that the pointers in
        // `people` refer to.
        const Person* person = find(entity.id);
        if (person == nullptr)
            continue;
        if (person->player) {
            entity.transform->x = person->at.x;
            entity.transform->y = person->at.y;
            entity.transform->z = person->at.z;
        }
        if (person->action_left > 0.0f)
            entity.animation_state = person->action;
        if (options_.fights)
            fights_.dress(entity);
        drones_.dress(entity);
        cars_.dress(entity);
        air_.dress(entity);
    }
    // Added after the loop, so the street's cars, taxis and drones are not dressed as people.
    cars_.add_entities(entities);
    air_.add_entities(entities);
    drones_.add_entities(entities);
}

std::vector<std::string> StreetWorld::take_codes(std::uint32_t player) {
    const auto feed = std::ranges::find(feeds_, player, &Feed::player);
    // The exchange leaves the feed's list empty, so each code is handed out once.
    return feed != feeds_.end() ? std::exchange(feed->codes, {}) : std::vector<std::string>{};
}

void StreetWorld::fill(std::uint32_t player, protocol::MissionUpdate& update) const {
    update.air_pads = air_.pads();
    update.air = air_.ride(player);
    if (options_.fights)
        fights_.mission(player, update);
    drones_.mission(player, update);
}

std::vector<protocol::MissionUpdate> StreetWorld::mission(std::uint32_t player) {
    const auto feed = std::ranges::find(feeds_, player, &Feed::player);
    if (feed == feeds_.end())
        return {};
    protocol::MissionUpdate update;
    update.player_id = player;
    fill(player, update);
    // Encoded before a code is set, so the comparison sees only the state. After a call that
    // delivered replies, the next one returns nothing if that state is unchanged.
    std::vector<std::uint8_t> encoded = protocol::ServerMessage{update}.encode_to_vec();
    std::vector<protocol::MissionUpdate> records;
    for (std::string& code : std::exchange(feed->codes, {})) {
        // Each code travels with a full copy of the state: three waiting codes give three records
        // that differ only in their code.
        records.push_back(update);
        records.back().code = std::move(code);
    }
    if (records.empty() && encoded != feed->last)
        records.push_back(update);
    // Stored on every call that gets this far, also when the state went out along with replies.
    feed->last = std::move(encoded);
    return records;
}

}  // namespace devserver
