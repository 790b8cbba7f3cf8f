// The show game contract: the hooks every show game and mission implements, in their static form
// (`Game`, a concept over the game's state record) and their object form (`Mode`).
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "kovali/gameplay/json/record.hpp"
#include "kovali/gameplay/show/scene.hpp"
#include "kovali/gameplay/show/world.hpp"

namespace kovali_gameplay::show {

// Where a player should head next and whether a jump is needed to get there.
struct Guide {
    std::optional<Vec3> goal;
    bool jump = false;
    friend bool operator==(const Guide&, const Guide&) = default;
};

// A game of any kind behind one handle.
class Mode {
  public:
    virtual ~Mode() = default;

    virtual Stage d_stage() const = 0;
    virtual Vec3 d_spawn(std::uint64_t index) const = 0;
    virtual void d_start(World& world) = 0;
    virtual void d_tick(World& world) = 0;
    virtual void d_fell(World& world, std::uint32_t id) = 0;
    virtual void d_timeout(World& world) = 0;
    virtual void d_scene(std::uint64_t t, std::optional<std::uint32_t> viewer,
                         Scene& props) const = 0;
    virtual Guide d_hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const = 0;
    virtual std::uint8_t d_fight(std::uint64_t t, const Pawn& pawn,
                                 std::span<const Pawn> all) const = 0;
    virtual std::string d_banner(std::uint64_t t) const = 0;
    // The state as the JSON value that restoring reads; null when it cannot be written.
    virtual nlohmann::json save() const = 0;
    // A new object holding a deep copy of the whole state, unsaved fields included.
    virtual std::unique_ptr<Mode> boxed() const = 0;
};

// The static form. A game's state record G provides at least:
//   static G make(std::uint64_t seed);        the fresh state (the contract's `new`)
//   Stage stage() const;
//   void tick(World&);
//   void scene(std::uint64_t t, std::optional<std::uint32_t> viewer, Scene&) const;
//   Guide hint(std::uint64_t t, const Pawn&, std::span<const Pawn>) const;
//   std::string banner(std::uint64_t t) const;
// and may provide spawn, start, fell, timeout and fight (defaults below). Its saved form is
// described by json::Record<G>; a restored state is G{} (every field zero, false, empty or none)
// with the saved fields read into it, so G carries no default member initializers: opening
// values belong in make().
template <class G>
concept Game = std::copy_constructible<G> && std::default_initializable<G> &&
    requires(G& g, const G& cg, World& w, std::uint64_t t, std::optional<std::uint32_t> viewer,
             Scene& scene, const Pawn& pawn, std::span<const Pawn> all) {
    { G::make(t) } -> std::same_as<G>;
    { cg.stage() } -> std::same_as<Stage>;
    g.tick(w);
    cg.scene(t, viewer, scene);
    { cg.hint(t, pawn, all) } -> std::same_as<Guide>;
    { cg.banner(t) } -> std::convertible_to<std::string>;
    json::Record<G>::fields;
};

// The standard start ring: player i at i × 112.5 degrees on a circle of 6 m, 0.1 m up.
Vec3 ring_spawn(std::uint64_t index, float radius = 6.0f);

template <Game G>
class Boxed final : public Mode {
  public:
    explicit Boxed(G state) : state_(std::move(state)) {}

    const G& state() const { return state_; }

    Stage d_stage() const override { return state_.stage(); }
    Vec3 d_spawn(std::uint64_t index) const override {
        if constexpr (requires { state_.spawn(index); }) {
            return state_.spawn(index);
        } else {
            return ring_spawn(index);
        }
    }
    void d_start(World& world) override {
        if constexpr (requires { state_.start(world); })
            state_.start(world);
    }
    void d_tick(World& world) override { state_.tick(world); }
    void d_fell(World& world, std::uint32_t id) override {
        if constexpr (requires { state_.fell(world, id); }) {
            state_.fell(world, id);
        } else {
            world.eliminate(id, "FELL");
        }
    }
    void d_timeout(World& world) override {
        if constexpr (requires { state_.timeout(world); })
            state_.timeout(world);
    }
    void d_scene(std::uint64_t t, std::optional<std::uint32_t> viewer,
                 Scene& props) const override {
        state_.scene(t, viewer, props);
    }
    Guide d_hint(std::uint64_t t, const Pawn& pawn, std::span<const Pawn> all) const override {
        return state_.hint(t, pawn, all);
    }
    std::uint8_t d_fight(std::uint64_t t, const Pawn& pawn,
                         std::span<const Pawn> all) const override {
        if constexpr (requires { state_.fight(t, pawn, all); }) {
            return state_.fight(t, pawn, all);
        } else {
            return 0;
        }
    }
    std::string d_banner(std::uint64_t t) const override { return state_.banner(t); }
    nlohmann::json save() const override {
        try {
            auto written = json::write(state_);
            return written ? std::move(*written) : nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    std::unique_ptr<Mode> boxed() const override { return std::make_unique<Boxed>(state_); }

  private:
    G state_;
};

// The state inside a game object of type G, or null for another type.
template <Game G>
const G* state_of(const Mode& mode) {
    const auto* boxed = dynamic_cast<const Boxed<G>*>(&mode);
    return boxed ? &boxed->state() : nullptr;
}

}  // namespace kovali_gameplay::show
