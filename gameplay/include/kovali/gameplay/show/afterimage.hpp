// Afterimage: every runner drags a trail of light walls behind it on the plain deck; touching a
// trail, leaving the closing boundary or letting one's signal run out ends the show. Phantoms
// fill small shows, steering round the walls and cutting in front of the players.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/game.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show::afterimage {

// Owner keys from here up are phantoms (1000000 + index); below, pawn ids.
inline constexpr std::uint32_t kPhantomKey = 1000000;

// A position on the deck plane.
struct Spot {
    float x = 0.0f;
    float z = 0.0f;
    friend bool operator==(const Spot&, const Spot&) = default;
};

// A trail point: position in decimetres, time in 50 ms units.
struct Point {
    std::int32_t x = 0;
    std::int32_t z = 0;
    std::int32_t t = 0;

    static Point at(Spot s, std::uint64_t now);
    Spot spot() const;
    std::int64_t ms() const;  // t · 50, signed
    friend bool operator==(const Point&, const Point&) = default;
};

// A trail's point list; saved packed as running differences (see delta).
struct Points {
    std::vector<Point> list;
    friend bool operator==(const Points&, const Points&) = default;
};

namespace delta {
// Three integers a point, each the wrapping difference from the previous point (the first from 0).
std::vector<std::int32_t> serialize(std::span<const Point> points);
// The running sums of whole groups of three; a trailing group of one or two is dropped.
std::vector<Point> deserialize(std::span<const std::int32_t> packed);
}  // namespace delta

// The visible part of segment k of a trail.
struct Part {
    std::size_t k;
    Spot a;
    Spot b;
};

struct Trail {
    std::uint8_t slot;   // colour slot: join index, or 16 + i for phantom i
    std::uint32_t base;  // points dropped from the front so far (wrapping)
    Points p;            // oldest first; the last point is the moving head
    // Not saved: where the head has been since the last fixed vertex.
    std::vector<Spot> dropped;

    // Records a position at `now` and trims the points that have expired or exceed the limit.
    void track(Spot s, std::uint64_t now, std::uint64_t lifetime, std::uint64_t limit);
    // The part of segment k whose interpolated time lies within [from, to], if any.
    std::optional<Part> parts(std::int64_t from, std::int64_t to, std::size_t k) const;

    friend bool operator==(const Trail&, const Trail&) = default;
};

// A wall segment (or an obstacle), tagged with its owner key.
struct Wall {
    Spot a;
    std::uint32_t key;
    Spot b;
};

// The trail lifetime at t (6 s growing to 12 s at four fifths of the show), in ms.
float lifetime(std::uint64_t t, std::uint64_t duration);
// The boundary half size at t: 29 m closing to 17 m between 20 s and 70 s.
float boundary(std::uint64_t t);

struct Phantom {
    float x;
    float z;
    float a;          // heading, along (cos a, sin a)
    std::uint64_t t;  // when (x, z) was the position
    bool on;          // running; waiting to enter otherwise
    std::uint64_t back;

    // Where a running phantom is at T: 10 m/s along its heading, at most 500 ms ahead.
    Spot at(std::uint64_t T) const;

    friend bool operator==(const Phantom&, const Phantom&) = default;
};

struct State {
    std::uint64_t seed;
    std::uint64_t duration;
    std::map<std::uint32_t, Trail> trails;
    std::vector<Phantom> phantoms;
    std::vector<std::uint32_t> weak;  // pawns below half signal at the last tick
    // Not saved: the server's bookkeeping.
    std::map<std::uint32_t, float> signal;
    std::map<std::uint32_t, Spot> last;
    std::map<std::uint32_t, std::uint64_t> cuts;
    std::uint64_t limit;  // most points a trail keeps
    bool solo;

    static State make(std::uint64_t seed);

    Stage stage() const;
    Vec3 spawn(std::uint64_t index) const;
    void start(World& world);
    void tick(World& world);
    void fell(World& world, std::uint32_t id);
    void timeout(World& world);
    void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene& props) const;
    Guide hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const;
    std::string banner(std::uint64_t t) const;

    // Sets phantom i waiting to enter at T + 1500 at a seeded point.
    void enter(std::size_t i, std::uint64_t T);

    // The walls the viewer must not touch at `now`: every trail's visible parts, the viewer's own
    // without its newest 6 m.
    static std::vector<Wall> walls(const std::map<std::uint32_t, Trail>& trails,
                                   std::uint64_t duration, std::uint64_t now, std::uint32_t viewer);
    // The owner of the first wall that the move from a to b touches.
    static std::optional<std::uint32_t> touched(std::span<const Wall> walls, Spot a, Spot b);
    // The heading with the most room ahead (and towards the chase), and that room in metres.
    static std::pair<float, float> steer(std::span<const Wall> obstacles, Spot p, float heading,
                                         std::optional<Spot> chase, std::uint64_t now);

    friend bool operator==(const State&, const State&) = default;

  private:
    void run_phantoms(World& world, std::uint64_t phantom_life);
    void check(World& world, std::uint32_t id, Vec3 p);
};

}  // namespace kovali_gameplay::show::afterimage

template <>
struct kovali_gameplay::json::Writer<kovali_gameplay::show::afterimage::Points> {
    static nlohmann::json write(const kovali_gameplay::show::afterimage::Points& points) {
        nlohmann::json a = nlohmann::json::array();
        for (std::int32_t v : kovali_gameplay::show::afterimage::delta::serialize(points.list))
            a.push_back(v);
        return a;
    }
};

template <>
struct kovali::json::Binder<kovali_gameplay::show::afterimage::Points> {
    static Status read(Value v, kovali_gameplay::show::afterimage::Points& out) {
        std::vector<std::int32_t> packed;
        if (Status s = Binder<std::vector<std::int32_t>>::read(v, packed); !s)
            return s;
        out.list = kovali_gameplay::show::afterimage::delta::deserialize(packed);
        return {};
    }
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::afterimage::Trail> {
    using Trail = kovali_gameplay::show::afterimage::Trail;
    static constexpr std::string_view name = "Trail";
    static constexpr auto fields = std::make_tuple(
        field("slot", &Trail::slot), field("base", &Trail::base), field("p", &Trail::p));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::afterimage::Phantom> {
    using Phantom = kovali_gameplay::show::afterimage::Phantom;
    static constexpr std::string_view name = "Phantom";
    static constexpr auto fields = std::make_tuple(
        field("x", &Phantom::x), field("z", &Phantom::z), field("a", &Phantom::a),
        field("t", &Phantom::t), field("on", &Phantom::on), field("back", &Phantom::back));
};

template <>
struct kovali_gameplay::json::Record<kovali_gameplay::show::afterimage::State> {
    using State = kovali_gameplay::show::afterimage::State;
    static constexpr std::string_view name = "State";
    static constexpr auto fields =
        std::make_tuple(field("seed", &State::seed), field("duration", &State::duration),
                        field("trails", &State::trails), field("phantoms", &State::phantoms),
                        field("weak", &State::weak));
};
