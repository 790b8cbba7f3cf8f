#pragma once
// The devserver's missions and jobs host for one player of the world. It holds the city's mission
// sites and runs a story mission started at a site's terminal through the rules library's mission
// run: the player's reported positions and actions go in, the mission view, the reply codes, the
// result, the reward and the return to the city come out as the player's mission feed. Beside
// the missions it keeps the shop offers of the first site, the crew and the job board. Rewards,
// pay and purchases move the player's purse in the world's ledger.
//
// It prints the lines scripts wait for and nothing else:
//   MISSION_HOST started id=<id> player=<n>
//   MISSION_HOST ended id=<id> outcome=<complete|failed>
//   MISSION_HOST reward credits=<credits>            (before the ended line of a win)
//   MISSION_HOST shop code=<reply code> paid=<credits>
//   MISSION_HOST job verb=<take|start|drop|quit> code=<reply code, - for none>
//   MISSION_HOST task done pay=<credits>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "home_ledger.hpp"
#include "job_board.hpp"
#include "kovali/gameplay/mission/run.hpp"
#include "kovali/gameplay/show/sim.hpp"
#include "kovali/protocol/velthorium.hpp"
#include "mission_sites.hpp"
#include "shop_counter.hpp"
#include "stage_grapple.hpp"

namespace devserver {

struct MissionSetup {
    MissionCity city;
    // A start of this mission is agreed away from any terminal, as a test server allows.
    std::string test_mission;
    std::uint64_t seed = 1;
};

// The setup of a session in the city of `content`: its "missions.json", and `test_mission` as
// the mission a start away from a terminal is agreed for. None when the city lists no missions
// and no test mission is named; a file that does not read is reported on standard error.
std::optional<MissionSetup> mission_setup(const std::filesystem::path& content,
                                          const std::string& test_mission);

// Room missions are played on a stage of their own, this far from the city.
inline constexpr Vec3 kStageOrigin{0.0f, 0.0f, 2000.0f};
// After a room mission ends, the player is sent back this much later.
inline constexpr std::uint64_t kReturnMs = 5000;
// The result stays in the feed this long once the player is back (or the city mission ended).
inline constexpr std::uint64_t kResultMs = 6000;
// A site's terminal takes no new start this long after its mission ended.
inline constexpr std::uint64_t kCooldownMs = 10'000;
// Replies waiting for the next step, each sent in a record of its own; older ones beyond this
// are dropped.
inline constexpr std::size_t kMaxReplies = 8;
// Another player joins the crew from within this distance.
inline constexpr float kCrewReach = 5.0f;
inline constexpr std::size_t kMaxCrew = 2;
inline constexpr std::uint32_t kCourierId = 4'000'001;

class MissionHost {
  public:
    // Pays from and into the player's purse of `purse` (a ledger of its own when none is given).
    MissionHost(std::uint32_t player, MissionSetup setup,
                std::shared_ptr<HomeLedger> purse = std::make_shared<HomeLedger>());

    // Someone else in the world the crew verbs can reach. A bot says yes at once; a player
    // answers by asking back, and is busy while a mission of its own runs.
    struct Other {
        std::uint32_t id = 0;
        Vec3 feet;
        bool player = false;
        bool asked_me = false;  // its ask of this host's player is waiting
        bool busy = false;
        std::size_t crew = 0;  // how many go around with it
    };

    // One MISSION, SHOP, CREW or JOB command of the player standing with its feet at `feet`;
    // other command types are not the host's. The reply goes out with the next step's updates.
    void command(const protocol::ClientCommand& command, Vec3 feet,
                 const std::vector<Other>& others);
    // A reply of another host (the street's) to send in a record of its own with the next step.
    void reply(std::string code);
    // While the player is in a city game round, a mission start is refused.
    void set_in_round(bool in_round) { in_round_ = in_round; }
    // Whether the player drives a car now: a mission played in a car reads its driver.
    void set_driving(bool driving) { driving_ = driving; }

    struct Step {
        std::optional<Vec3> place;  // where the player's feet must go now
        std::vector<protocol::EntityState> entities;
        // The feed's records: one a reply in the order they came, or one for a change.
        std::vector<protocol::MissionUpdate> updates;
    };
    // Advances everything by `dt` ms with the player's feet and latest input.
    Step step(std::uint64_t dt, Vec3 feet, const protocol::ClientInput& input);

    // The player's guide while its mission runs.
    std::optional<kovali_gameplay::mission::RunHint> guide() const;
    bool running() const { return mission_ && mission_->phase == Phase::active; }
    // An ended mission's wait is over: the next step sends the player back and clears the result.
    void end_result();
    // The run of the player's mission, while there is one.
    const kovali_gameplay::mission::Run* run() const { return mission_ ? &mission_->run : nullptr; }
    const std::vector<SiteSpot>& sites() const { return setup_.city.sites; }

    const std::vector<std::uint32_t>& crew() const { return crew_; }
    // Whether this host's player asked `id` and is still waiting for an answer.
    bool asked(std::uint32_t id) const { return std::ranges::find(asked_, id) != asked_.end(); }
    // The other side of a crew change made by another player's host.
    void join_crew(std::uint32_t id);
    void leave_crew(std::uint32_t id);

  private:
    enum class Phase : std::uint8_t { active, complete, failed };
    struct Mission {
        kovali_gameplay::mission::Run run;
        std::optional<std::size_t> site;
        Vec3 back;  // where the player stood before a room mission
        Phase phase = Phase::active;
        std::string reason;
        std::int64_t score = 0;
        std::int64_t credits = 0;
        std::uint64_t returns_in = 0;  // ms until the player is sent back
        std::uint64_t result_left = 0;
        bool returned = false;
        std::uint32_t serial = 0;  // of the player's attacks
        std::uint8_t attack = 0;   // the attack held down last step
        // On a room mission's stage the player is a body that stands on, bumps into and jumps
        // onto the stage's solid boxes (relative to the run's origin), stepped every 50 ms.
        std::optional<kovali_gameplay::show::sim::Body> body{};
        std::uint64_t body_ms = 0;  // ms not yet stepped
        // The grapple line pulling the body, thrown when G goes down.
        std::optional<GrapplePull> pull{};
        bool grapple = false;  // G held down last step
    };

    std::string start(std::string_view id, Vec3 feet);
    std::string crew(std::string_view payload, Vec3 feet, const std::vector<Other>& others);
    void play(std::uint64_t dt, Vec3 feet, const protocol::ClientInput& input, Step& out);
    // Moves the stage body by the input (the grapple line pulling it first); where its feet
    // are then.
    Vec3 move_body(std::uint64_t dt, const protocol::ClientInput& input);
    void end(Phase phase, std::string reason);
    protocol::MissionUpdate update();

    std::uint32_t player_;
    MissionSetup setup_;
    std::optional<Mission> mission_;
    std::vector<std::uint64_t> ready_at_;  // per site: when its terminal takes a start again
    std::uint64_t now_ = 0;
    std::uint64_t last_update_ = 0;
    bool first_ = true;
    bool dirty_ = false;
    std::optional<Vec3> place_;       // a placement decided by a command, for the next step
    std::vector<std::string> codes_;  // the replies to send with the next step, oldest first
    bool in_round_ = false;
    bool driving_ = false;
    std::shared_ptr<HomeLedger> purse_;
    std::uint64_t visa_until_ = 0;  // feed seconds
    std::vector<std::uint32_t> crew_;
    std::vector<std::uint32_t> asked_;  // players asked, not yet answered (at most kMaxCrew)
    ShopCounter shop_;
    JobBoard jobs_;
};

}  // namespace devserver
