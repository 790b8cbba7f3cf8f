/*
 * Runs one player's missions, shop purchases, crew and job tasks. Commands act at once and queue a
 * reply code; step advances the host's own clock, pays finished tasks, plays the held mission and
 * returns what the caller must apply: a new place, extra entities and update records. Changes set
 * dirty_, which makes the next step send a record without waiting for the interval. A mission goes
 * from active to ended, then returned, then erased. ready_at_ runs parallel to the list of sites,
 * so that list must keep its size and order after construction.
 */
#include "mission_host.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kovali/gameplay/mission/brief.hpp"
#include "kovali/gameplay/mission/view.hpp"

namespace devserver {
namespace {

namespace mission = kovali_gameplay::mission;

// The feed's clock in seconds: an arbitrary fixed start, so runs are alike.
constexpr std::uint64_t kFeedEpoch = 1'800'000'000;
constexpr std::uint64_t kDay = 86'400;
constexpr std::uint32_t kVisaDays = 7;
// A mission update goes out on every change, and otherwise this often while a mission is held
// and at least once a second. The client draws the stage from its own clock between updates.
constexpr std::uint64_t kMissionUpdateMs = 200;
constexpr std::uint64_t kQuietUpdateMs = 1000;
// Reported points stand this far above the feet; handed-back points this far.
constexpr float kReportLift = 0.85f;
constexpr float kPlaceLift = 0.9f;

// Distance in the ground plane only; a caller that cares about height has to test it separately.
float ground(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Job tasks in a city that lists no route lead round the spawn.
std::vector<Vec3> or_default_route(std::vector<Vec3> route) {
    if (!route.empty())
        return route;
    // The fallback must not be empty, because a JobBoard without targets gives no work.
    return {{0.0f, 0.0f, -24.0f}, {6.0f, 0.0f, -12.0f}, {0.0f, 0.0f, 24.0f}, {-6.0f, 0.0f, 12.0f}};
}

// The first site with a counter has the shop.
const SiteSpot* shop_site(const std::vector<SiteSpot>& sites) {
    // The returned pointer refers into the caller's vector and is good only while that vector is
    // unchanged.
    for (const SiteSpot& s : sites)
        if (s.counter)
            return &s;
    return nullptr;
}

std::optional<Vec3> counter_of(const SiteSpot* site) {
    return site ? site->counter : std::nullopt;
}

std::string shop_of(const SiteSpot* site) {
    if (!site)
        return {};
    // Relies on the site's mission_id naming a mission that has a brief, as update does too.
    return std::string(mission::brief(site->mission_id)->shop);
}

// A site for the test mission beside the spawn, when the city has none for it, so the client
// sees a site and its diagnostic start can go ahead.
MissionSetup with_test_site(MissionSetup setup) {
    // Creating a run here is only a probe: an id the registry does not know leaves the setup as it
    // was.
    if (setup.test_mission.empty() || !mission::registry().create(setup.test_mission, 0))
        return setup;
    for (const SiteSpot& s : setup.city.sites)
        if (s.mission_id == setup.test_mission)
            return setup;
    // With the list already full no site is added. The test mission can still be started then,
    // because start accepts its id without a site.
    if (setup.city.sites.size() < kMaxSites)
        setup.city.sites.push_back(
            {setup.test_mission, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 1.5f}, std::nullopt, {}});
    return setup;
}

kovali_gameplay::Act act_of(const protocol::ClientInput& input, std::uint8_t kind,
                            std::uint32_t serial) {
    kovali_gameplay::Act act;
    act.kind = kind;
    act.serial = serial;
    act.dodging = input.flip || input.slide;
    act.facing = input.aim_yaw;
    act.fire = input.punch;
    act.hack = input.hack;
    // A unit vector from yaw and pitch: both zero point along +z, and a yaw of a quarter turn
    // points along +x.
    act.aim = {std::sin(input.aim_yaw) * std::cos(input.aim_pitch), std::sin(input.aim_pitch),
               std::cos(input.aim_yaw) * std::cos(input.aim_pitch)};
    return act;
}

std::uint8_t attack_of(const protocol::ClientInput& input) {
    // With several buttons down the first match wins, punch before kick before lightning; 0 means
    // no attack.
    return input.punch ? 1 : input.kick ? 2 : input.cast_lightning ? 3 : 0;
}

// Subtracts but stops at zero, because the unsigned difference would wrap: less(50, 200) is 0.
std::uint64_t less(std::uint64_t value, std::uint64_t dt) {
    return value > dt ? value - dt : 0;
}

protocol::EntityState courier_at(Vec3 target, std::uint64_t now) {
    // One full turn every 8 seconds, so 2000 ms is a quarter turn. The remainder is taken before
    // the conversion to float, which keeps the motion smooth however large the clock grows.
    const float yaw = static_cast<float>(now % 8000) / 8000.0f * 6.2831853f;
    protocol::EntityState drone;
    drone.id = kCourierId;
    drone.name = "Courier";
    // The rotation is a quaternion about the y axis, hence the half angles.
    drone.transform = protocol::entity_state::Transform{
        target.x, target.y + 3.5f, target.z, 0, std::sin(yaw / 2), 0, std::cos(yaw / 2), 1, 1, 1};
    drone.render = protocol::entity_state::Render{"city/courier-drone"};
    return drone;
}

}  // namespace

// Gives nothing when there is neither a city nor a test mission. A city that cannot be read is
// reported, yet with a test mission named the host still runs on an empty city.
std::optional<MissionSetup> mission_setup(const std::filesystem::path& content,
                                          const std::string& test_mission) {
    auto city = read_mission_city(content);
    if (!city)
        std::fprintf(stderr, "devserver: %s\n", city.error().c_str());
    if ((!city || !*city) && test_mission.empty())
        return std::nullopt;
    MissionSetup setup;
    if (city && *city)
        setup.city = std::move(**city);
    setup.test_mission = test_mission;
    return setup;
}

// ready_at_, shop_ and jobs_ are built from setup_, not from the moved parameter, so setup_ must
// be declared before them in the class: members are initialised in declaration order, whatever the
// order of this list.
MissionHost::MissionHost(std::uint32_t player, MissionSetup setup,
                         std::shared_ptr<HomeLedger> purse)
    : player_(player),
      setup_(with_test_site(std::move(setup))),
      ready_at_(setup_.city.sites.size(), 0),
      purse_(std::move(purse)),
      visa_until_(kFeedEpoch + 3 * kDay),
      shop_(counter_of(shop_site(setup_.city.sites)), shop_of(shop_site(setup_.city.sites))),
      jobs_(or_default_route(setup_.city.route)) {}

void MissionHost::command(const protocol::ClientCommand& command, Vec3 feet,
                          const std::vector<Other>& others) {
    using Type = protocol::client_command::CommandType;
    const std::string_view payload = command.payload;
    std::string code;
    switch (command.type) {
        case Type::Mission:
            if (payload.starts_with("start "))
                code = start(payload.substr(6), feet);
            break;
        case Type::Shop:
            if (payload.starts_with("buy ")) {
                // The shop changes a local balance, and the purse then gets the difference: 100
                // before and 70 left adds -30.
                const std::int64_t before = purse_->balance(player_);
                std::int64_t left = before;
                code = shop_.buy(payload.substr(4), feet, left, now_);
                if (left != before)
                    purse_->add_credits(player_, left - before);
                std::printf("MISSION_HOST shop code=%s paid=%lld\n", code.c_str(),
                            static_cast<long long>(before - left));
                std::fflush(stdout);
            }
            break;
        case Type::Crew:
            code = crew(payload, feet, others);
            break;
        case Type::Job: {
            code = jobs_.command(payload, now_);
            const std::string_view verb = payload.substr(0, payload.find(' '));
            // The payload is the client's text, so only these four known verbs are ever printed to
            // the log.
            if (verb == "take" || verb == "start" || verb == "drop" || verb == "quit") {
                std::printf("MISSION_HOST job verb=%.*s code=%s\n", static_cast<int>(verb.size()),
                            verb.data(), code.empty() ? "-" : code.c_str());
                std::fflush(stdout);
            }
            break;
        }
        default:
            // An unknown command type leaves without a reply and without forcing an update.
            return;
    }
    reply(std::move(code));
    // Set even when the code is empty, so that a change that earns no code, such as a mission
    // started, still goes out with the next step.
    dirty_ = true;
}

void MissionHost::reply(std::string code) {
    if (code.empty())
        return;
    // When the queue is full the oldest code makes room for the newest.
    if (codes_.size() >= kMaxReplies)
        codes_.erase(codes_.begin());
    codes_.push_back(std::move(code));
    dirty_ = true;
}

// Starts the mission and returns an empty string, or returns the code of the first check that
// refuses it. Nothing in the host changes before the last refusal is past.
std::string MissionHost::start(std::string_view id, Vec3 feet) {
    // An ended mission whose player is already back may be replaced while its result is still
    // showing. City missions count as returned from the start, so the phase has to be tested as
    // well.
    if (mission_ && (mission_->phase == Phase::active || !mission_->returned))
        return "BUSY";
    if (in_round_)
        return "LEAVE_FIRST";
    auto run = mission::Run::create(id, kStageOrigin, setup_.seed);
    if (!run)
        return "UNKNOWN";
    std::optional<std::size_t> site;
    bool listed = false;
    // Several sites may offer the same mission; the first one with its terminal in reach is taken.
    // listed remembers that the id exists somewhere, which separates TOO_FAR from UNKNOWN.
    for (std::size_t i = 0; i < setup_.city.sites.size(); ++i) {
        const SiteSpot& s = setup_.city.sites[i];
        if (s.mission_id != id)
            continue;
        listed = true;
        if (ground(s.terminal, feet) <= 3.0f && std::abs(s.terminal.y - feet.y) < 3.0f) {
            site = i;
            break;
        }
    }
    // The test mission passes without a site, and then has no cooldown to check or to set.
    if (!site && id != setup_.test_mission)
        return listed ? "TOO_FAR" : "UNKNOWN";
    if (site && ready_at_[*site] > now_)
        return "COOLDOWN";
    // The first run served to check the id and to learn whether the mission plays in the city.
    // Such a mission is created again, now with its real origin.
    if (run->city) {
        // Played in the open city from the site's door, or where the player stands.
        run = mission::Run::create(id, site ? setup_.city.sites[*site].door : feet, setup_.seed);
        if (!run)
            return "UNKNOWN";
        const std::vector<Vec3>& own = site ? setup_.city.sites[*site].route : setup_.city.route;
        // The site's own route is preferred, then the city's, then the default points, so the run
        // gets a route in each case.
        run->set_route(own.empty() ? or_default_route(setup_.city.route) : own);
    }
    run->enrol(player_);
    run->set_bonus_health(player_, shop_.take_bonus_health(now_));
    mission_.emplace(Mission{.run = *std::move(run), .site = site, .back = feet, .reason = {}});
    // A city mission moves nobody to a stage, so there is no journey back to wait for.
    mission_->returned = mission_->run.city;
    if (!mission_->run.city) {
        Vec3 spawn = mission_->run.spawn_point(player_);
        // The spawn point is lifted above the feet: a y of 10.9 puts the feet at 10.0.
        spawn.y -= kPlaceLift;
        // A command has no result to carry a place, so it is kept for the next step to hand out.
        place_ = spawn;
        kovali_gameplay::show::sim::Body body;
        body.id = player_;
        // The body lives in coordinates relative to the run's origin; move_body adds the origin
        // back for the caller.
        body.pos = spawn - mission_->run.origin;
        mission_->body = body;
    }
    std::printf("MISSION_HOST started id=%.*s player=%u\n", static_cast<int>(id.size()), id.data(),
                player_);
    std::fflush(stdout);
    return {};
}

std::string MissionHost::crew(std::string_view payload, Vec3 feet,
                              const std::vector<Other>& others) {
    const bool ask = payload.starts_with("ask ");
    if (!ask && !payload.starts_with("part "))
        return {};
    const std::string_view number = payload.substr(ask ? 4 : 5);
    std::uint32_t id = 0;
    for (const char c : number) {
        // The bound is tested before the multiplication: 400000000 * 10 + 9 is 4000000009, which
        // still fits in 32 bits.
        if (c < '0' || c > '9' || id > 400'000'000)
            return {};
        id = id * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (number.empty() || id == player_)
        return {};
    const auto member = std::find(crew_.begin(), crew_.end(), id);
    if (!ask) {
        if (member != crew_.end())
            crew_.erase(member);
        return {};
    }
    if (member != crew_.end())
        return {};
    const auto other =
        std::find_if(others.begin(), others.end(), [id](const Other& o) { return o.id == id; });
    if (other == others.end())
        return "CREW_FAR";
    const Vec3 d = other->feet - feet;
    // Written as a negated "less than" so that a distance that is NaN is refused too.
    if (!(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < kCrewReach))
        return "CREW_FAR";
    if (crew_.size() >= kMaxCrew)
        return "CREW_FULL";
    if (!other->player) {
        crew_.push_back(id);  // a bot says yes
        return "CREW_PASSED_ON";
    }
    if (other->busy)
        return "CREW_BUSY";
    if (other->crew >= kMaxCrew)
        return "CREW_TAKEN";
    // Only this host's crew changes here; join_crew is the call that makes the same change on a
    // host from outside.
    if (other->asked_me) {
        // Asking back is the answer: both go around together from now on.
        crew_.push_back(id);
        std::erase(asked_, id);
        return {};
    }
    if (asked(id))
        return "CREW_WAIT";
    // Only the latest asks are kept. The oldest is forgotten, and that player can then be asked
    // again without CREW_WAIT.
    if (asked_.size() >= kMaxCrew)
        asked_.erase(asked_.begin());
    asked_.push_back(id);
    return "CREW_PASSED_ON";
}

// The pending ask is cleared first, so it is settled even when the player is already in the crew
// or the crew is full. Calling it twice adds no duplicate.
void MissionHost::join_crew(std::uint32_t id) {
    std::erase(asked_, id);
    if (id == player_ || std::ranges::find(crew_, id) != crew_.end() || crew_.size() >= kMaxCrew)
        return;
    crew_.push_back(id);
    dirty_ = true;
}

void MissionHost::leave_crew(std::uint32_t id) {
    // Both lists are always cleaned, as + evaluates both sides where || could skip the second.
    const bool known = std::erase(crew_, id) + std::erase(asked_, id) > 0;
    dirty_ = dirty_ || known;
}

// Needs a held mission. It fixes the outcome and starts the countdowns but leaves mission_ in
// place, so play can call it while it walks the run's pawns.
void MissionHost::end(Phase phase, std::string reason) {
    Mission& m = *mission_;
    m.phase = phase;
    m.reason = std::move(reason);
    // Kept from this moment on, because update stops asking the run for the score once the phase
    // is no longer active.
    m.score = m.run.score(player_);
    if (phase == Phase::complete) {
        m.credits = m.score;
        purse_->add_credits(player_, m.credits);
        std::printf("MISSION_HOST reward credits=%lld\n", static_cast<long long>(m.credits));
        visa_until_ = kFeedEpoch + now_ / 1000 + kVisaDays * kDay;
    }
    m.returns_in = m.run.city ? 0 : kReturnMs;
    dirty_ = true;
    m.result_left = kResultMs;
    // The cooldown follows a failure as well as a success.
    if (m.site)
        ready_at_[*m.site] = now_ + kCooldownMs;
    std::printf("MISSION_HOST ended id=%s outcome=%s\n", std::string(m.run.brief->id).c_str(),
                phase == Phase::complete ? "complete" : "failed");
    std::fflush(stdout);
}

// Cuts the wait after an ended mission short: with both countdowns at zero the next play returns
// the player and erases the mission in one go. An active mission is left alone.
void MissionHost::end_result() {
    if (!mission_ || mission_->phase == Phase::active)
        return;
    mission_->returns_in = 0;
    mission_->result_left = 0;
}

// Moves the stage body in fixed steps and carries the remainder over in body_ms: were the step 50
// ms, 120 ms would give two steps and keep 20. Returns the position in city coordinates.
Vec3 MissionHost::move_body(std::uint64_t dt, const protocol::ClientInput& input) {
    Mission& m = *mission_;
    kovali_gameplay::show::sim::Body& body = *m.body;
    m.body_ms += dt;
    constexpr std::uint64_t kBodyStepMs = kovali_gameplay::show::sim::Sim::kStepMs;
    const bool frozen = m.run.is_frozen(player_);
    // True only on the call where the button goes down, so holding it throws once.
    const bool thrown = input.grapple && !m.grapple;
    m.grapple = input.grapple;
    // A throw goes on even when no step is due, because the press would no longer be new on the
    // next call.
    if (m.body_ms < kBodyStepMs && !thrown)
        return body.pos + m.run.origin;
    const std::vector<kovali_gameplay::Prop> solids = m.run.solids(m.run.origin);
    if (thrown && !m.pull && !frozen) {
        const float yaw = std::isfinite(input.aim_yaw) ? input.aim_yaw : 0.0f;
        const float pitch = std::isfinite(input.aim_pitch) ? input.aim_pitch : 0.0f;
        const Vec3 aim{std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                       std::cos(yaw) * std::cos(pitch)};
        const float reach = std::max(shop_.grapple_range(now_), kGrappleReach);
        if (const auto spot =
                grapple_spot(solids, body.pos + Vec3{0.0f, kGrappleEye, 0.0f}, aim, reach))
            m.pull = GrapplePull{*spot};
    }
    float x = std::isfinite(input.move_x) ? std::clamp(input.move_x, -1.0f, 1.0f) : 0.0f;
    float z = std::isfinite(input.move_z) ? std::clamp(input.move_z, -1.0f, 1.0f) : 0.0f;
    // A frozen player cannot walk or throw, but a pull already under way continues below.
    if (frozen)
        x = z = 0.0f;
    for (; m.body_ms >= kBodyStepMs; m.body_ms -= kBodyStepMs) {
        // While the pull lasts it replaces walking. The step on which it ends is used up as well,
        // and walking resumes with the next one.
        if (m.pull && pull_body(body, *m.pull, kBodyStepMs))
            continue;
        if (m.pull) {
            m.pull.reset();
            continue;
        }
        kovali_gameplay::show::sim::step_body(body, solids, x, z, input.jump);
    }
    return body.pos + m.run.origin;
}

// Works in a fixed order: move the body, tick the run with the new position, apply respawns and
// pushes, then read the outcome. After the end it only counts down.
void MissionHost::play(std::uint64_t dt, Vec3 feet, const protocol::ClientInput& input, Step& out) {
    Mission& m = *mission_;
    if (m.body && m.phase == Phase::active) {
        // On a stage the simulated body decides where the player is, and the feet passed in are
        // ignored.
        feet = move_body(dt, input);
        out.place = feet;
    }
    if (m.phase != Phase::active) {
        m.returns_in = less(m.returns_in, dt);
        if (!m.returned && m.returns_in == 0) {
            out.place = m.back;
            m.returned = true;
            dirty_ = true;
        }
        // The result countdown starts only once the player is back, and already on that same step.
        if (m.returned) {
            m.result_left = less(m.result_left, dt);
            if (m.result_left == 0) {
                mission_.reset();
                dirty_ = true;
            }
        }
        return;
    }
    const std::uint8_t attack = attack_of(input);
    // Counts new attacks, not held buttons: punch, punch, none, punch raises the serial twice, and
    // going straight from punch to kick raises it too.
    if (attack != 0 && attack != m.attack)
        ++m.serial;
    m.attack = attack;
    const std::pair<std::uint32_t, kovali_gameplay::Act> acts[] = {
        {player_, act_of(input, attack, m.serial)}};
    m.run.set_acts(acts);
    if (driving_)
        m.run.set_riders(std::span(&player_, 1));
    else
        m.run.set_riders({});
    const std::pair<std::uint32_t, Vec3> positions[] = {
        {player_, {feet.x, feet.y + kReportLift, feet.z}}};
    std::string reason;
    // Only the reason is taken from the events; whether the mission is over is read from the pawns
    // further down.
    for (const auto& event : m.run.tick(dt, positions))
        if (const auto* out_event = std::get_if<kovali_gameplay::Eliminated>(&event);
            out_event && out_event->id == player_)
            reason = std::string(out_event->reason);
    for (auto [id, point] : m.run.take_respawns()) {
        if (id == player_) {
            point.y -= kPlaceLift;
            out.place = point;
            dirty_ = true;
            if (m.body) {
                m.body->pos = point - m.run.origin;
                // Speed and pull are cleared, or the body would carry its old motion away from the
                // respawn point.
                m.body->vx = m.body->vy = m.body->vz = 0.0f;
                m.pull.reset();
            }
        }
    }
    // Taking the list out of the run applies each push once. A city mission has no body, so its
    // pushes are dropped here.
    for (const auto& [id, push] : std::exchange(m.run.live.cmds.push, {})) {
        if (id != player_ || !m.body)
            continue;
        m.body->vx += push.x;
        m.body->vz += push.z;
        // Sideways pushes add to the speed, while an upward one replaces it and lifts the body off
        // the ground.
        if (push.y > 0.0f) {
            m.body->vy = push.y;
            m.body->grounded = false;
        }
    }
    for (const kovali_gameplay::Pawn& pawn : m.run.live.pawns) {
        if (pawn.id != player_ || pawn.out == 0)
            continue;
        // Leaving the run with place 1 completes the mission and any other place fails it. Without
        // an elimination reason from this tick the failure is reported as TIME_EXPIRED.
        if (pawn.out == 1)
            end(Phase::complete, {});
        else
            end(Phase::failed, reason.empty() ? "TIME_EXPIRED" : reason);
    }
}

MissionHost::Step MissionHost::step(std::uint64_t dt, Vec3 feet,
                                    const protocol::ClientInput& input) {
    // The clock moves first, so the tasks, boosts and cooldowns checked in this step all see the
    // same time.
    now_ += dt;
    Step out;
    out.place = std::exchange(place_, std::nullopt);
    if (const std::uint32_t pay = jobs_.step(now_, feet); pay > 0) {
        std::printf("MISSION_HOST task done pay=%u\n", pay);
        std::fflush(stdout);
        purse_->add_credits(player_, pay);
        visa_until_ = kFeedEpoch + now_ / 1000 + kVisaDays * kDay;
        dirty_ = true;
    }
    // Just after a stage start or return the caller's feet may still be the old ones, so a place
    // waiting to be handed out takes precedence.
    if (mission_)
        play(dt, out.place.value_or(feet), input, out);
    if (const auto target = jobs_.target())
        out.entities.push_back(courier_at(*target, now_));
    const std::uint64_t every = mission_ ? kMissionUpdateMs : kQuietUpdateMs;
    if (first_ || dirty_ || now_ - last_update_ >= every) {
        // The state is built once and repeated for each queued code: two codes send two records,
        // none sends a single record without a code.
        const protocol::MissionUpdate record = update();
        for (std::string& code : std::exchange(codes_, {})) {
            out.updates.push_back(record);
            out.updates.back().code = std::move(code);
        }
        if (out.updates.empty())
            out.updates.push_back(record);
        first_ = false;
        dirty_ = false;
        last_update_ = now_;
    }
    return out;
}

std::optional<mission::RunHint> MissionHost::guide() const {
    if (!running())
        return std::nullopt;
    return mission_->run.hint(player_);
}

protocol::MissionUpdate MissionHost::update() {
    protocol::MissionUpdate u;
    u.player_id = player_;
    for (std::size_t i = 0; i < setup_.city.sites.size(); ++i) {
        const SiteSpot& s = setup_.city.sites[i];
        const mission::Brief* brief = mission::brief(s.mission_id);
        protocol::MissionSite site;
        site.mission_id = s.mission_id;
        site.title = std::string(brief->title);
        site.summary = std::string(brief->description);
        site.shop = std::string(brief->shop);
        site.door_x = s.door.x;
        site.door_y = s.door.y;
        site.door_z = s.door.z;
        site.terminal_x = s.terminal.x;
        site.terminal_y = s.terminal.y;
        site.terminal_z = s.terminal.z;
        // Rounds up, so a site with 1 ms of cooldown left still shows 1 second and 0 means it is
        // ready.
        site.ready_in_s = static_cast<std::uint32_t>((less(ready_at_[i], now_) + 999) / 1000);
        site.duration_s = static_cast<std::uint32_t>(brief->duration_ms / 1000);
        u.sites.push_back(std::move(site));
    }
    if (mission_) {
        const Mission& m = *mission_;
        u.phase = m.phase == Phase::active     ? "active"
                  : m.phase == Phase::complete ? "complete"
                                               : "failed";
        u.mission_id = std::string(m.run.brief->id);
        u.title = std::string(m.run.brief->title);
        // The view is sent while the player is on the mission or waiting to be brought back; after
        // that only the result fields remain.
        if (m.phase == Phase::active || !m.returned) {
            if (const auto json = kovali_gameplay::write_mission_view(m.run.view()))
                u.view_json = json->dump();
        }
        u.score = m.phase == Phase::active ? m.run.score(player_) : m.score;
        u.credits = m.credits;
        u.paid = m.credits > 0;
        u.reason = m.reason;
        u.returns_in_ms = static_cast<std::uint32_t>(m.returns_in);
    }
    u.offers = shop_.offers();
    u.boosts = shop_.boosts(now_);
    u.grapple_range = shop_.grapple_range(now_);
    u.crew = crew_;
    u.server_now = kFeedEpoch + now_ / 1000;
    u.visa_expires_at = visa_until_;
    u.visa_days = kVisaDays;
    // Follows the job board alone: true while a job is held, whatever the expiry time says.
    u.visa_held = jobs_.held();
    u.job_offers = jobs_.offers();
    if (auto status = jobs_.status(now_))
        u.job = std::move(*status);
    return u;
}

}  // namespace devserver
