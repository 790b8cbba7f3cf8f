#include "street_fights.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "kovali/gameplay/arsenal.hpp"

namespace devserver {
namespace {

namespace arsenal = kovali_gameplay::arsenal;

constexpr float kFoeSeconds = 10.0f;   // a fight is over after this long without a blow
constexpr float kComboSeconds = 1.0f;  // a blow within this of the last goes on the combination
constexpr float kPartnerReach = 1.8f;
constexpr float kPartnerSwing = 1.4f;  // seconds between a partner's punches
// A partner answers a fight only this long after the last blow it took: one who stops fighting,
// or walks away, is left alone.
constexpr float kPartnerAnswerSeconds = 5.0f;
constexpr float kBlockShare = 0.25f;  // of a blow's damage that gets through a guard
constexpr float kHeatPerAttack = 1.0f;
constexpr float kHeatFall = 0.02f;  // a second, while nobody chases
constexpr float kOfficerSpeed = 3.5f;
constexpr float kArrestReach = 1.6f;
constexpr float kArrestEscape = 3.0f;
constexpr float kRobReach = 2.4f;
constexpr float kEyeHeight = 0.6f;  // above the body's centre, where shots start
// A body as a shot meets it: upright, from its feet to the top of its head about its centre,
// and this far around that line.
constexpr float kFeetBelow = 0.8f;
constexpr float kCrownAbove = 1.0f;
constexpr float kBodyRadius = 0.35f;

// How far along the line of fire `aim` (a unit vector) from `eye` it passes a body centred at
// `at`, or nothing where it passes wide of it or behind the shooter.
std::optional<float> shot_meets(Point eye, Point aim, Point at) {
    const float flat = aim.x * aim.x + aim.z * aim.z;
    const Point to{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    if (flat < 1e-6f)
        return std::nullopt;  // straight up or down: past every upright body
    // Where the line comes closest to the body's upright line, seen from above.
    const float along = (to.x * aim.x + to.z * aim.z) / flat;
    if (along <= 0.0f)
        return std::nullopt;
    const float side = std::hypot(to.x - aim.x * along, to.z - aim.z * along);
    const float height = aim.y * along - to.y;  // of the line there, over the body's centre
    const float over = std::max({height - kCrownAbove, -kFeetBelow - height, 0.0f});
    if (std::hypot(side, over) > kBodyRadius)
        return std::nullopt;
    return along;
}

bool is_down(const Person& p) {
    return p.acting("Down");
}

bool is_partner(std::uint32_t id) {
    return id >= kFirstPartnerId && id < kFirstPartnerId + 2;
}

Person resident(std::uint32_t id, std::string name, std::string role, Point at) {
    Person person;
    person.id = id;
    person.at = at;
    person.resident = true;
    person.name = std::move(name);
    person.role = std::move(role);
    return person;
}

}  // namespace

void StreetFights::add_partners(std::vector<Person>& people, std::size_t cap) {
    const Point spots[] = {{6.5f, 0.8f, 3.0f}, {8.0f, 0.8f, 4.5f}};
    for (std::uint32_t i = 0; i < 2 && people.size() < cap; ++i)
        people.push_back(resident(kFirstPartnerId + i, "Sparring partner", "", spots[i]));
}

StreetFights::Vitals& StreetFights::of(std::uint32_t id) {
    const auto it = std::ranges::find(vitals_, id, &Vitals::id);
    if (it != vitals_.end())
        return *it;
    Vitals v;
    v.id = id;
    vitals_.push_back(v);
    return vitals_.back();
}

const StreetFights::Vitals* StreetFights::find(std::uint32_t id) const {
    const auto it = std::ranges::find(vitals_, id, &Vitals::id);
    return it != vitals_.end() ? &*it : nullptr;
}

bool StreetFights::down(std::uint32_t id) const {
    const Vitals* v = find(id);
    return v != nullptr && v->points <= 0.0f;
}

void StreetFights::end_downs(std::vector<Person>& people) {
    for (Person& person : people)
        if (is_down(person))
            person.action_left = 0.0f;
}

float StreetFights::health(std::uint32_t id) const {
    const Vitals* v = find(id);
    return v != nullptr ? v->points : kFullHealth;
}

float StreetFights::hack_locked(std::uint32_t player) const {
    const Vitals* v = find(player);
    return v != nullptr ? v->locked : 0.0f;
}

void StreetFights::add_heat(std::uint32_t player, float heat) {
    Vitals& v = of(player);
    v.heat = std::clamp(v.heat + heat, 0.0f, 4.0f);
}

void StreetFights::summon(std::uint32_t player) {
    Vitals& v = of(player);
    v.heat = std::max(v.heat, kPoliceHeat);
    if (chased_ == 0)
        chased_ = player;
}

void StreetFights::set_criminal(std::uint32_t player, bool criminal) {
    of(player).criminal = criminal;
}

void StreetFights::hurt(std::uint32_t id, float points) {
    Vitals& v = of(id);
    v.points = std::max(0.0f, v.points - points);
}

void StreetFights::land(Person& attacker, Person& target, float damage, const Reply& reply) {
    if (is_down(target) || target.acting("HitByCar"))
        return;
    Vitals& hit = of(target.id);
    Vitals& by = of(attacker.id);
    const bool guarded = target.player ? target.input.block : false;
    hit.points = std::max(0.0f, hit.points - (guarded ? damage * kBlockShare : damage));
    hit.foe = attacker.id;
    hit.foe_left = kFoeSeconds;
    by.foe = target.id;
    // A partner's own blows do not keep its fight going.
    if (!is_partner(attacker.id))
        by.foe_left = kFoeSeconds;
    if (hit.points <= 0.0f) {
        // The fight is over: the winner stops, the opponent panel stays with the loser.
        target.act("Down", down_seconds_);
        hit.robbed = false;
        by.foe = 0;
    } else {
        target.act(guarded ? "Block" : "Hit", guarded ? kBlockSeconds : kHitSeconds);
    }
    std::printf("STREET_HIT by=%u on=%u health=%.0f%s\n", attacker.id, target.id, hit.points,
                hit.points <= 0.0f ? " down" : "");
    std::fflush(stdout);
    // Sparring is agreed; hitting a passer-by is a crime. Hitting the officer is resisting.
    if (attacker.player && !is_partner(target.id) && target.role != "police")
        add_heat(attacker.id, kHeatPerAttack);
    if (attacker.player && target.role == "police" && hit.points <= 0.0f) {
        reply(attacker.id, "POLICE_BEATEN");
        of(attacker.id).arrest = 0.0f;
        of(attacker.id).heat = 1.0f;
    }
}

void StreetFights::attack(Person& attacker, bool kick, std::vector<Person>& people,
                          const Reply& reply) {
    Vitals& by = of(attacker.id);
    by.combo = by.combo_left > 0.0f ? static_cast<std::uint8_t>(std::min(by.combo + 1, 5)) : 1;
    by.combo_left = kComboSeconds;
    const auto move = arsenal::attack(static_cast<std::uint8_t>(by.weapon), kick ? 2 : 1, by.combo);
    if (!move)
        return;
    attacker.act(std::string(move->state), move->duration);
    const Point aim = aim_direction(attacker.input);
    const bool ranged = move->form == 2;
    const Point eye{attacker.at.x, attacker.at.y + kEyeHeight, attacker.at.z};
    Person* target = nullptr;
    float nearest = move->reach;
    for (Person& other : people) {
        if (other.id == attacker.id || is_down(other))
            continue;
        const Point to{other.at.x - eye.x, other.at.y - eye.y, other.at.z - eye.z};
        const float flat = std::hypot(to.x, to.z);
        if (ranged) {
            // The first body the line of fire passes through, from its feet to its head.
            const std::optional<float> along = shot_meets(eye, aim, other.at);
            if (!along || *along > nearest)
                continue;
            nearest = *along;
        } else {
            const float facing = flat > 0.01f
                                     ? (to.x * aim.x + to.z * aim.z) /
                                           (flat * std::max(std::hypot(aim.x, aim.z), 1e-3f))
                                     : 1.0f;
            if (flat > nearest || facing < move->cone || std::abs(to.y) > 1.5f)
                continue;
            nearest = flat;
        }
        target = &other;
    }
    if (ranged) {
        const Point end = target != nullptr
                              ? target->at
                              : Point{eye.x + aim.x * move->reach, eye.y + aim.y * move->reach,
                                      eye.z + aim.z * move->reach};
        ++by.serial;
        by.shot = {end.x, end.y, end.z, static_cast<float>(by.serial)};
        std::printf("STREET_SHOT by=%u weapon=%u serial=%u on=%u\n", attacker.id, by.weapon,
                    by.serial, target != nullptr ? target->id : 0u);
        std::fflush(stdout);
    }
    if (target != nullptr)
        land(attacker, *target, move->damage, reply);
}

void StreetFights::rob(Person& robber, std::vector<Person>& people, const Wallet& wallet,
                       const Reply& reply) {
    for (Person& victim : people) {
        if (victim.id == robber.id || !is_down(victim) || victim.role == "police" ||
            ground_distance(victim.at, robber.at) > kRobReach ||
            std::abs(victim.at.y - robber.at.y) >= 2.0f)
            continue;
        robber.presses.interact = false;
        Vitals& v = of(victim.id);
        if (!of(robber.id).criminal) {
            reply(robber.id, "ROB_NOT_CRIMINAL");
        } else if (v.robbed || (victim.player && wallet && !wallet(victim.id, -kRobbery))) {
            // A downed player's purse pays what is taken; an empty one gives nothing.
            reply(robber.id, "ROB_EMPTY");
        } else {
            v.robbed = true;
            if (wallet)
                wallet(robber.id, kRobbery);
            add_heat(robber.id, kHeatPerAttack);
        }
        return;
    }
}

void StreetFights::police(float dt, std::vector<Person>& people, std::size_t cap,
                          const Wallet& wallet, const Reply& reply) {
    auto officer = std::ranges::find(people, kOfficerId, &Person::id);
    if (officer == people.end()) {
        if (std::ranges::find(people, chased_, &Person::id) == people.end())
            chased_ = 0;
        for (const Person& p : people) {
            if (chased_ != 0)
                break;
            if (p.player && find(p.id) != nullptr && find(p.id)->heat >= kPoliceHeat)
                chased_ = p.id;
        }
        if (chased_ == 0 || people.size() >= cap)
            return;
        std::printf("STREET_OFFICER for=%u\n", chased_);
        std::fflush(stdout);
        const Person& suspect = *std::ranges::find(people, chased_, &Person::id);
        people.push_back(resident(kOfficerId, "Officer", "police",
                                  {suspect.at.x + 12.0f, suspect.at.y, suspect.at.z + 12.0f}));
        std::erase_if(vitals_, [](const Vitals& v) { return v.id == kOfficerId; });
        return;
    }
    const auto suspect = std::ranges::find(people, chased_, &Person::id);
    if (is_down(*officer)) {
        return;  // lies there until the down is over, then leaves
    }
    if (suspect == people.end() || down(kOfficerId)) {
        people.erase(officer);
        chased_ = 0;
        return;
    }
    Vitals& v = of(suspect->id);
    const float d = ground_distance(officer->at, suspect->at);
    if (d > kArrestReach) {
        const float step = std::min(d - kArrestReach * 0.8f, kOfficerSpeed * dt);
        officer->at.x += (suspect->at.x - officer->at.x) / d * step;
        officer->at.z += (suspect->at.z - officer->at.z) / d * step;
        officer->yaw = std::atan2(suspect->at.x - officer->at.x, suspect->at.z - officer->at.z);
        officer->act("Run", 0.1f);
    }
    if (d <= kArrestReach) {
        if (v.arrest == 0.0f) {
            std::printf("STREET_ARREST for=%u\n", suspect->id);
            std::fflush(stdout);
        }
        v.arrest = std::min(1.0f, v.arrest + dt / kArrestSeconds);
    } else if (d > kArrestEscape)
        v.arrest = std::max(0.0f, v.arrest - dt / 2.0f);
    if (v.arrest >= 1.0f) {
        reply(suspect->id, "POLICE_CAUGHT");
        std::printf("STREET_CAUGHT player=%u\n", suspect->id);
        std::fflush(stdout);
        if (wallet)
            wallet(suspect->id, -kFine);  // an empty wallet is fined nothing
        v.arrest = 0.0f;
        v.heat = 0.0f;
        v.locked = kHackLockSeconds;
        people.erase(officer);
        chased_ = 0;
    }
}

void StreetFights::step(float dt, std::vector<Person>& people, std::size_t cap,
                        const Wallet& wallet, const Reply& reply) {
    for (Vitals& v : vitals_) {
        v.foe_left = std::max(0.0f, v.foe_left - dt);
        if (v.foe_left == 0.0f)
            v.foe = 0;
        v.combo_left = std::max(0.0f, v.combo_left - dt);
        v.locked = std::max(0.0f, v.locked - dt);
        if (v.id != chased_)
            v.heat = std::max(0.0f, v.heat - kHeatFall * dt);
    }
    for (Person& person : people) {
        Vitals& v = of(person.id);
        if (v.points > 0.0f || is_down(person) || person.acting("HitByCar"))
            continue;
        if (person.action == "Down") {
            v.points = kFullHealth;  // the down is over: up again at full health
            person.action.clear();
            std::printf("STREET_UP id=%u health=%.0f\n", person.id, v.points);
            std::fflush(stdout);
        } else {
            person.act("Down", down_seconds_);  // hurt to nothing by something else
        }
    }
    for (Person& person : people) {
        if (!person.player || is_down(person))
            continue;
        // The weapon chosen is drawn at once, and shown in hand before its first shot. A blank
        // input (no client time: the game sends one while its own is stale, as between slow
        // frames) does not put it away.
        if (person.input.client_time_ms != 0)
            of(person.id).weapon = person.input.weapon <= 4 ? person.input.weapon : 0;
        if (person.presses.interact)
            rob(person, people, wallet, reply);
        const bool busy = person.action_left > 0.0f;
        if (!busy && (person.presses.punch || person.presses.kick))
            attack(person, !person.presses.punch, people, reply);
    }
    // The partners answer whoever fights them, while they stand within reach.
    for (Person& partner : people) {
        if (!is_partner(partner.id) || is_down(partner))
            continue;
        Vitals& v = of(partner.id);
        v.swing = std::max(0.0f, v.swing - dt);
        const auto foe = std::ranges::find(people, v.foe, &Person::id);
        if (v.foe == 0 || foe == people.end() || is_down(*foe) ||
            v.foe_left < kFoeSeconds - kPartnerAnswerSeconds ||
            ground_distance(partner.at, foe->at) > kPartnerReach || v.swing > 0.0f ||
            partner.action_left > 0.0f)
            continue;
        partner.yaw = std::atan2(foe->at.x - partner.at.x, foe->at.z - partner.at.z);
        partner.act("Punch_Right", 0.42f);
        v.swing = kPartnerSwing;
        land(partner, *foe, partner_damage_, reply);
    }
    police(dt, people, cap, wallet, reply);
    if (vitals_.size() > cap)
        std::erase_if(vitals_, [&](const Vitals& v) {
            return std::ranges::find(people, v.id, &Person::id) == people.end();
        });
}

void StreetFights::dress(protocol::EntityState& person) const {
    const Vitals* v = find(person.id);
    person.health_full = static_cast<std::uint32_t>(kFullHealth);
    // The mirror reads a health of 0 as "not reported": a downed fighter shows an empty bar.
    person.health = std::max(v != nullptr ? v->points : kFullHealth, 0.001f) / kFullHealth;
    if (v == nullptr)
        return;
    person.foe = v->foe;
    person.arrest = v->arrest;
    person.weapon = v->weapon;
    person.shot = v->shot;
}

void StreetFights::mission(std::uint32_t player, protocol::MissionUpdate& update) const {
    const Vitals* v = find(player);
    if (v == nullptr)
        return;
    update.heat = v->heat;
    update.officer = chased_ == player ? kOfficerId : 0;
    update.hack_locked_seconds = static_cast<std::uint32_t>(std::ceil(v->locked));
}

}  // namespace devserver
