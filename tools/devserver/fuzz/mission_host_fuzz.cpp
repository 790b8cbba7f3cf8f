// Any run of mission, shop, crew and job requests and clock steps from a client keeps the
// missions host whole: every request is answered in the next update, for its own player, the
// crew holds at most its bound of other players, each once, and every placement is a point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "input_guard.hpp"
#include "kovali/gameplay/mission/brief.hpp"
#include "mission_host.hpp"

namespace {

using Type = protocol::client_command::CommandType;
using devserver::Vec3;

struct Verb {
    std::int32_t type;
    const char* prefix;
};
constexpr Verb kVerbs[] = {
    {Type::Mission, "start "}, {Type::Mission, ""},   {Type::Shop, "buy "}, {Type::Shop, "sell "},
    {Type::Crew, "ask "},      {Type::Crew, "part "}, {Type::Job, "take "}, {Type::Job, "start"},
    {Type::Job, "drop"},       {Type::Job, "quit"},   {Type::Job, ""},
};
constexpr const char* kWords[] = {"",
                                  "2",
                                  "3",
                                  "1",
                                  "9",
                                  "400000001",
                                  "4294967296",
                                  "courier",
                                  "lamp_check",
                                  "armour_plate",
                                  "grapple_line",
                                  "gauntlet",
                                  " ",
                                  "\xff\n"};

// The terminal and counter of the first site, the door of the second, the origin, far away.
constexpr Vec3 kSpots[] = {{6.5f, 0.0f, 8.0f},  {6.5f, 0.0f, 13.0f},  {-8.0f, 0.0f, -20.0f},
                           {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 4.0f},   {400.0f, 0.0f, 400.0f},
                           {6.5f, 3.0f, 13.0f}, {0.0f, 0.0f, 2000.0f}};

std::string word(std::uint8_t pick) {
    const auto briefs = kovali_gameplay::mission::briefs();
    constexpr std::size_t words = std::size(kWords);
    if (pick % (words + briefs.size()) < words)
        return kWords[pick % (words + briefs.size())];
    return std::string(briefs[pick % (words + briefs.size()) - words].id);
}

devserver::MissionSetup street(std::uint8_t test_pick) {
    devserver::MissionSetup setup;
    setup.city.sites.push_back({"drone_nest", {8.0f, 0.0f, 8.0f}, kSpots[0], kSpots[1], {}});
    setup.city.sites.push_back(
        {"rooftop_run", {-8.0f, 0.0f, -20.0f}, {-6.5f, 0.0f, -20.0f}, std::nullopt, {}});
    setup.city.route = {{0.0f, 0.0f, -24.0f}, {0.0f, 0.0f, 24.0f}};
    if (test_pick % 2 == 1)
        setup.test_mission = word(test_pick / 2);
    return setup;
}

bool finite(Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

float axis(std::uint8_t bits) {
    return static_cast<float>(bits % 3) - 1.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const std::uint8_t> in(data, size);
    if (in.empty())
        return 0;
    devserver::MissionHost host(1, street(in[0]));
    in = in.subspan(1);
    const std::vector<devserver::MissionHost::Other> others = {{2, {0.0f, 0.0f, 0.0f}},
                                                               {3, {0.0f, 0.0f, 1.0f}}};
    // Five bytes a step: a verb (0 none), its word, where the player stands (and the grapple
    // line and aim), the input's buttons and sticks, the time to step.
    for (; in.size() >= 5; in = in.subspan(5)) {
        bool asked = false;
        Vec3 feet = kSpots[in[2] % std::size(kSpots)];
        if (in[0] % (std::size(kVerbs) + 1) != 0) {
            const Verb& verb = kVerbs[in[0] % (std::size(kVerbs) + 1) - 1];
            protocol::ClientCommand command;
            command.type = verb.type;
            command.payload = std::string(verb.prefix) + word(in[1]);
            host.command(command, feet, others);
            asked = true;
        }
        protocol::ClientInput raw;
        raw.move_x = axis(in[3]);
        raw.move_z = axis(in[3] >> 2);
        raw.punch = (in[3] & 0x10) != 0;
        raw.kick = (in[3] & 0x20) != 0;
        raw.jump = (in[3] & 0x40) != 0;
        raw.block = (in[3] & 0x80) != 0;
        // The spot takes the low three bits; the rest throw the grapple line somewhere.
        raw.grapple = (in[2] & 0x08) != 0;
        raw.aim_yaw = static_cast<float>((in[2] >> 4) & 3) * 1.5708f;
        raw.aim_pitch = (static_cast<float>(in[2] >> 6) - 1.5f) * 0.6f;
        const devserver::MissionHost::Step step =
            host.step(100u * (in[4] % 64), feet, devserver::guard_input(raw).input);
        if (asked && step.updates.empty())
            std::abort();
        if (step.place && !finite(*step.place))
            std::abort();
        for (const protocol::MissionUpdate& u : step.updates) {
            if (u.player_id != 1 || u.crew.size() > devserver::kMaxCrew)
                std::abort();
            for (std::size_t i = 0; i < u.crew.size(); ++i)
                if (u.crew[i] == 1 || std::count(u.crew.begin(), u.crew.end(), u.crew[i]) != 1)
                    std::abort();
            if (u.phase != "" && u.phase != "active" && u.phase != "complete" &&
                u.phase != "failed")
                std::abort();
        }
    }
    return 0;
}
