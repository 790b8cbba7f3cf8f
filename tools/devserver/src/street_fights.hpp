#pragma once

// Fights and vitals: punches, kicks and weapon shots that land within reach and aim, health,
// blocks, downs and recovery, two resident sparring partners who hit back, and the police: a
// player who attacks passers-by heats up, an officer comes with the arrest bar, and a downed
// victim can be robbed by a criminal.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kovali/protocol/velthorium.hpp"
#include "street_people.hpp"

namespace devserver {

inline constexpr std::uint32_t kFirstPartnerId = 4'000'001;
inline constexpr std::uint32_t kOfficerId = 4'100'000;
inline constexpr float kFullHealth = 100.0f;
inline constexpr float kDownSeconds = 6.0f;
inline constexpr float kPartnerDamage = 8.0f;  // points of 100 a partner's punch takes
inline constexpr float kHitSeconds = 0.45f;
inline constexpr float kBlockSeconds = 0.25f;
inline constexpr float kPoliceHeat = 2.0f;     // an officer comes at this heat
inline constexpr float kArrestSeconds = 4.0f;  // beside the officer, to a full arrest bar
inline constexpr float kHackLockSeconds = 60.0f;
inline constexpr std::int64_t kFine = 50;
inline constexpr std::int64_t kRobbery = 20;

class StreetFights {
  public:
    // A downed person lies for `down_seconds` before getting up; a partner's punch takes
    // `partner_damage`.
    explicit StreetFights(float down_seconds = kDownSeconds, float partner_damage = kPartnerDamage)
        : down_seconds_(down_seconds), partner_damage_(partner_damage) {}
    // The two sparring partners join `people` (within its cap).
    static void add_partners(std::vector<Person>& people, std::size_t cap);

    // One tick over everyone in the street: attacks, hits, downs and recoveries, the partners'
    // answers, heat and the officer (who joins or leaves `people`). Interact presses beside a
    // downed person rob them. Reply codes for a player come back through `reply`.
    void step(float dt, std::vector<Person>& people, std::size_t cap, const Wallet& wallet,
              const Reply& reply);
    // Ends the down of everyone lying in `people`: they get up at full health in the next step.
    static void end_downs(std::vector<Person>& people);
    // A car or something else hurt `id` by this many points.
    void hurt(std::uint32_t id, float points);
    // The vitals of a person shown: health, foe, arrest, weapon, role and the latest shot.
    void dress(protocol::EntityState& person) const;
    void mission(std::uint32_t player, protocol::MissionUpdate& update) const;
    // Seconds the police still lock `player`'s hacking.
    float hack_locked(std::uint32_t player) const;
    void add_heat(std::uint32_t player, float heat);
    // The police have identified `player`: the officer comes for them.
    void summon(std::uint32_t player);
    void set_criminal(std::uint32_t player, bool criminal);
    bool down(std::uint32_t id) const;
    float health(std::uint32_t id) const;

    struct Vitals {
        std::uint32_t id = 0;
        float points = kFullHealth;
        std::uint32_t foe = 0;
        float foe_left = 0.0f;
        std::uint32_t weapon = 0;
        std::uint32_t serial = 0;  // of the latest shot
        std::vector<float> shot;
        float arrest = 0.0f;
        float heat = 0.0f;
        float locked = 0.0f;     // seconds of hacking lock left
        float swing = 0.0f;      // a partner's seconds to its next punch
        std::uint8_t combo = 0;  // the step of the attacker's combination
        float combo_left = 0.0f;
        bool robbed = false;  // since its last down
        bool criminal = false;
    };

  private:
    Vitals& of(std::uint32_t id);
    const Vitals* find(std::uint32_t id) const;
    void attack(Person& attacker, bool kick, std::vector<Person>& people, const Reply& reply);
    void land(Person& attacker, Person& target, float damage, const Reply& reply);
    void police(float dt, std::vector<Person>& people, std::size_t cap, const Wallet& wallet,
                const Reply& reply);
    void rob(Person& robber, std::vector<Person>& people, const Wallet& wallet, const Reply& reply);

    std::deque<Vitals> vitals_;  // a deque: references to records stay good as others join
    std::uint32_t chased_ = 0;   // the player the officer comes for
    float down_seconds_;
    float partner_damage_;
};

}  // namespace devserver
