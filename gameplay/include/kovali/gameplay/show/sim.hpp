// The show simulation harness: plays a show or an arena game from seed to end without a server,
// with simple physical bodies (gravity, jumps, step-ups, blocking boxes, pushes) steered by a
// policy, fed to a game session in fixed 50 ms ticks the way a host feeds reported positions.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/session.hpp"
#include "kovali/gameplay/show/games.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"
#include "kovali/gameplay/vec3.hpp"

namespace kovali_gameplay::show::sim {

// One simulated player.
struct Body {
    std::uint32_t id = 0;
    Vec3 pos;  // the feet, relative to the stage origin
    float vy = 0.0f;
    float vx = 0.0f;  // only pushes give horizontal speed; it decays
    float vz = 0.0f;
    bool grounded = false;
    friend bool operator==(const Body&, const Body&) = default;
};

// What the policy answers for one player in one step.
class Steer {
  public:
    enum class Mode : std::uint8_t { automatic, hold, move };

    // Follow the show game's own guide for the player.
    static constexpr Steer Auto() { return Steer(Mode::automatic, 0.0f, 0.0f, false); }
    // No input.
    static constexpr Steer Hold() { return Steer(Mode::hold, 0.0f, 0.0f, false); }
    // A horizontal input direction, used as given (not normalised), and whether to jump (a
    // grounded body leaves the ground).
    static constexpr Steer Move(float x, float z, bool jump = false) {
        return Steer(Mode::move, x, z, jump);
    }

    Mode mode;
    float x;
    float z;
    bool jump;

  private:
    constexpr Steer(Mode mode, float x, float z, bool jump) : mode(mode), x(x), z(z), jump(jump) {}
};

using Policy = std::function<Steer(std::uint32_t id)>;

// One 50 ms step of a body under a horizontal input (x, z) and a jump among solid boxes, the
// way the harness moves its bodies; for a host that moves a player's body itself. The body and
// the boxes are relative to one origin.
void step_body(Body& body, const std::vector<Prop>& solids, float x, float z, bool jump);

class Sim {
  public:
    static constexpr std::uint64_t kStepMs = 50;
    static constexpr Vec3 kOrigin{100.0f, 60.0f, -40.0f};
    // Arena courses stand on the street at absolute heights, so their origin is at height 0.
    static constexpr Vec3 kArenaOrigin{100.0f, 0.0f, -40.0f};

    // A harness for players 1..count: pawns of a show at its spawn points, or contestants of an
    // arena game at their start spots. A broken setup (a kind that is neither, with players;
    // more than sixteen players) is a programming error and stops the program.
    Sim(Kind kind, std::uint64_t seed, std::uint32_t count,
        const games::Registry& registry = games::registry());
    // The same for the players with these ids, in this order (a host's own player ids).
    Sim(Kind kind, std::uint64_t seed, std::span<const std::uint32_t> ids,
        const games::Registry& registry = games::registry());

    // Steps until no player is in play or the play time + 1 s has passed.
    void run(const Policy& policy);
    void step(const Policy& policy);

    const Body& body(std::uint32_t id) const;
    Body& body(std::uint32_t id);
    Pawn pawn(std::uint32_t id) const;
    // The solid boxes of the stage (or the arena course) now, relative to the origin.
    std::vector<Prop> solids() const;
    // Pawns or contestants still in play.
    std::size_t playing() const;

    Session session;
    std::vector<Body> bodies;
    std::vector<Event> events;
    std::uint64_t t = 0;
    Vec3 origin = kOrigin;

  private:
    const Live& runner() const;
    bool arena() const { return session.kind.is_arena(); }
    bool in_play(std::uint32_t id) const;
};

}  // namespace kovali_gameplay::show::sim
